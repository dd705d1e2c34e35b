#include "engine/common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morvane {
namespace {

TEST(Numbers, Value) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {" \t 5", 5},  // leading blanks and tabs are skipped
      {"5 ", 5},     // the value of the number prefix
      {"\n5", 0},    // only blanks and tabs are skipped
      {"1.5", 1.5},
      {"1,5", 1.5},
      {"1,5,3", 1.5},
      {"1.5.3", 1.5},
      {".5", 0.5},
      {"5.", 5},
      {"-.5", -0.5},
      {".", 0},
      {",", 0},
      {"-", 0},
      {"+", 0},
      {"  ", 0},
      {"1e3", 1000},
      {"1E3", 1000},
      {"2.5e-1", 0.25},
      {"1,5e+2", 150},
      {"5.e1", 50},
      {"1e", 1},  // an "e" without digits is not part of the number
      {"1e+", 1},
      {"1ex", 1},
      {".e1", 0},
      {"0x20", 32},
      {"0X1a", 0},  // only a lower-case x starts hexadecimal digits: the prefix is "0"
      {"0x1F", 31},
      {"-0x1A", -26},
      {"+0xff", 255},
      {"0x", 0},  // "0" followed by an "x"
      {"0xg", 0},
      {"0x1.5", 1},
      {"0x1e3", 0x1e3},  // hexadecimal digits, not an exponent
      {"12abc", 12},
      {"abc", 0},
      {"--5", 0},
      {"12345678901234567890", 12345678901234567890.0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0},
      {"0.000000001e-400", 0},
      {std::string(400, '9'), std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_value(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(Numbers, CompareValues) {
  struct Case {
    std::string a, b;
    int expected;
  };
  const Case cases[] = {
      {"9", "10", -1},  // numbers
      {"10", "9", 1},
      {"007", "7", 0},
      {"-0", "0", 0},
      {"+0", "-000", 0},
      {"-5", "3", -1},
      {"-5", "-30", 1},
      {"+7", "7", 0},
      {" 7", "7", 0},
      {"1.5", "1,5", 0},
      {"0x20", "32", 0},
      {"1e3", "999", 1},
      {"2.5", "10", -1},
      // Long integers compare exactly, not through a double.
      {"12345678901234567890", "12345678901234567891", -1},
      {"-12345678901234567891", "-12345678901234567890", -1},
      {"9007199254740993", "9007199254740992", 1},
      {"100000000000000000000", "99999999999999999999", 1},
      // Not both numbers in their entirety: byte order.
      {"9", "10a", 1},
      {"7 ", "7", 1},
      {"abc", "abd", -1},
      {"0X10", "16", -1},  // not a number in its entirety ("0X" starts no hexadecimal digits)
      {"0x1F", "31", 0},
      {"", "0", -1},
      {"", "", 0},
      {"1,5,3", "2", -1},
  };
  for (const auto& c : cases) {
    int got = compare_values(c.a, c.b);
    EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), c.expected) << c.a << " vs " << c.b;
    int back = compare_values(c.b, c.a);
    EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Numbers, LeadingDigitsAndSaturatedValue) {
  struct Case {
    std::string text;
    std::string digits;
    uint64_t value;  // of the digits
  };
  // The limit is tested before each multiplication. For 18446744073709551616 the value before the
  // last digit is 1844674407370955161, above (UINT64_MAX - 6) / 10 = 1844674407370955160, so the
  // result saturates. With a last digit of 5 the bound is 1844674407370955161, which is not
  // exceeded, and UINT64_MAX is reached exactly.
  const Case cases[] = {
      {"", "", 0},
      {"x12", "", 0},
      {"0", "0", 0},
      {"007,5", "007", 7},
      {"42abc", "42", 42},
      {"18446744073709551615", "18446744073709551615", UINT64_MAX},
      {"18446744073709551614", "18446744073709551614", UINT64_MAX - 1},
      {"18446744073709551616", "18446744073709551616", UINT64_MAX},
      {"99999999999999999999999 ", "99999999999999999999999", UINT64_MAX},
  };
  for (const Case& c : cases) {
    // The second function subtracts '0' from each character without checking it, so it is given
    // only what the first one cut out. The view points into the case's own text, which outlives
    // it.
    std::string_view digits = leading_digits(c.text);
    EXPECT_EQ(digits, c.digits) << c.text;
    EXPECT_EQ(saturated_digits_value(digits), c.value) << c.text;
  }
}

TEST(Numbers, DecimalDigitsAndText) {
  std::string appended;
  for (uint64_t value : {0ull, 9ull, 10ull, 99ull, 100ull, 999ull, 1000ull, 4294967296ull,
                         10000000000000000000ull, 18446744073709551615ull}) {
    const std::string text = std::to_string(value);
    EXPECT_EQ(decimal_digits(value), static_cast<int>(text.size())) << value;
    appended += ",";
    append_decimal(value, &appended);
    EXPECT_EQ(appended.substr(appended.size() - text.size()), text) << value;
  }
}

}  // namespace
}  // namespace morvane
