// Numbers in texts: leading blanks and tabs are skipped, then an optional sign, then "0x" and
// hexadecimal digits, or decimal digits with at most one decimal separator ("." or ",") and an
// optional exponent; the longest such prefix is the value, 0 when there is none.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane {

// The numeric value of the longest number prefix of `text` (0 when there is none).
double number_value(std::string_view text);
// Compares two values of input data: as numbers when both are numbers in their entirety,
// otherwise as texts in byte order. Two decimal integers compare digit by digit, so long
// identifiers that a double cannot hold apart stay different. Negative, zero or positive.
int compare_values(std::string_view a, std::string_view b);
// The value of `digits`, which holds decimal digits only; UINT64_MAX when the value would not
// fit, so that a huge count reads as "as many as there are".
uint64_t saturated_digits_value(std::string_view digits);
// The decimal digits at the start of `text` (empty when it does not start with a digit).
std::string_view leading_digits(std::string_view text);

// Number of decimal digits of `value` (1 for 0).
inline int decimal_digits(uint64_t value) {
  static constexpr uint64_t kPowers[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};
  // bit_width * 1233 / 4096 is log10 of 2^bit_width, rounded down: off by at most one.
  int guess = (std::bit_width(value) * 1233) >> 12;
  return guess + 1 - (value < kPowers[guess] ? 1 : 0) + (value == 0 ? 1 : 0);
}

// Writes `value` in decimal at `out` (room for 20 characters); returns the end. Allocates
// nothing, so an interrupt handler may use it too.
inline char* put_decimal(char* out, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* end = out + decimal_digits(value);
  char* p = end;
  while (value >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + value % 100 * 2, 2);
    value /= 100;
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + value * 2, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return end;
}

// Appends `value` in decimal to `*out`.
inline void append_decimal(uint64_t value, std::string* out) {
  char digits[20];
  out->append(digits, put_decimal(digits, value));
}

}  // namespace morvane
