/*
 * Checks which inputs are read in place, which are copied or decoded first, and what text a
 * failure carries. A test writes files or feeds a pipe, runs prepare_input (through prepare()) or
 * prepare_inputs, then compares the path to read from, the copy's bytes and the failure text with
 * exact values. The RunState lives as long as one test, so passes of a loop share it, and loops
 * that expect copies take the last copy away between passes. Pipes are filled from a second
 * thread, because opening a FIFO waits for its other end and a full pipe blocks its writer.
 */
#include "engine/reading/input_copies.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/records/test_compression.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::folder_names;
using testing_support::read_file;
using testing_support::visible;
using testing_support::write_file;

class InputCopiesTest : public testing_support::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    state_.input1.name = "in.txt";
    state_.input1.copy = "$7input1tmp.1$";
  }

  // prepare_input's failure text, or "" when it succeeds.
  std::string prepare() {
    // Only HostFailure becomes text; another exception escapes and fails the test, so "" really
    // means that preparing ended normally.
    try {
      prepare_input(state_, 1);
    } catch (const HostFailure& failure) {
      return failure.what();
    }
    return "";
  }

  RunState state_;
};

TEST_F(InputCopiesTest, APlainFileIsReadWhereItIs) {
  using namespace std::string_view_literals;
  // Names and starts that look like something else are plain all the same.
  for (std::string_view bytes : {"a\nb\n"sv, ""sv, "BZh9x\n"sv, "\xEF\xBB\xBF" "k\n"sv, "\x1F\x8B"sv}) {
    write_file("in.txt", std::string(bytes));
    EXPECT_EQ(prepare(), "") << visible(std::string(bytes));
    EXPECT_FALSE(state_.input1.read_from_copy);
    EXPECT_EQ(state_.input1.path(), "in.txt");
    // The exact folder listing shows that no copy was made, not even an empty one for the empty
    // file.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"in.txt"});
  }
  // A name that does not open, and a folder, are left to the readers.
  state_.input1.name = "missing.txt";
  EXPECT_EQ(prepare(), "");
  std::filesystem::create_directory("folder");
  state_.input1.name = "folder";
  EXPECT_EQ(prepare(), "");
  EXPECT_EQ(state_.input1.path(), "folder");
}

TEST_F(InputCopiesTest, CompressedAndUtf16FilesAreReadFromTheirDecodedCopy) {
  // The mixed line ends and the last short line must come through unchanged: decoding alters the
  // encoding, not the text. Each unit 0xE9 becomes the two bytes C3 A9.
  const std::string text = "id name\r\n1 \xC3\xA9t\xC3\xA9\r\n2 x\n";
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"UTF-16 LE", test_compression::encode_units({'i', 'd', ' ', 'n', 'a', 'm', 'e', '\r', '\n',
                                                    '1', ' ', 0xE9, 't', 0xE9, '\r', '\n', '2',
                                                    ' ', 'x', '\n'},
                                                   2, false)}};
#if MORVANE_DECOMPRESSION
  for (InputCoding coding : test_compression::compressions()) {
    inputs.emplace_back(coding_name(coding), test_compression::compress(coding, text));
  }
#endif
  for (const auto& [what, bytes] : inputs) {
    // Without this, the copy of the coding before, which holds the same text, could pass for the
    // one expected now.
    testing_support::clear_folder();
    write_file("in.txt", bytes);
    EXPECT_EQ(prepare(), "") << what;
    EXPECT_TRUE(state_.input1.read_from_copy) << what;
    EXPECT_EQ(state_.input1.path(), "$7input1tmp.1$");
    EXPECT_EQ(visible(read_file("$7input1tmp.1$")), visible(text)) << what;
    EXPECT_EQ(read_file("in.txt"), bytes) << what;  // the input stays as it is
  }
}

