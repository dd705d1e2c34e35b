#include "engine/common/output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::write_file;

class OutputFileTest : public testing_support::WorkingFolderTest {};
class OutputFilesTest : public testing_support::WorkingFolderTest {};

TEST_F(OutputFileTest, CreatedByFirstWriteLinesEndInCrLfAppendedAfterClose) {
  std::string path = folder_path("a.txt");
  OutputFile file(path);
  EXPECT_EQ(host::file_size(path), -1);  // nothing written yet: not created
  file.write_line("one");
  file.write_text("two\nlines");
  file.end_line();
  file.close();
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\nlines\r\n");
  file.write_line("three");  // a later write of the same run appends
  file.close();
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\nlines\r\nthree\r\n");
}

TEST_F(OutputFileTest, FileWithoutLinesIsNeverCreated) {
  std::string path = folder_path("a.txt");
  {
    OutputFile file(path);
    file.close();
  }
  // A size of -1 is how the host reports that the file does not exist.
  EXPECT_EQ(host::file_size(path), -1);
}

// Each short line takes 1000 + 2 bytes, so 3000 of them make 3006000 bytes and overflow the 1 MiB
// buffer on the way. The 3 MiB line is larger than the buffer and takes the direct path, after the
// lines still buffered.
TEST_F(OutputFileTest, LargeOutputIsWrittenWhole) {
  std::string path = folder_path("a.txt");
  OutputFile file(path);
  std::string line(1000, 'x');
  for (int i = 0; i < 3000; ++i) file.write_line(line);
  std::string big(3 << 20, 'y');
  file.write_line(big);
  file.close();
  EXPECT_EQ(host::file_size(path), 3000 * 1002 + (3 << 20) + 2);
}

TEST_F(OutputFileTest, WriteThatCannotOpenIsAHostFailure) {
  OutputFile file(folder_path("missing-folder/x.txt"));
  // The file is opened by the first write, so the failure shows here and not in the constructor.
  EXPECT_THROW(file.write_line("x"), HostFailure);
}

// An entry of that name that is there before the run first writes, a link above all, is never
// written through: the write is a host failure and nothing outside is created or changed.
TEST_F(OutputFileTest, EntryThereAlreadyIsNeverWrittenThrough) {
  std::filesystem::create_directory(folder_path("outside"));
  const std::string target = folder_path("outside/planted.txt");
  struct Case {
    const char* name;
    bool target_exists;  // the link's target is there before the write
    bool link;           // the entry is a link to the target, not a file of its own
  } cases[] = {
      {"a file", false, false},
      {"a link to a file", true, true},
      {"a link to nothing", false, true},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    std::filesystem::create_directory(folder_path("outside"));
    if (c.target_exists) write_file(target, "theirs\n");
    const std::string path = folder_path("result.txt");
    if (c.link) {
      std::filesystem::create_symlink(target, path);
    } else {
      write_file(path, "old\n");
    }
    OutputFile file(path);
    EXPECT_THROW(file.write_line("key"), HostFailure) << c.name;
    file.discard();
    if (c.target_exists) {
      EXPECT_EQ(read_file(target), "theirs\n") << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
    }
    if (!c.link) {
      EXPECT_EQ(read_file(path), "old\n") << c.name;
    }
  }
}

TEST(OutputFileHostTest, FullDiskIsAHostFailure) {
  // A device is opened as a file this run has created already (appending).
  host::OutputHandle handle;
  handle.open("/dev/full", true);
  EXPECT_THROW(handle.write_all("x\r\n", 3), HostFailure);
}

TEST_F(OutputFilesTest, RegistryClosesByName) {
  std::string path = folder_path("r.txt");
  OutputFiles files;
  files.get(path).write_line("k");
  EXPECT_TRUE(files.is_open(path));
  files.close(path);
  EXPECT_FALSE(files.is_open(path));
  EXPECT_EQ(read_file(path), "k\r\n");
}

}  // namespace
}  // namespace morvane
