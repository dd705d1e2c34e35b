#include "engine/sort/key_index.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace morvane {

uint64_t KeyIndex::make_prefix(std::string_view key) {
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
  uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = (prefix << 8) | b;
  return prefix;
}

// Byte order of the keys, then record number. Equal prefixes leave the decision to the bytes
// behind the first eight (a key shorter than eight bytes is padded with zero bytes, which
// ties with real zero bytes, so the lengths decide then).
bool KeyIndex::less(const Entry& a, const Entry& b, const char* arena) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  if (a.key_length > 8 && b.key_length > 8) {
    size_t n = std::min(a.key_length, b.key_length) - 8;
    int c = std::memcmp(arena + a.key_position + 8, arena + b.key_position + 8, n);
    if (c != 0) return c < 0;
  }
  if (a.key_length != b.key_length) return a.key_length < b.key_length;
  return a.record_number < b.record_number;
}

bool KeyIndex::add(std::string_view key, uint64_t record_number, uint64_t offset) {
  // The same key for the same record: only the last record's entries can hold it.
  for (size_t i = entries_.size(); i > 0 && entries_[i - 1].record_number == record_number; --i) {
    if (this->key(i - 1) == key) return false;
  }
  Entry e{make_prefix(key), arena_.size(), record_number, offset,
          static_cast<uint32_t>(key.size())};
  if (sorted_ && !entries_.empty() && !less(entries_.back(), e, arena_.data())) sorted_ = false;
  arena_.append(key);
  entries_.push_back(e);
  if (counting_distinct_ && insert_distinct(static_cast<uint32_t>(entries_.size() - 1))) {
    ++distinct_count_;
  }
  return true;
}

void KeyIndex::clear() {
  arena_.clear();
  entries_.clear();
  sorted_ = true;
  distinct_table_.clear();
  counting_distinct_ = false;
  distinct_count_ = 0;
}

void KeyIndex::sort() {
  if (!sorted_) {
    const char* arena = arena_.data();
    std::sort(entries_.begin(), entries_.end(),
              [arena](const Entry& a, const Entry& b) { return less(a, b, arena); });
    sorted_ = true;
    // Sorting moved the entries the distinct table points to.
    if (counting_distinct_) {
      distinct_table_.clear();
      counting_distinct_ = false;
      start_distinct_count();
      return;
    }
  }
  if (!counting_distinct_) {
    uint64_t count = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == 0 || key(i) != key(i - 1)) ++count;
    }
    distinct_count_ = count;
  }
}

uint32_t KeyIndex::hash_of(std::string_view key) const {
  uint64_t h = std::hash<std::string_view>()(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool KeyIndex::insert_distinct(uint32_t index) {
  if ((distinct_count_ + 1) * 2 > distinct_table_.size()) grow_distinct_table();
  std::string_view k = key(index);
  uint64_t hash = hash_of(k);
  size_t mask = distinct_table_.size() - 1;
  for (size_t slot = (hash * 0x9E3779B97F4A7C15ull) >> 20 & mask;; slot = (slot + 1) & mask) {
    uint64_t v = distinct_table_[slot];
    if (v == 0) {
      distinct_table_[slot] = hash << 32 | (static_cast<uint64_t>(index) + 1);
      return true;
    }
    if ((v >> 32) == hash && key(static_cast<uint32_t>(v) - 1) == k) return false;
  }
}

void KeyIndex::grow_distinct_table() {
  std::vector<uint64_t> old;
  old.swap(distinct_table_);
  distinct_table_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  size_t mask = distinct_table_.size() - 1;
  for (uint64_t v : old) {
    if (v == 0) continue;
    uint64_t hash = v >> 32;
    size_t slot = (hash * 0x9E3779B97F4A7C15ull) >> 20 & mask;
    while (distinct_table_[slot] != 0) slot = (slot + 1) & mask;
    distinct_table_[slot] = v;
  }
}

void KeyIndex::start_distinct_count() {
  if (counting_distinct_) return;
  counting_distinct_ = true;
  distinct_count_ = 0;
  distinct_table_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (insert_distinct(static_cast<uint32_t>(i))) ++distinct_count_;
  }
}

size_t KeyIndex::memory_bytes() const {
  return arena_.capacity() + entries_.capacity() * sizeof(Entry) +
         distinct_table_.capacity() * sizeof(uint64_t);
}

}  // namespace morvane
