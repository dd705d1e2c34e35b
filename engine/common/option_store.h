// The option store: canonical option key ("--" and the long name) to the value text as typed
// ("0" or "1" for switches). Filled and validated once by the option parser; every phase reads
// options only from here, by exact key. Traversal is in natural order of the keys.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/common/text_order.h"

namespace morvane {

class OptionStore {
 public:
  using Map = std::map<std::string, std::string, NaturalLess>;

  bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
  // The value, or the empty text when the option is absent.
  const std::string& get(std::string_view key) const {
    static const std::string kEmpty;
    auto it = values_.find(key);
    return it == values_.end() ? kEmpty : it->second;
  }
  // True when the option is present and holds exactly `value`.
  bool is(std::string_view key, std::string_view value) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second == value;
  }
  void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  void erase(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }
  const Map& entries() const { return values_; }
  void clear() { values_.clear(); }

 private:
  Map values_;
};

}  // namespace morvane
