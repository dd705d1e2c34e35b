#include "engine/common/text_order.h"

#include <cstring>

namespace morvane {

int byte_order_compare(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// TODO(orders): runs of digits by value.
int natural_compare(std::string_view a, std::string_view b) { return byte_order_compare(a, b); }

}  // namespace morvane
