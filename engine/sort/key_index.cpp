#include "engine/sort/key_index.h"

namespace morvane {

void KeyIndex::add(std::string_view key, uint64_t record_number, uint64_t offset) {
  entries_.push_back(Entry{arena_.size(), static_cast<uint32_t>(key.size()), record_number, offset});
  arena_.append(key);
}

void KeyIndex::clear() {
  arena_.clear();
  entries_.clear();
}

}  // namespace morvane
