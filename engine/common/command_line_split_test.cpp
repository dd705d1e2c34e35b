#include "engine/common/command_line_split.h"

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
  // The backslash rows differ in what follows the run: three before a letter stay three, three
  // before a quote become one plus a literal quote, and four before a quote become two and open a
  // stretch. The last row shows that shell characters are ordinary text and that only its one
  // blank splits it.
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
    // The line is added to the message because the loop would not otherwise tell which row failed.
    EXPECT_EQ(split_windows_command_line(c.line), c.expected) << "line: " << c.line;
  }
}

TEST(SplitWindowsProcessCommandLine, ProgramKeepsItsBackslashes) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  };
  // An empty line gives one empty argument here, since the program is always present, while the
  // general splitter gives none. Backslash rules start only after the program: \" in a later
  // argument becomes a literal quote.
  const Case cases[] = {
      {"morvane.exe", {"morvane.exe"}},
      {"", {""}},
      {"C:\\tools\\morvane.exe a.txt \"b c.txt\"", {"C:\\tools\\morvane.exe", "a.txt", "b c.txt"}},
      {"\"C:\\Program Files\\m\\morvane.exe\" /diff \"--fs=\\t\"",
       {"C:\\Program Files\\m\\morvane.exe", "/diff", "--fs=\\t"}},
      // A backslash before the closing quote of the program is part of the path.
      {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
      {"morvane.exe\ta\\\"b", {"morvane.exe", "a\"b"}},
      {"\"unterminated program", {"unterminated program"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_windows_process_command_line(c.line), c.expected) << "line: " << c.line;
  }
}

}  // namespace
}  // namespace morvane