// For text, the byte named is where the bad unit starts; for a cut compressed file, it is where
// the input ends. In the odd case the byte order mark takes bytes 0 and 1 and 'a' bytes 2 and 3,
// so the halved 'b' is reported at 4 although the file has 5 bytes. In UTF-32 the mark alone fills
// 4 bytes, so the first unit is already at byte 4.
TEST_F(InputCopiesTest, DamageNamesTheInputAndTheByte) {
  std::string odd = test_compression::encode_units({'a', 'b'}, 2, true);
  odd.pop_back();
  struct Case {
    std::string what;
    std::string bytes;
    std::string failure;
  };
  std::vector<Case> cases = {
      {"odd byte count", odd, "invalid UTF-16 in in.txt at byte 4"},
      {"lone surrogate", test_compression::encode_units({'a', 0xDC00}, 2, false),
       "invalid UTF-16 in in.txt at byte 4"},
      {"beyond U+10FFFF", test_compression::encode_units({0x110000}, 4, false),
       "invalid UTF-32 in in.txt at byte 4"},
  };
#if MORVANE_DECOMPRESSION
  const std::string gzip = test_compression::compress(InputCoding::kGzip, "a\nb\nc\n");
  cases.push_back({"cut gzip", gzip.substr(0, 15), "corrupt gzip data in in.txt at byte 15"});
  const std::string bzip2 = test_compression::compress(InputCoding::kBzip2, "a\nb\nc\n");
  // Dropping just the last byte shows that a stream must be complete, even when nearly all of it
  // is there.
  cases.push_back({"cut bzip2", bzip2.substr(0, bzip2.size() - 1),
                   "corrupt bzip2 data in in.txt at byte " + std::to_string(bzip2.size() - 1)});
#else
  cases.push_back({"gzip in a build without decompressors", "\x1F\x8B\x08\x00 rest",
                   "in.txt is compressed (gzip); this build reads no compressed input"});
#endif
  for (const Case& c : cases) {
    testing_support::clear_folder();
    write_file("in.txt", c.bytes);
    EXPECT_EQ(prepare(), c.failure) << c.what;
  }
}

#if MORVANE_DECOMPRESSION
// Two compressed files are decoded at the same time; a failure of either is the run's, and the
// first file's comes first.
TEST_F(InputCopiesTest, BothFilesAreDecodedAndEitherFailureIsTheRuns) {
  state_.input2.name = "in2.txt";
  state_.input2.copy = "$7input2tmp.1$";
  // The lines differ in letter and number, so copies swapped between the two inputs would be
  // noticed. Text 1 is 688,890 bytes long.
  std::string text1, text2;
  for (int i = 0; i < 100000; ++i) {
    text1.append("a").append(std::to_string(i)).append("\n");
    text2.append("b").append(std::to_string(i * 7)).append("\n");
  }
  const std::string gzip1 = test_compression::compress(InputCoding::kGzip, text1);
  const std::string xz2 = test_compression::compress(InputCoding::kXz, text2);
  // With both files cut, the expected text is fixed, so it must not depend on which thread fails
  // first. The last case follows passes that decoded file 1, so what they noted about it must not
  // stick once it is plain.
  struct Case {
    std::string bytes1, bytes2, failure;
  } cases[] = {
      {gzip1, xz2, ""},
      {gzip1, xz2.substr(0, 100), "corrupt xz data in in2.txt at byte 100"},
      {gzip1.substr(0, 100), xz2, "corrupt gzip data in in.txt at byte 100"},
      {gzip1.substr(0, 100), xz2.substr(0, 100), "corrupt gzip data in in.txt at byte 100"},
      {"plain\n", xz2, ""},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    write_file("in.txt", c.bytes1);
    write_file("in2.txt", c.bytes2);
    std::string failure;
    try {
      prepare_inputs(state_);
    } catch (const HostFailure& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, c.failure);
    if (!c.failure.empty()) continue;
    // A plain file 1 is expected back byte for byte from its own path.
    EXPECT_EQ(read_file(state_.input1.path()), c.bytes1 == gzip1 ? text1 : c.bytes1);
    EXPECT_EQ(read_file(state_.input2.path()), text2);
  }
}
#endif

