// The key index of one input file: every (key, record number, record start offset) entered
// while the file is read, kept compact (keys in an arena, fixed-size entries) and sorted by
// key bytes, then record number, when it is compared or written out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class KeyIndex {
 public:
  void add(std::string_view key, uint64_t record_number, uint64_t offset);
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear();

 private:
  struct Entry {
    uint64_t key_position;
    uint32_t key_length;
    uint64_t record_number;
    uint64_t offset;
  };
  std::string arena_;
  std::vector<Entry> entries_;
};

}  // namespace morvane
