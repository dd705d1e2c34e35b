/*
 * Checks the splitter against a table of lines and expected arguments, covering blanks, quotes,
 * backslash runs and characters a shell would treat specially.
 */
#include "gui/command_line_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

TEST(SplitWindowsCommandLine, Table) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  };
  // The literals double each backslash: the row expecting a\"b feeds in three backslashes and a
  // quote.
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  --fs=\\t   --key=1 ", {"--fs=\\t", "--key=1"}},
      {"\"abc\" d e", {"abc", "d", "e"}},
      {"--fs=\"[ ]\" x", {"--fs=[ ]", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
      {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
      {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
      {"\"\"", {""}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"a\"\"b\" c", {"a\"b", "c"}},
      {"\"unterminated stretch", {"unterminated stretch"}},
      {"trailing\\", {"trailing\\"}},
      {"a&b|c;d$(touch x)`y`%z'q'", {"a&b|c;d$(touch", "x)`y`%z'q'"}},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the printed line tells which row
    // failed.
    EXPECT_EQ(split_windows_command_line(c.line), c.expected) << "line: " << c.line;
  }
}

}  // namespace
}  // namespace morvane
