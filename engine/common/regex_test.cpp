#include "engine/common/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

using Text = std::optional<std::string>;  // nullopt: no match, or a group that took no part
const Text kNone = std::nullopt;

// An empty `groups` means the row doesn't check groups, not that the pattern has none:
// "(a|ab)(c|bcd)" lists none although it has two.
struct MatchCase {
  std::string pattern;
  bool case_insensitive;
  std::string text;
  Text match;                // the leftmost-longest match
  std::vector<Text> groups;  // groups 1, 2, ... when given
};

// Makes pattern and text printable for failure messages. A backslash is copied unchanged, so the
// byte 1 and the four characters \x01 look the same in the output.
std::string show(const std::string& s) {
  std::string out;
  // The unsigned type keeps bytes of 128 and above positive. As a negative char, 0xe9 would be
  // widened to ffffffe9 by %x instead of giving two digits.
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      // The escape takes four characters and a terminator, so eight bytes are enough.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

TEST(Regex, Matches) {
  // Built by count because a "\0" literal converted to std::string stops at its first NUL and
  // gives an empty string.
  const std::string nul(1, '\0');
  // C++ escapes are resolved first: "\\x41" reaches Regex as four characters for the dialect to
  // interpret, while "\xe9" is already a single byte. Longest is judged over the whole match: for
  // "(a|ab)(c|bcd)" on "abcd", a then bcd gives four bytes and beats ab then c with three. With
  // case ignored, "[^a]" excludes "A" as well, so on "Ab" it finds "b".
  const MatchCase cases[] = {
      // Ordinary characters, also those RE2 would read as operators.
      {"abc", false, "xabcx", "abc", {}},
      {"abc", false, "ABC", kNone, {}},
      {"a-b]c}", false, "a-b]c}", "a-b]c}", {}},
      {"a{", false, "a{", "a{", {}},
      {"a{,2}", false, "a{,2}", "a{,2}", {}},
      {"a{x}", false, "a{x}", "a{x}", {}},
      {"a^b", false, "a^b", "a^b", {}},  // "^" inside a branch is a character
      {"^^", false, "^x", "^", {}},
      {"\xe9", false, "caf\xe9", "\xe9", {}},
      {"\xe9", false, "cafe", kNone, {}},
      // "." is any byte.
      {"a.c", false, "a\nc", "a\nc", {}},
      {"a.c", false, "a\377c", "a\377c", {}},
      {"a.c", false, "a" + nul + "c", "a" + nul + "c", {}},
      {".", false, "\xc3\xa9", "\xc3", {}},  // one byte, not one UTF-8 character
      // Escapes.
      {"\\n\\t\\r\\f\\v\\a", false, "\n\t\r\f\v\a", "\n\t\r\f\v\a", {}},
      {"\\b", false, "x\bx", "\b", {}},  // backspace, not a word boundary
      {"\\bx", false, "x", kNone, {}},
      {"\\x41", false, "A", "A", {}},
      {"\\x4g", false, "\x04g", "\x04g", {}},  // one hexadecimal digit
      {"\\x414", false, "A4", "A4", {}},       // at most two
      {"\\xg", false, "xg", "xg", {}},         // no digit: the letter x
      {"\\101", false, "A", "A", {}},
      {"\\1010", false, "A0", "A0", {}},  // at most three octal digits
      {"\\0", false, nul, nul, {}},
      {"\\7", false, "\a", "\a", {}},
      {"\\8", false, "8", "8", {}},
      {"\\d", false, "5d", "d", {}},  // any other escaped character stands for itself
      {"\\w\\s\\z\\A\\Q", false, "wszAQ", "wszAQ", {}},
      {"\\.", false, "a.", ".", {}},
      {"\\.", false, "ab", kNone, {}},
      {"\\\\", false, "a\\b", "\\", {}},
      {"\\(\\)\\|\\*\\[\\$\\^", false, "()|*[$^", "()|*[$^", {}},
      {"a\\", false, "a\\", "a\\", {}},  // a backslash that ends the pattern
      // Bracket expressions.
      {"[abc]+", false, "xcabx", "cab", {}},
      {"[a-c]+", false, "dcbad", "cba", {}},
      {"[^a-c]+", false, "ab\n\xe9z", "\n\xe9z", {}},  // a complement holds LF and high bytes
      {"[]a]+", false, "x]a]", "]a]", {}},             // "]" first is a member
      {"[^]a]", false, "]ab", "b", {}},
      {"[a-]+", false, "x-a-", "-a-", {}},
      {"[-a]+", false, "x-a-", "-a-", {}},
      {"[]-a]+", false, "^_`", "^_`", {}},  // a range that begins with "]"
      {"[\\]]", false, "]", "]", {}},       // escapes work inside brackets
      {"[\\n\\t]+", false, "a\t\nb", "\t\n", {}},
      {"[\\x41-\\x43]+", false, "ABCD", "ABC", {}},
      {"[.*]+", false, "a.*b", ".*", {}},
      {"[\\d]", false, "5d", "d", {}},
      {"[\xe0-\xff]", false, "a\xe9", "\xe9", {}},
      {"[^\\x00-\\xff]", false, "abc", kNone, {}},  // the empty set
      {"[[:digit:]]", false, "5:]", ":]", {}},      // no named classes: a set, then "]"
      // Groups, alternatives, leftmost-longest.
      {"a|ab", false, "ab", "ab", {}},
      {"(a|ab)(c|bcd)", false, "abcd", "abcd", {}},
      {"x*", false, "aaa", "", {}},
      {"(a)(b)?", false, "ac", "a", {"a", kNone}},
      {"x(y)", false, "axyb", "xy", {"y"}},
      {"(a|b)+", false, "ab", "ab", {"b"}},
      {"((a)|(b))", false, "b", "b", {"b", kNone, "b"}},
      {"()", false, "a", "", {""}},
      // Repetitions.
      {"ab+", false, "abbbc", "abbb", {}},
      {"ab?c", false, "ac", "ac", {}},
      {"a{2}", false, "aaa", "aa", {}},
      {"a{2,}", false, "aaaa", "aaaa", {}},
      {"a{1,2}", false, "aaa", "aa", {}},
      {"a{0}b", false, "ab", "b", {}},
      {"a{2}{3}", false, "aaaaaaa", "aaaaaa", {}},
      {"a**", false, "aaa", "aaa", {}},
      {"a*?", false, "aaa", "aaa", {}},  // (a*)?, not a lazy repetition
      {"(ab)+", false, "ababa", "abab", {"ab"}},
      // Anchors.
      {"^a", false, "ba", kNone, {}},
      {"^a", false, "ab", "a", {}},
      {"(^a)", false, "ba", kNone, {}},
      {"x|^a", false, "ab", "a", {}},
      {"a$", false, "ab", kNone, {}},
      {"a$", false, "ba", "a", {}},
      {"a$", false, "ba\n", kNone, {}},  // only at the very end
      {"(a$)|b", false, "ab", "b", {kNone}},
      {"(a)$1", false, "a1", kNone, {}},  // "$" stays the end anchor
      // Letter case.
      {"abc", true, "xAbCx", "AbC", {}},
      {"[a-c]+", true, "BcA", "BcA", {}},
      {"[^a]", true, "Ab", "b", {}},
      {"\\x41", true, "a", "a", {}},
      {"\\d", true, "D", "D", {}},
      {"\xe9", true, "\xc9", kNone, {}},  // high bytes are never folded
      {"[\xe0-\xef]", true, "\xc9", kNone, {}},
      {"[^\xe9]", true, "\xc9", "\xc9", {}},
      {"1_", true, "1_", "1_", {}},
  };
  for (const auto& c : cases) {
    const std::string row = "pattern '" + show(c.pattern) + "' on '" + show(c.text) + "'" +
                            (c.case_insensitive ? " ignoring case" : "");
    Regex re(c.pattern, c.case_insensitive);
    // An ASSERT leaves the whole test, so a row that doesn't compile hides the rows after it; the
    // EXPECT checks let the loop go on.
    ASSERT_TRUE(re.ok()) << row << ": " << re.error();
    EXPECT_EQ(re.matches(c.text), c.match.has_value()) << row;
    std::string_view groups[8];
    // Slot 0 holds the whole match. The array of eight therefore limits a row to seven listed
    // groups; enlarge it before adding a longer one.
    int slots = 1 + static_cast<int>(c.groups.size());
    bool found = re.find_groups(c.text, 0, groups, slots);
    // Must stop on a mismatch, because the lines below dereference `c.match` and read groups[0],
    // which need both sides to have a match.
    ASSERT_EQ(found, c.match.has_value()) << row;
    if (!found) continue;
    EXPECT_EQ(std::string(groups[0]), *c.match) << row;
    // Equal text alone would also accept a view of a copy. Empty matches are held to this too:
    // "x*" on "aaa" must give a position inside the text, not a null view.
    EXPECT_TRUE(groups[0].data() >= c.text.data() &&
                groups[0].data() + groups[0].size() <= c.text.data() + c.text.size())
        << row << ": the match is not a view into the text";
    for (size_t g = 0; g < c.groups.size(); ++g) {
      const std::string_view got = groups[g + 1];
      // The data pointer, not the length, tells the two cases apart: "()" takes part and gives an
      // empty view with an address, while "(b)?" on "ac" takes no part and gives null.
      if (!c.groups[g]) {
        EXPECT_EQ(got.data(), nullptr) << row << ": group " << g + 1 << " took part";
      } else {
        EXPECT_NE(got.data(), nullptr) << row << ": group " << g + 1 << " took no part";
        EXPECT_EQ(std::string(got), *c.groups[g]) << row << ": group " << g + 1;
      }
    }
  }
}

// Messages are compared in full, so rewording one means changing its row. The twenty-digit count
// exceeds 64 bits and must still be reported as too large, not wrapped to a small number.
TEST(Regex, Errors) {
  struct Case {
    std::string pattern;
    std::string error;
  };
  const Case cases[] = {
      {"[z-a]", "invalid range in [ ]"},
      {"[\\x7a-\\x61]", "invalid range in [ ]"},
      {"[abc", "missing ]"},
      {"[]", "missing ]"},
      {"[^]", "missing ]"},
      {"[a\\", "missing ]"},
      {"(ab", "missing )"},
      {"ab)", "unmatched )"},
      {"*a", "nothing to repeat"},
      {"a|+b", "nothing to repeat"},
      {"(?i)a", "nothing to repeat"},
      {"^*", "nothing to repeat"},
      {"a$?", "nothing to repeat"},
      {"{2}", "nothing to repeat"},
      {"a{3,2}", "invalid count"},
      {"a{1001}", "count too large"},
      {"a{99999999999999999999}", "count too large"},
  };
  for (const auto& c : cases) {
    Regex re(c.pattern);
    EXPECT_FALSE(re.ok()) << c.pattern;
    EXPECT_EQ(re.error(), c.error) << c.pattern;
    // A failed pattern must stay usable as an object: searches return false and the group count is
    // 0, even for "(ab", which opens a group.
    EXPECT_FALSE(re.matches(c.pattern)) << c.pattern;
    EXPECT_FALSE(re.matches("")) << c.pattern;
    std::string_view match;
    EXPECT_FALSE(re.find("aaaa", 0, &match)) << c.pattern;
    EXPECT_EQ(re.group_count(), 0) << c.pattern;
  }
  // What RE2 itself refuses is an error too, never a crash.
  Regex too_big("((a{1000}){1000}){1000}");
  // The nested counts multiply to 1000 * 1000 * 1000 copies of "a". Only a non-empty reason is
  // required here, not a particular wording.
  EXPECT_FALSE(too_big.ok());
  EXPECT_FALSE(too_big.error().empty());
  EXPECT_FALSE(too_big.matches("a"));
}

TEST(Regex, FindFromAnOffset) {
  const Regex& re = Regex::get("^?a+");  // "^?" would repeat an anchor
  EXPECT_FALSE(re.ok());

  Regex word("[a-z]+");
  std::string text = "12 ab 34 cde";
  std::string_view match;
  // Offset 5 is the blank after "ab", so that word is skipped and the digits don't match; "cde"
  // begins at offset 9, counted from the start of the text and not from the search offset.
  ASSERT_TRUE(word.find(text, 5, &match));
  EXPECT_EQ(match, "cde");
  EXPECT_EQ(match.data(), text.data() + 9);
  // Offset 12 equals the text's length: a legal start with nothing left, and "+" needs at least
  // one letter.
  EXPECT_FALSE(word.find(text, 12, &match));
  EXPECT_FALSE(word.find(text, 13, &match));  // past the end

  // "^" matches only at the start of the text, "$" only at its end.
  Regex start("^a");
  // The byte at offset 1 is an "a", but a search offset doesn't become a new start of text for
  // "^".
  EXPECT_FALSE(start.find("aa", 1, &match));
  Regex end("a$");
  ASSERT_TRUE(end.find("aa", 1, &match));
  EXPECT_EQ(match.data(), std::string_view("aa").data() + 1);
}

TEST(Regex, GroupsBeyondThePattern) {
  Regex re("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)");
  ASSERT_EQ(re.group_count(), 17);
  std::string text = "abcdefghijklmnopq";
  std::string_view groups[20];
  // Asking for more slots than the pattern fills is allowed: 0 is the whole match, 1 to 17 are the
  // groups, and 18 and 19 have null data.
  ASSERT_TRUE(re.find_groups(text, 0, groups, 20));
  EXPECT_EQ(groups[0], text);
  EXPECT_EQ(groups[17], "q");
  EXPECT_EQ(groups[18].data(), nullptr);
  EXPECT_EQ(groups[19].data(), nullptr);
}

TEST(Regex, CompiledOncePerPatternAndCase) {
  const Regex& a = Regex::get("x[0-9]+");
  // Same address from a literal and from a temporary string, so the cache goes by the pattern's
  // characters, not by where they are stored.
  EXPECT_EQ(&a, &Regex::get(std::string("x[0-9]+")));
  // The case flag is part of what identifies a cached pattern; sharing one object would make `a`
  // match "X12" too. `a` is used again below, so this second get() must not invalidate the earlier
  // reference.
  const Regex& folded = Regex::get("x[0-9]+", true);
  EXPECT_NE(&a, &folded);
  EXPECT_TRUE(folded.matches("X12"));
  EXPECT_FALSE(a.matches("X12"));
  EXPECT_EQ(a.pattern(), "x[0-9]+");
}

// A long pattern is quoted in its error line up to 256 bytes, never inside a UTF-8 character.
TEST(RegexTest, LongPatternIsCutInItsMessage) {
  const std::string head(255, 'a');
  const std::string pattern = head + "\xC3\xA4" + std::string(100000, '(');
  const std::string message = invalid_pattern_message(Regex::get(pattern), "--key1");
  EXPECT_EQ(
      message.rfind(
          "ERROR: [WRONG USAGE] invalid regular expression \"" + head + "...\" in --key1: ", 0),
      0u)
      << message.substr(0, 400);
  EXPECT_LT(message.size(), 700u);
  // A short one stands whole.
  EXPECT_EQ(invalid_pattern_message(Regex::get("a("), "")
                .rfind("ERROR: [WRONG USAGE] invalid regular expression \"a(\": ", 0),
            0u);
}

}  // namespace
}  // namespace morvane
