// Numbers in texts: leading blanks and tabs are skipped, then an optional sign, then "0x" and
// hexadecimal digits, or decimal digits with at most one decimal separator ("." or ",") and an
// optional exponent; the longest such prefix is the value, 0 when there is none.
#pragma once

#include <cstdint>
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

}  // namespace morvane
