/*
 * Checks the chosen wrap mode on both sides of the length limit and for long texts of short words.
 */
#include "gui/text_wrap.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(TextWrap, OnlyAWordTooLongBreaksLinesAnywhere) {
  // Built from the constant, so the boundary rows follow a changed limit.
  const QString longest(kLongestWrappedWord, QLatin1Char('x'));
  struct Case {
    const char* name;
    QString text;
    QTextOption::WrapMode mode;
  };
  // The 40,000 repeats make 240,000 characters, so a count not reset at blanks would fail that
  // row.
  const Case cases[] = {
      {"empty", "", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"usual report", "ARGV[1]=/d/a.txt\n*** Statistics ***\n",
       QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"longest word that still wraps at boundaries", "a " + longest + "\n",
       QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"one character more", "a " + longest + "x", QTextOption::WrapAnywhere},
      {"long text of short words", QString("--x=1 ").repeated(40000),
       QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"words divided by tabs and line ends",
       longest + "\t" + longest + "\n" + longest + "\r" + longest,
       QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"long word after many short ones", QString("a ").repeated(10000) + longest + "x",
       QTextOption::WrapAnywhere},
  };
  // The name tells which row failed; the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(wrap_mode_for(c.text), c.mode) << c.name;
}

}  // namespace
}  // namespace morvane