// A pipe whose writer sends `bytes` in pieces and closes it; read as standard input or by the
// name of a FIFO.
void write_in_pieces(int fd, const std::string& bytes) {
  // The last piece may be shorter: 12,000 bytes go as 5000, 5000 and 2000. Empty input writes
  // nothing, and the close below is then all that the reader sees.
  for (size_t at = 0; at < bytes.size(); at += 5000) {
    const std::string piece = bytes.substr(at, 5000);
    if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
  }
  // The reader sees the end of the input only once the writing end is closed, so this also runs
  // after a failed or short write.
  close(fd);
}

// A line takes 6 bytes plus its digits, so 30,000 lines make 318,890 bytes, well over the 64 KiB a
// Linux pipe holds by default. The large counts thus force reading and writing to overlap.
std::string some_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "key" + std::to_string(i) + " v\n";
  return text;
}

TEST_F(InputCopiesTest, AFifoIsCopiedAsItIsRead) {
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  state_.input1.name = "fifo";
  for (const std::string& bytes : {some_lines(30000), std::string()}) {
    // Opening a FIFO for writing blocks until a reader opens it, so this cannot be done on the
    // thread that calls prepare().
    std::thread writer([&] { write_in_pieces(open("fifo", O_WRONLY), bytes); });
    EXPECT_EQ(prepare(), "");
    writer.join();
    EXPECT_TRUE(state_.input1.read_from_copy);
    // An empty input has its copy too.
    EXPECT_EQ(read_file("$7input1tmp.1$"), bytes);
    // Only the copy goes; the FIFO is needed again by the next pass.
    std::filesystem::remove("$7input1tmp.1$");
  }
}

// One writer that fills pipe 1 and only then opens pipe 2 (as a script writing two named pipes
// in turn): pipe 1 is read to its end before pipe 2 is opened, or both would wait for ever.
TEST_F(InputCopiesTest, APipeOfFile1IsReadBeforeFile2IsOpened) {
  ASSERT_EQ(mkfifo("fifo1", 0600), 0);
  ASSERT_EQ(mkfifo("fifo2", 0600), 0);
  state_.input1.name = "fifo1";
  state_.input2.name = "fifo2";
  state_.input2.copy = "$7input2tmp.1$";
  const std::string text1 = some_lines(50000), text2 = some_lines(10);
  // Text 1 is 538,890 bytes, so the writer cannot get to fifo2 until fifo1 is being drained. A
  // wrong order shows up as a hang, not as a failed expectation.
  std::thread writer([&] {
    write_in_pieces(open("fifo1", O_WRONLY), text1);
    write_in_pieces(open("fifo2", O_WRONLY), text2);
  });
  prepare_inputs(state_);
  writer.join();
  EXPECT_EQ(read_file(state_.input1.path()), text1);
  EXPECT_EQ(read_file(state_.input2.path()), text2);
}

TEST_F(InputCopiesTest, StandardInputIsCopiedAndDecoded) {
  state_.input1.name = "-";
  state_.input1.standard_input = true;
  // A leftover of an earlier process of the same id is taken away, never written through.
  write_file("elsewhere.txt", "theirs");
  // Opening this name for writing without removing it first would follow the link and overwrite
  // elsewhere.txt, which the last check would reveal.
  std::filesystem::create_symlink("elsewhere.txt", "$7input1tmp.1$");
  const std::string text = some_lines(20000);
  const std::string utf16 = test_compression::encode_units({'k', 0x20AC, '\n'}, 2, false);
  for (const auto& [bytes, expected] : {std::pair{text, text}, {utf16, "k\xE2\x82\xAC\n"}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Descriptor 0 is kept aside and replaced by the pipe's reading end for the length of one
    // prepare() call.
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    std::thread writer([&, fd = fds[1]] { write_in_pieces(fd, bytes); });
    const std::string failure = prepare();
    // The join comes before descriptor 0 is restored: it is the pipe's only reading end, and a
    // writer still busy would lose its reader.
    writer.join();
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(state_.input1.read_from_copy);
    EXPECT_EQ(visible(read_file("$7input1tmp.1$")), visible(expected));
    std::filesystem::remove("$7input1tmp.1$");
  }
  EXPECT_EQ(read_file("elsewhere.txt"), "theirs");
}

}  // namespace
}  // namespace morvane
