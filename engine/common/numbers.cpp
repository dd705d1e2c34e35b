// The number prefix of a text is found by one scan; its value is read with std::from_chars,
// which neither depends on the locale nor accepts anything the scan did not. Two decimal
// integers are compared digit by digit, as a double cannot tell apart long identifiers.
#include "engine/common/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/common/text_order.h"

namespace morvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the number prefix of a text lies. `begin` is after the leading blanks and tabs; the
// prefix is empty (end == begin) when the text holds no number.
struct NumberScan {
  size_t begin = 0;
  size_t end = 0;
  bool negative = false;
  bool hex = false;
  bool integer = false;  // decimal digits only, after the optional sign
  size_t digits = 0;     // first digit (after the sign, and after "0x" when hex)
  size_t exponent = 0;   // position of "e" or "E", or end when there is none
};

NumberScan scan_number(std::string_view t) {
  NumberScan n;
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  n.begin = n.end = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    n.negative = t[i] == '-';
    ++i;
  }
  if (i + 2 < t.size() && t[i] == '0' && t[i + 1] == 'x' && is_hex_digit(t[i + 2])) {
    n.hex = true;
    n.digits = i + 2;
    i += 2;
    while (i < t.size() && is_hex_digit(t[i])) ++i;
    n.end = n.exponent = i;
    return n;
  }
  n.digits = i;
  size_t mantissa_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  bool separator = false;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    separator = true;
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return n;  // no digits: no number, not even a lone "."
  n.end = n.exponent = i;
  n.integer = !separator;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t k = i + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (k < t.size() && is_digit(t[k])) {
      while (k < t.size() && is_digit(t[k])) ++k;
      n.end = k;
      n.integer = false;
    }
  }
  return n;
}

// The value of a decimal number whose digits overflow or underflow a double: infinite when
// its decimal exponent is positive, zero otherwise.
double out_of_range_value(std::string_view t, const NumberScan& n) {
  long long scale = 0;
  size_t i = n.digits;
  bool seen_nonzero = false;
  long long leading_fraction_zeros = 0;
  bool in_fraction = false;
  for (; i < n.exponent; ++i) {
    char c = t[i];
    if (c == '.' || c == ',') {
      in_fraction = true;
    } else if (c != '0' || seen_nonzero) {
      seen_nonzero = true;
      if (!in_fraction) ++scale;
    } else if (in_fraction) {
      ++leading_fraction_zeros;
    }
  }
  if (scale == 0) scale = -leading_fraction_zeros;
  long long exponent = 0;
  for (i = n.exponent + 1; i < n.end; ++i) {
    if (is_digit(t[i]) && exponent < 1000000000) exponent = exponent * 10 + (t[i] - '0');
  }
  if (n.exponent + 1 < n.end && t[n.exponent + 1] == '-') exponent = -exponent;
  return scale + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

double scanned_value(std::string_view t, const NumberScan& n) {
  if (n.end == n.begin) return 0;
  double value = 0;
  if (n.hex) {
    auto r = std::from_chars(t.data() + n.digits, t.data() + n.end, value, std::chars_format::hex);
    if (r.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  } else {
    // std::from_chars knows only "." as the decimal separator.
    char small[128];
    std::string large;
    size_t length = n.end - n.digits;
    char* copy = small;
    if (length > sizeof small) {
      large.resize(length);
      copy = large.data();
    }
    std::memcpy(copy, t.data() + n.digits, length);
    for (size_t k = 0; k < length; ++k) {
      if (copy[k] == ',') copy[k] = '.';
    }
    auto r = std::from_chars(copy, copy + length, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) value = out_of_range_value(t, n);
  }
  return n.negative ? -value : value;
}

// The digits of a decimal integer without its leading zeros; empty for zero.
std::string_view significant_digits(std::string_view t, const NumberScan& n) {
  size_t i = n.digits;
  while (i < n.end && t[i] == '0') ++i;
  return t.substr(i, n.end - i);
}

int compare_integers(std::string_view a, const NumberScan& na, std::string_view b,
                     const NumberScan& nb) {
  std::string_view da = significant_digits(a, na), db = significant_digits(b, nb);
  int sa = da.empty() ? 0 : (na.negative ? -1 : 1);
  int sb = db.empty() ? 0 : (nb.negative ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int magnitude = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1)
                                         : std::memcmp(da.data(), db.data(), da.size());
  magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
  return sa < 0 ? -magnitude : magnitude;
}

bool is_whole(std::string_view t, const NumberScan& n) {
  return n.end > n.begin && n.end == t.size();
}

}  // namespace

double number_value(std::string_view text) { return scanned_value(text, scan_number(text)); }

int compare_values(std::string_view a, std::string_view b) {
  NumberScan na = scan_number(a), nb = scan_number(b);
  if (!is_whole(a, na) || !is_whole(b, nb)) return byte_order_compare(a, b);
  if (na.integer && nb.integer) return compare_integers(a, na, b, nb);
  double x = scanned_value(a, na), y = scanned_value(b, nb);
  return x < y ? -1 : (x > y ? 1 : 0);
}

uint64_t saturated_digits_value(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) {
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view leading_digits(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && is_digit(text[end])) ++end;
  return text.substr(0, end);
}

}  // namespace morvane
