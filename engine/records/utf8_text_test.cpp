/*
 * Checks the text functions on short strings that mix a two-byte character with ASCII, so that
 * byte counts and character counts differ. Each table row holds the input and the expected result,
 * and a failure message names the row's input.
 */
#include "engine/records/utf8_text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

const std::string kAuml = "\xC3\xA4";  // one character, two bytes

TEST(Utf8TextTest, Length) {
  const std::string abc = kAuml + "bc";  // bytes: C3 A4 b c
  EXPECT_EQ(utf8_length(abc), 3u);
  EXPECT_EQ(utf8_length(""), 0u);
  EXPECT_EQ(utf8_length("\x80\x80z"), 1u);  // stray continuation bytes count nothing
  // Range 2..4 begins at A4, inside the first character, so only b and c count; 0..99 is clamped
  // to the four bytes.
  struct RangeCase {
    long long from, to;
    size_t length;
  } ranges[] = {{1, 4, 3}, {2, 4, 2}, {3, 3, 1}, {1, 1, 1}, {0, 99, 3}, {4, 2, 0}};
  for (const RangeCase& r : ranges) {
    EXPECT_EQ(utf8_length(abc, r.from, r.to), r.length) << r.from << ".." << r.to;
  }
}

TEST(Utf8TextTest, Substrings) {
  const std::string text = kAuml + "bc" + kAuml;
  struct Case {
    long long start, length;  // length -1: none given
    std::string expected;
  } cases[] =
      {
          {2, 1, "b"},
          {1, 1, kAuml},
          {1, 2, kAuml + "b"},
          {0, 2, kAuml + "b"},  // a start before 1 counts from the first character
          {-5, 1, kAuml},
          {3, 10, "c" + kAuml},
          {4, 1, kAuml},
          {5, 1, ""},
          {2, 0, ""},
          {2, -4, ""},
          {2, -1, "bc" + kAuml},
          {0, -1, text},
          {9, -1, ""},
      };
  for (const Case& c : cases) {
    // As -1 selects the overload without a length, the row with -4 is the one that tests a
    // negative length.
    std::string_view got =
        c.length == -1 ? utf8_substr(text, c.start) : utf8_substr(text, c.start, c.length);
    EXPECT_EQ(got, c.expected) << "start " << c.start << " length " << c.length;
    // Comparing texts cannot show this, since a null view of length 0 equals "".
    EXPECT_NE(got.data(), nullptr) << "start " << c.start << " length " << c.length;
  }
}

TEST(Utf8TextTest, Padding) {
  using PadFunction = void (*)(std::string_view, long long, std::string_view, std::string*);
  // The sign is repeated once per missing unit, not cut to fit: "x" to length 4 lacks 3, so "ab"
  // comes three times. The two-byte character padded to 3 gets one zero by bytes and two by
  // characters.
  struct Case {
    const char* name;
    PadFunction pad;
    std::string text;
    long long length;
    std::string sign, expected;
  } cases[] = {
      {"leftpad", leftpad, "42", 5, "0", "00042"},
      {"leftpad", leftpad, "123456", 5, "0", "123456"},
      {"leftpad", leftpad, "x", 4, "ab",
       "ababab"
       "x"},  // a longer sign is repeated whole
      {"leftpad", leftpad, "x", -2, "0", "x"},
      {"leftpad", leftpad, "x", 3, "", "x"},
      {"rightpad", rightpad, "42", 4, "-", "42--"},
      {"leftpad", leftpad, kAuml, 3, "0", "0" + kAuml},  // bytes
      {"leftpad_utf8", leftpad_utf8, kAuml, 3, "0", "00" + kAuml},
      {"rightpad_utf8", rightpad_utf8, kAuml + "b", 3, ".", kAuml + "b."},
      {"rightpad_utf8", rightpad_utf8, kAuml + "bc", 2, ".", kAuml + "bc"},
  };
  for (const Case& c : cases) {
    // Old content shows that the result replaces *out, also when nothing is padded.
    std::string out = "stale";
    c.pad(c.text, c.length, c.sign, &out);
    EXPECT_EQ(out, c.expected) << c.name << "(" << c.text << ", " << c.length << ", " << c.sign
                               << ")";
  }
}

}  // namespace
}  // namespace morvane
