#include "engine/common/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/common/errors.h"
#include "engine/common/host.h"

namespace morvane {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/morvane-output-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    for (const char* name : {"a.txt", "ro/x.txt"}) unlink((dir_ + "/" + name).c_str());
    rmdir((dir_ + "/ro").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(OutputFileTest, CreatedByFirstWriteLinesEndInCrLfAppendedAfterClose) {
  std::string path = dir_ + "/a.txt";
  {
    std::ofstream old(path);
    old << "old content\n";
  }
  OutputFile file(path);
  EXPECT_EQ(slurp(path), "old content\n");  // nothing written yet: untouched
  file.write_line("one");
  file.write_text("two\nlines");
  file.end_line();
  file.close();
  EXPECT_EQ(slurp(path), "one\r\ntwo\r\nlines\r\n");
  file.write_line("three");  // a later write of the same run appends
  file.close();
  EXPECT_EQ(slurp(path), "one\r\ntwo\r\nlines\r\nthree\r\n");
}

TEST_F(OutputFileTest, FileWithoutLinesIsNeverCreated) {
  std::string path = dir_ + "/a.txt";
  {
    OutputFile file(path);
    file.close();
  }
  EXPECT_EQ(host::file_size(path), -1);
}

TEST_F(OutputFileTest, LargeOutputIsWrittenWhole) {
  std::string path = dir_ + "/a.txt";
  OutputFile file(path);
  std::string line(1000, 'x');
  for (int i = 0; i < 3000; ++i) file.write_line(line);
  std::string big(3 << 20, 'y');
  file.write_line(big);
  file.close();
  EXPECT_EQ(host::file_size(path), 3000 * 1002 + (3 << 20) + 2);
}

TEST_F(OutputFileTest, WriteThatCannotOpenIsAHostFailure) {
  OutputFile file(dir_ + "/missing-folder/x.txt");
  EXPECT_THROW(file.write_line("x"), HostFailure);
}

TEST(OutputFileHostTest, FullDiskIsAHostFailure) {
  OutputFile file("/dev/full");
  file.write_line("x");  // buffered
  EXPECT_THROW(file.close(), HostFailure);
}

TEST(OutputFilesTest, RegistryClosesByName) {
  char templ[] = "/tmp/morvane-outputs-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  std::string path = std::string(templ) + "/r.txt";
  OutputFiles files;
  files.get(path).write_line("k");
  EXPECT_TRUE(files.is_open(path));
  files.close(path);
  EXPECT_FALSE(files.is_open(path));
  EXPECT_EQ(slurp(path), "k\r\n");
  unlink(path.c_str());
  rmdir(templ);
}

}  // namespace
}  // namespace morvane
