// The Windows host layer against the system (run under Wine by make test-windows): names in
// UTF-8, letter case, wildcard search, binary files, deleting a file that is still open, the
// width of the console.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/host_terminal.h"

namespace morvane::host {
namespace {

// Gives each test an empty working folder of its own, because the tests use bare file names and
// find_files is run on patterns without a folder. The helpers write and read go through the host
// classes themselves, so each use of them exercises OutputHandle and InputFile as well.
class HostWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // Process id and test name together keep runs at the same time apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("morvane-host-" + std::to_string(process_id()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Leave the folder first: Windows does not remove the current folder of a running process.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static void write(const std::string& name, const std::string& bytes) {
    OutputHandle out;
    out.open(name, false);
    out.write_all(bytes.data(), bytes.size());
    // Closed explicitly, since close() throws on failure where the destructor would stay silent.
    out.close();
  }
  static std::string read(const std::string& name) {
    InputFile in;
    // A marker instead of an empty string, so that a missing file does not compare equal to an
    // empty one.
    if (!in.open(name)) return "<missing>";
    std::string bytes(static_cast<size_t>(in.size()), '\0');
    // Trims the buffer to the bytes that really arrived.
    bytes.resize(in.read(bytes.data(), bytes.size()));
    return bytes;
  }

 private:
  std::filesystem::path previous_, folder_;
};

TEST_F(HostWindowsTest, NamesAreUtf8AndCaseDoesNotCount) {
  // The literal is split because "e" is a hexadecimal digit and would otherwise be taken into the
  // escape \x9f.
  const std::string name =
      "Gr\xc3\xbc\xc3\x9f"
      "e.TXT";  // "Grüße.TXT"
  write(name, "x\r\n");
  EXPECT_TRUE(file_exists(name));
  EXPECT_TRUE(
      is_file("gr\xc3\xbc\xc3\x9f"
              "e.txt"));
  // One letter, CR and LF make 3; a translated line end would add a byte.
  EXPECT_EQ(file_size(name), 3);
  // The lower-case pattern finds the upper-case extension, and the name comes back as it was
  // written.
  EXPECT_EQ(find_files("*.txt"), std::vector<std::string>{name});
  EXPECT_FALSE(is_file("."));
  EXPECT_TRUE(file_exists("."));
  EXPECT_EQ(file_size("absent.txt"), -1);
  EXPECT_TRUE(file_names_ignore_case());
  const std::string here = current_directory_with_separator();
  EXPECT_EQ(here.back(), '\\') << here;
}

TEST_F(HostWindowsTest, BytesGoThroughUnchanged) {
  // Mixes CR LF, a lone LF, a lone CR and 0x1a, which the C library's text mode on Windows takes
  // for the end of a file.
  const std::string bytes =
      "a\r\nb\nc\rd\x1a"
      "e\r\n";
  write("bytes.txt", bytes);
  EXPECT_EQ(read("bytes.txt"), bytes);

  OutputHandle append;
  append.open("bytes.txt", true);
  append.write_all("f\n", 2);
  append.close();
  EXPECT_EQ(read("bytes.txt"), bytes + "f\n");

  InputFile in;
  ASSERT_TRUE(in.open("bytes.txt"));
  // Offsets 0 to 2 hold "a", CR and LF, so reading 2 bytes from 3 gives "b" and LF and leaves the
  // position at 5.
  in.seek(3);
  char two[2];
  ASSERT_EQ(in.read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "b\n");
  EXPECT_EQ(in.tell(), 5u);
  uint64_t size = 0;
  const char* mapped = in.map_whole(&size);
  ASSERT_NE(mapped, nullptr);
  // The mapping starts at byte 0 although the position is 5.
  EXPECT_EQ(std::string(mapped, size), bytes + "f\n");
}

// The families of temporary files are found and removed by the system's wildcard.
TEST_F(HostWindowsTest, WildcardSearchFindsOneFamily) {
  // Near misses are included: key2 beside key1, and a name without "_values".
  for (const char* name : {"$12mergekey1tmp.1$", "$12mergekey1tmp.2$", "$12mergekey2tmp.1$",
                           "only_in_file1_values.txt", "only_in_file1.txt"}) {
    write(name, "1\r\n");
  }
  // The search promises no order, so results are sorted before comparing.
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(sorted(find_files("$12mergekey1tmp.*$")),
            (std::vector<std::string>{"$12mergekey1tmp.1$", "$12mergekey1tmp.2$"}));
  EXPECT_EQ(sorted(find_files("only_in_file1_values.*")),
            std::vector<std::string>{"only_in_file1_values.txt"});
  EXPECT_TRUE(find_files("nothing.*").empty());
}

