/*
 * Checks how paths split into folder and base name, first with separator sets passed in, so both
 * platforms' rules run on any host, then through the functions that take the separators from the
 * host.
 */
#include "engine/common/path_parts.h"

#include <gtest/gtest.h>

#include "engine/common/host.h"

namespace morvane {
namespace {

TEST(PathParts, FolderAndBaseByPlatformSeparators) {
  // The Windows set holds two characters and either one splits, so in "C:\data/sub\name" the last
  // backslash ends the folder though a slash comes earlier.
  constexpr std::string_view kPosix = "/", kWindows = "\\/";
  struct Case {
    std::string_view separators, name, folder, base;
  } cases[] = {
      {kPosix, "name.txt", "", "name.txt"},
      {kPosix, "./name.txt", "", "name.txt"},
      {kPosix, "dir/name.txt", "dir/", "name.txt"},
      {kPosix, "/abs/dir/name", "/abs/dir/", "name"},
      {kPosix, "../name", "../", "name"},
      {kPosix, "dir/", "dir/", ""},
      // A backslash is an ordinary character of a POSIX name.
      {kPosix, "dir\\name.txt", "", "dir\\name.txt"},
      {kWindows, ".\\name.txt", "", "name.txt"},
      {kWindows, "./name.txt", "", "name.txt"},
      {kWindows, "C:\\data\\name.txt", "C:\\data\\", "name.txt"},
      {kWindows, "C:\\data/sub\\name", "C:\\data/sub\\", "name"},
      {kWindows, "C:/data\\sub/name", "C:/data\\sub/", "name"},
      {kWindows, "\\\\server\\share\\a.csv", "\\\\server\\share\\", "a.csv"},
      {kWindows, "..\\name", "..\\", "name"},
      {kWindows, "name", "", "name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder_part(c.name, c.separators), c.folder) << c.name << " by " << c.separators;
    EXPECT_EQ(base_part(c.name, c.separators), c.base) << c.name << " by " << c.separators;
  }
}

// These names use "/" alone, which separates on POSIX and Windows alike, so the expected parts
// hold on both.
TEST(PathTest, DirnameAndBasename) {
  // The working folder differs from run to run, so the expected value is asked of the host.
  std::string here = host::current_directory_with_separator();
  struct Case {
    std::string file, dirname, basename;
  } cases[] = {
      {"name.txt", here, "name.txt"},
      {"./name.txt", here, "name.txt"},
      {"dir/name.txt", "dir/", "name.txt"},
      {"/abs/dir/name", "/abs/dir/", "name"},
      {"dir/", "dir/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_dirname(c.file), c.dirname) << c.file;
    EXPECT_EQ(path_basename(c.file), c.basename) << c.file;
  }
}

}  // namespace
}  // namespace morvane
