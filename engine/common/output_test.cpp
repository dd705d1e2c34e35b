/*
 * Runs the writer against real files in a working folder and reads back their bytes or sizes. The
 * cases cover creation on first write, appending after a close, output larger than the buffer, and
 * failures at opening and at writing out.
 */
#include "engine/common/output.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::read_file;

class OutputFileTest : public testing_support::WorkingFolderTest {};
class OutputFilesTest : public testing_support::WorkingFolderTest {};

TEST_F(OutputFileTest, CreatedByFirstWriteLinesEndInCrLfAppendedAfterClose) {
  std::string path = folder_path("a.txt");
  {
    std::ofstream old(path);
    old << "old content\n";
  }
  OutputFile file(path);
  EXPECT_EQ(read_file(path), "old content\n");  // nothing written yet: untouched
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

TEST(OutputFileHostTest, FullDiskIsAHostFailure) {
  // This Linux device can be opened but refuses every write for lack of space, so the error
  // appears only when the buffer is written out.
  OutputFile file("/dev/full");
  file.write_line("x");  // buffered
  EXPECT_THROW(file.close(), HostFailure);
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
