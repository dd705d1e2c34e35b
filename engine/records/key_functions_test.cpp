#include "engine/records/key_functions.h"

#include <gtest/gtest.h>

#include "engine/common/regex.h"

namespace morvane {
namespace {

TEST(KeyFunctionsTest, TrimRemovesBlanksOnlyAndCaseTouchesAsciiOnly) {
  EXPECT_EQ(trim("  a b  "), "a b");
  // The outer TABs stop the trimming at once, so the blanks behind them survive.
  EXPECT_EQ(trim("\t a \t"), "\t a \t");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(ltrim("  a  "), "a  ");
  EXPECT_EQ(rtrim("  a  "), "  a");
  // The z ends the hex escape; a letter from a to f there would be read as part of it.
  EXPECT_EQ(upper("abc\xE4z1"), "ABC\xE4Z1");
  EXPECT_EQ(lower("ABC\xC4Z1"), "abc\xC4z1");
}

TEST(KeyFunctionsTest, PrefixAndSuffixDecodeBackslashes) {
  struct Case {
    const char* argument;
    const char* decoded;
  } cases[] = {
      {"ab", "ab"},       {"a\\tb", "a\tb"},
      {"a\\\\b", "a\\b"}, {"\\\\t", "\\t"},  // an escaped backslash, then a plain t
      {"a\\nb", "a\\nb"}, {"a\\", "a\\"},
  };
  for (const Case& c : cases) {
    std::string decoded = c.decoded;
    EXPECT_EQ(prefix("X", c.argument), decoded + 'X') << c.argument;
    // The suffix result is "X" plus the decoded text, so dropping one byte leaves the text to
    // compare.
    EXPECT_EQ(suffix("X", c.argument).substr(1), decoded) << c.argument;
  }
}

TEST(KeyFunctionsTest, Replace) {
  struct Case {
    const char* value;
    const char* from;
    const char* to;
    uint64_t max;
    const char* expected;
  } cases[] = {
      {"banana", "a", "b", 0, "bbnbnb"},
      {"banana", "a", "b", 1, "bbnana"},
      {"banana", "a", "b", 2, "bbnbna"},
      {"banana", "a", "a", 0, "banana"},
      {"banana", "x", "y", 0, "banana"},
      {"banana", "an", "", 0, "ba"},
      {"xyxy", "(x)(y)", "$2$1", 0, "yxyx"},
      {"xy", "(x)(y)", "<$1|$1|$3>", 0, "<x|x|>"},
      {"ab", "(a)", "$1$12", 0, "ab"},  // group 12 does not exist
      {"xy", "x", "$1", 0, "$1y"},      // no group in the pattern: literal text
      {"ab", "(a)", "&\\1", 0, "&\\1b"},
      // Group texts are inserted as they are, never read as references themselves.
      {"$2b", "(..)(b)", "$1$2", 0, "$2b"},
      // Each search sees the rest behind the previous match as a text of its own.
      {"aaa", "^a", "b", 0, "bbb"},
      // Empty matches: replaced once, then the replacements end.
      {"abc", "x*", "X", 0, "Xabc"},
      {"", "^$", "EMPTY", 0, "EMPTY"},
      {"abc", "^", ">", 0, ">abc"},
      {"ab", "b*", "X", 0, "Xab"},
  };
  // In the last row the leftmost match of "b*" in "ab" is the empty one before "a", so "X" goes
  // there and the real "b" is never reached.
  for (const Case& c : cases) {
    EXPECT_EQ(replace(c.value, c.from, c.to, c.max), c.expected)
        << c.value << " / " << c.from << " / " << c.to << " / " << c.max;
  }
}

TEST(KeyFunctionsTest, MatchWithGroupLists) {
  struct Case {
    const char* value;
    const char* pattern;
    const char* groups;
    const char* expected;
  } cases[] = {
      {"ab123cd45", "[0-9]+", "0", "123"},
      {"ab123cd45", "[0-9]+", "", "123"},
      {"xaabbb", "(a+)(b+)", "2+1", "bbbaa"},
      {"xaabbb", "(a+)(b+)", "1+1", "aaaa"},
      {"xaabbb", "(a+)(b+)", "3+1", "aa"},
      {"abc", "[0-9]+", "0", ""},
      {"ac", "a(b)?c", "1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmatch(c.value, c.pattern, c.groups), c.expected)
        << c.value << " / " << c.pattern << " / " << c.groups;
  }
}

// The positions (in ascending order) that `range` selects among 1..last; false when an item
// does not start with the range form.
bool selected_positions(std::string_view range, uint64_t last, std::vector<uint64_t>* positions) {
  positions->clear();
  std::vector<RangeItem> items;
  if (!parse_range(range, &items)) return false;
  std::vector<char> selected;
  select_range(items, last, &selected);
  for (uint64_t p = 1; p <= last; ++p) {
    if (selected[p]) positions->push_back(p);
  }
  return true;
}

TEST(KeyFunctionsTest, RangeSelection) {
  struct Case {
    const char* range;
    uint64_t last;
    std::vector<uint64_t> positions;
  } cases[] = {
      {"2", 5, {2}},
      {"2-4", 5, {2, 3, 4}},
      {"3-", 5, {3, 4, 5}},
      {"-1", 5, {5}},
      {"2--2", 5, {2, 3, 4}},
      {"1,3", 5, {1, 3}},
      {"4,1-2", 5, {1, 2, 4}},
      {"1-", 3, {1, 2, 3}},
      {"4-2", 5, {}},
      {"7", 5, {}},
      {"4-9", 5, {4, 5}},
      {"-9-", 5, {1, 2, 3, 4, 5}},
      {"0", 5, {}},
      {"2x", 5, {2}},  // text after the range form is ignored
      {"99999999999999999999999", 5, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> positions;
    ASSERT_TRUE(selected_positions(c.range, c.last, &positions)) << c.range;
    EXPECT_EQ(positions, c.positions) << c.range << " of " << c.last;
  }
  for (const char* bad : {"", "x", "1,", ",1", "1,-", "--1"}) {
    std::vector<uint64_t> positions;
    EXPECT_FALSE(selected_positions(bad, 5, &positions)) << bad;
  }
}

}  // namespace
}  // namespace morvane
