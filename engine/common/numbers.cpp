#include "engine/common/numbers.h"

#include <cstdio>
#include <cstdlib>

#include "engine/common/text_order.h"

namespace morvane {

// TODO(numbers): hexadecimal, "," as decimal separator, exact prefix rules.
double number_value(std::string_view text) {
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

bool is_whole_number(std::string_view text) {
  std::string copy(text);
  char* end = nullptr;
  std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size();
}

int compare_values(std::string_view a, std::string_view b) {
  if (is_whole_number(a) && is_whole_number(b)) {
    double x = number_value(a), y = number_value(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return byte_order_compare(a, b);
}

std::string number_to_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.f", value);
  return buffer;
}

}  // namespace morvane