TEST_F(HostWindowsTest, DeleteAndRename) {
  write("a.txt", "a\r\n");
  write("b.txt", "b\r\n");
  EXPECT_TRUE(rename_file("a.txt", "b.txt"));  // replaces b.txt
  EXPECT_EQ(read("b.txt"), "a\r\n");
  EXPECT_FALSE(file_exists("a.txt"));
  // The source is gone after the first rename, so this one fails and leaves an error for
  // last_error_text().
  EXPECT_FALSE(rename_file("a.txt", "c.txt"));
  EXPECT_FALSE(last_error_text().empty());
  EXPECT_TRUE(delete_file("b.txt"));
  EXPECT_TRUE(delete_file("never-there.txt"));

  // An interrupt removes result files the Engine still holds open: they go when closed.
  OutputHandle open_file;
  open_file.open("open.txt", false);
  open_file.write_all("x", 1);
  // Nothing is returned here, so the check after close() shows whether the file went.
  delete_file_quietly("open.txt");
  open_file.close();
  EXPECT_FALSE(file_exists("open.txt"));
}

TEST_F(HostWindowsTest, FailuresNameTheFileAndTheReason) {
  std::filesystem::create_directory("folder");
  OutputHandle out;
  try {
    out.open("folder", false);
    FAIL() << "a folder opened for writing";
  } catch (const HostFailure& failure) {
    const std::string text = failure.what();
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // system's wording open.
    EXPECT_EQ(text.rfind("cannot open folder for writing: ", 0), 0u) << text;
    EXPECT_NE(text.back(), '\n') << text;
  }
  InputFile in;
  EXPECT_FALSE(in.open("absent.txt"));
  EXPECT_FALSE(last_error_text().empty());
}

TEST_F(HostWindowsTest, BlocksAreZeroedAndGrowWithTheirContent) {
  // 65536 bytes grow to 1048576.
  const size_t small = 1 << 16, large = 1 << 20;
  auto* block = static_cast<unsigned char*>(allocate_block(small));
  EXPECT_EQ(block[small - 1], 0);
  block[0] = 7;
  block[small - 1] = 9;
  block = static_cast<unsigned char*>(resize_block(block, small, large));
  EXPECT_EQ(block[0], 7);
  // The last old byte shows that the whole content moved, not just its start.
  EXPECT_EQ(block[small - 1], 9);
  // Lies in the added part, which must be zero as well.
  EXPECT_EQ(block[large - 1], 0);
  free_block(block, large);
}

// An input read once: a disk file can be read again (a file), the null device is a device of
// the kind read once, like a pipe or the console.
TEST_F(HostWindowsTest, InputStreamsTellFilesFromWhatIsReadOnce) {
  write("list.txt", "a\r\nb\r\n");
  InputStream file;
  ASSERT_TRUE(file.open("list.txt"));
  EXPECT_EQ(file.kind(), InputStream::Kind::kFile);
  char buffer[64];
  EXPECT_EQ(std::string(buffer, file.read(buffer, sizeof buffer)), "a\r\nb\r\n");
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
  InputStream null;
  ASSERT_TRUE(null.open("NUL"));
  EXPECT_EQ(null.kind(), InputStream::Kind::kOnce);
  EXPECT_EQ(null.read(buffer, sizeof buffer), 0u);
  EXPECT_FALSE(InputStream().open("missing.txt"));
}

// The progress line's width: the visible window of the console standard error writes to, not
// its wider screen buffer, asked anew each time; standard error on anything else tells none.
TEST(HostWindowsTerminal, ColumnsAreThoseOfTheConsoleWindow) {
  struct RestoreStandardError {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    ~RestoreStandardError() { SetStdHandle(STD_ERROR_HANDLE, handle); }
  } restore;
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_ERROR_HANDLE, null);
  EXPECT_EQ(standard_error_columns(), 0);
  CloseHandle(null);

  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  // Wine gives a program a console only when it runs on a terminal; make test-windows runs
  // this once more on one, with MORVANE_CONSOLE_TEST set.
  if (buffer == INVALID_HANDLE_VALUE) {
    if (std::getenv("MORVANE_CONSOLE_TEST") != nullptr) FAIL() << "no console on a terminal";
    GTEST_SKIP() << "no console to make a screen buffer in";
  }
  ASSERT_TRUE(SetConsoleScreenBufferSize(buffer, COORD{120, 300}));
  SMALL_RECT window{0, 0, 39, 24};
  ASSERT_TRUE(SetConsoleWindowInfo(buffer, TRUE, &window));
  SetStdHandle(STD_ERROR_HANDLE, buffer);
  EXPECT_EQ(standard_error_columns(), 40);
  window = SMALL_RECT{0, 0, 59, 24};
  ASSERT_TRUE(SetConsoleWindowInfo(buffer, TRUE, &window));
  EXPECT_EQ(standard_error_columns(), 60);
  SetStdHandle(STD_ERROR_HANDLE, restore.handle);
  CloseHandle(buffer);
}

}  // namespace
}  // namespace morvane::host

#endif  // _WIN32
