// The key index of one input file: every (key, record number, record start offset) entered
// while the file is read. Keys live in one arena and entries are fixed-size, each carrying the
// first eight key bytes so that most comparisons never touch the arena. Sorting orders the
// entries by key bytes (byte order), then by record number.
//
// Entering the same key twice for the same record keeps one entry; since a record's keys are
// entered one after the other, only the entries of the last record are searched.
//
// Counting distinct keys exactly costs a hash table, so the index counts them only once asked
// to (start_distinct_count), which the key store does when the count could reach its limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class KeyIndex {
 public:
  // Adds an entry; false when the record already has this key (nothing is added).
  bool add(std::string_view key, uint64_t record_number, uint64_t offset);
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // Drops every entry and the distinct count; keeps the memory for reuse.
  void clear();

  // Orders the entries by key bytes, then record number (a no-op when already sorted).
  void sort();
  bool sorted() const { return sorted_; }

  // Entry `i` (in sort order after sort(), else in order of entry).
  std::string_view key(size_t i) const {
    const Entry& e = entries_[i];
    return std::string_view(arena_.data() + e.key_position, e.key_length);
  }
  uint64_t record_number(size_t i) const { return entries_[i].record_number; }
  uint64_t offset(size_t i) const { return entries_[i].offset; }

  // Starts counting distinct keys (counts those already present). From then on add() keeps
  // distinct_count() exact.
  void start_distinct_count();
  bool counting_distinct() const { return counting_distinct_; }
  // Number of distinct keys: exact while counting, or after sort() (counted then), else 0.
  uint64_t distinct_count() const { return distinct_count_; }

  // Bytes held (arena, entries, distinct table), for tests and benchmarks.
  size_t memory_bytes() const;

 private:
  struct Entry {
    uint64_t prefix;  // the first eight key bytes, big-endian, zero-padded
    uint64_t key_position;
    uint64_t record_number;
    uint64_t offset;
    uint32_t key_length;
  };
  static uint64_t make_prefix(std::string_view key);
  static bool less(const Entry& a, const Entry& b, const char* arena);
  uint32_t hash_of(std::string_view key) const;
  // Inserts entry `index` into the distinct table; true when its key was new.
  bool insert_distinct(uint32_t index);
  void grow_distinct_table();

  std::string arena_;
  std::vector<Entry> entries_;
  bool sorted_ = true;

  // Open addressing: slot = (hash << 32) | (entry index + 1); 0 is empty.
  std::vector<uint64_t> distinct_table_;
  bool counting_distinct_ = false;
  uint64_t distinct_count_ = 0;
};

}  // namespace morvane
