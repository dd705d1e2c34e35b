// The Engine's two text orders. Byte order orders keys and decides every comparison of two
// texts; natural order (runs of digits compared by value) is the order in which tables are
// traversed unless byte order is named.
#pragma once

#include <string_view>

namespace morvane {

// Negative, zero or positive as `a` sorts before, equal to or after `b`.
int byte_order_compare(std::string_view a, std::string_view b);
int natural_compare(std::string_view a, std::string_view b);

struct ByteOrderLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return byte_order_compare(a, b) < 0;
  }
};

struct NaturalLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return natural_compare(a, b) < 0;
  }
};

}  // namespace morvane
