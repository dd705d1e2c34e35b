// The key index of one input file: every (key, record number, record start offset) entered
// while the file is read. Entries are fixed-size (32 bytes): keys of up to 16 bytes live in the
// entry alone, and longer keys keep their first 8 bytes there, so that most comparisons never
// touch the arena that holds the longer keys. Sorting orders the entries by key bytes (byte order),
// then by record number; the index remembers how many leading entries are sorted, so a later sort
// only sorts the new entries and merges them in. The sort is a most-significant-byte radix sort
// whose large groups are distributed in place: its working room stays a few megabytes, not the
// size of the index.
//
// Entering the same key twice for the same record keeps one entry; the record's entries so far
// serve for that check.
//
// Distinct keys are counted cheaply: the index knows an exact count for its first entries and
// bounds the rest by their number (distinct_upper_bound). A caller that needs the exact count
// asks for it (count_distinct: sort and count), or, when the count is about to reach its limit,
// has every new key counted as it comes (count_each_key: the keys so far are sorted and searched,
// the new distinct keys go into a hash table).
//
// Threads: an index is used by one thread at a time. A large sort hands disjoint parts of it
// to worker threads (the distribution by the first key byte and the sorts of its groups), each
// with a working room of its own (thread-local, kept between sorts). The one sort that runs
// beside other work is that of file 1's index while file 2 is read (key_store.cpp); whatever
// needs that index next (file 2's first chunk, the count at the end of file 2, the comparison)
// first waits for that thread. Blocks of records read side by side build indexes of their own,
// appended in file order (append_blocks).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/common/host.h"

namespace morvane {

// A growing array of trivially copyable items whose memory grows in place where the system
// allows (large blocks come from the system and are remapped rather than copied), without
// zero-filling.
template <typename T>
class GrowingArray {
 public:
  GrowingArray() = default;
  ~GrowingArray() { free_storage(); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  GrowingArray(GrowingArray&& other) noexcept { swap(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      free_storage();
      swap(other);
    }
    return *this;
  }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T& back() const { return data_[size_ - 1]; }
  void clear() { size_ = 0; }
  void reserve(size_t capacity) {
    if (capacity > capacity_) grow(capacity);
  }
  // Sets the size without writing the items (the caller fills them).
  void resize_for_overwrite(size_t size) {
    reserve(size);
    size_ = size;
  }
  void swap(GrowingArray& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void push_back(const T& item) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = item;
  }
  void append(const T* items, size_t count) {
    if (size_ + count > capacity_) grow(size_ + count);
    std::memcpy(data_ + size_, items, count * sizeof(T));
    size_ += count;
  }

 private:
  // From this size on the storage is a block of the system's (host::allocate_block): the heap
  // would copy a large array on many of its growths, touching new pages each time.
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  static bool is_block(size_t capacity) { return capacity * sizeof(T) >= kBlockBytes; }
  void grow(size_t needed) {
    size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
    if (capacity < needed) capacity = needed;
    void* grown;
    if (!is_block(capacity)) {
      grown = std::realloc(data_, capacity * sizeof(T));
      if (grown == nullptr) throw std::bad_alloc();
    } else if (is_block(capacity_)) {
      grown = host::resize_block(data_, capacity_ * sizeof(T), capacity * sizeof(T));
    } else {
      grown = host::allocate_block(capacity * sizeof(T));
      if (size_ != 0) std::memcpy(grown, data_, size_ * sizeof(T));
      std::free(data_);
    }
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }
  void free_storage() {
    if (is_block(capacity_)) {
      host::free_block(data_, capacity_ * sizeof(T));
    } else {
      std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class KeyIndex {
 public:
  // An entry, 32 bytes. A key of up to 16 bytes is held in `head`, zero-padded; a longer key
  // lives in the arena (its length, then its bytes), and `head` holds its first 8 bytes and its
  // arena position.
  static constexpr size_t kHeadSize = 16;
  static constexpr uint64_t kLongKey = 31;  // length code of a key held in the arena
  struct Entry {
    char head[kHeadSize];
    uint64_t offset;
    uint64_t record_and_length;  // record number << 5 | length code (0 to 16, or kLongKey)
  };

  // Adds an entry; false when the record already has this key (nothing is added).
  bool add(std::string_view key, uint64_t record_number, uint64_t offset);
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // The bytes the entries and the long keys take.
  uint64_t memory_bytes() const { return entries_.size() * sizeof(Entry) + arena_.size(); }
  // Adds the entries of `block`, an index of records read on their own (numbered from 1 there)
  // that follow this index's records, with `record_base` added to their record numbers: the
  // same as adding them one by one. Not while counting each key.
  void append_block(const KeyIndex& block, uint64_t record_base) {
    const KeyIndex* blocks[] = {&block};
    append_blocks(blocks, &record_base, 1, 1);
  }
  // The same for `count` blocks one after the other, copied on up to `threads` threads.
  void append_blocks(const KeyIndex* const* blocks, const uint64_t* record_bases, size_t count,
                     unsigned threads);
  // The sum of the decimal digits of the entries' record numbers, each plus `record_base`
  // (entries in order of entry, so their record numbers never fall).
  uint64_t record_digits(uint64_t record_base) const;
  // Drops every entry and the counts; keeps the memory for reuse.
  void clear();
  // Drops every entry and gives the memory back.
  void release();
  // Drops every entry of both indexes; this one keeps the larger memory of the two (its pages
  // are in use already) and `other` gives its own back.
  void clear_reusing(KeyIndex& other);
  // Gives back the working room that sorting keeps for the next sort.
  static void release_sort_room();

  // Orders the entries by key bytes, then record number, and counts the distinct keys.
  void sort();
  bool sorted() const { return sorted_count_ == entries_.size(); }

  // Entry `i` (in sort order after sort(), else in order of entry). The view stays valid until
  // the index changes.
  std::string_view key(size_t i) const { return key_of(entries_[i]); }
  // After sort(): the first entry whose key is not below `key` in byte order.
  size_t first_not_below(std::string_view key) const;
  // True when entries `i` and `j` have the same key.
  bool same_key(size_t i, size_t j) const { return compare_keys(entries_[i], entries_[j]) == 0; }
  uint64_t record_number(size_t i) const { return record_of(entries_[i]); }
  uint64_t offset(size_t i) const { return entries_[i].offset; }
  // A hint that entry `i` (which may lie past the end) will be read soon.
  void prefetch(size_t i) const {
    __builtin_prefetch(reinterpret_cast<const void*>(
        reinterpret_cast<uintptr_t>(entries_.data()) + i * sizeof(Entry)));
  }

  // At least the number of distinct keys; exact after sort() or count_distinct(), and while
  // counting each key.
  uint64_t distinct_upper_bound() const {
    return counting_each_key_ ? distinct_count_ : distinct_count_ + entries_.size() - counted_;
  }
  // The exact number of distinct keys (sorts the index).
  uint64_t count_distinct() {
    sort();
    return distinct_count_;
  }
  // From now on every entry is counted as it is added (until the next sort or clear).
  void count_each_key();
  bool counting_each_key() const { return counting_each_key_; }

 private:
  static uint64_t record_of(const Entry& e) { return e.record_and_length >> 5; }
  static uint64_t length_code(const Entry& e) { return e.record_and_length & 31; }
  std::string_view key_of(const Entry& e) const {
    uint64_t code = length_code(e);
    if (code != kLongKey) return std::string_view(e.head, code);
    uint64_t position, length;
    std::memcpy(&position, e.head + 8, 8);
    std::memcpy(&length, arena_.data() + position, 8);
    return std::string_view(arena_.data() + position + 8, length);
  }
  static uint64_t load_big_endian(const char* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
  }
  // Byte order of the keys of two entries: negative, zero or positive. The first 8 bytes
  // decide unless they are equal (a key shorter than that is padded with zero bytes, which tie
  // with real zero bytes; the shorter key is then a prefix of the other). Two short keys go on
  // with their next 8 bytes and then their lengths, other keys with the bytes behind the first
  // 8.
  int compare_keys(const Entry& a, const Entry& b) const {
    uint64_t a0 = load_big_endian(a.head), b0 = load_big_endian(b.head);
    if (a0 != b0) return a0 < b0 ? -1 : 1;
    uint64_t ca = length_code(a), cb = length_code(b);
    if (ca != kLongKey && cb != kLongKey) {
      uint64_t a1 = load_big_endian(a.head + 8), b1 = load_big_endian(b.head + 8);
      if (a1 != b1) return a1 < b1 ? -1 : 1;
      return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
    return compare_long_keys(a, b);
  }
  int compare_long_keys(const Entry& a, const Entry& b) const;
  bool less(const Entry& a, const Entry& b) const {
    int c = compare_keys(a, b);
    if (c != 0) return c < 0;
    return a.record_and_length < b.record_and_length;
  }
  // Sorts the `n` entries at `data`, whose keys agree in their first `depth` bytes, with the
  // room at `other`; the result ends in `other` when `into_other`, else in `data`. Returns the
  // number of distinct keys.
  // `known_count`, when given, holds the counts of the groups at `depth` (as group_of).
  uint64_t radix_sort(Entry* data, Entry* other, size_t n, size_t depth, bool into_other,
                      const uint32_t* known_count = nullptr);
  // Sorts the `n` entries at `data` (keys agreeing in their first `depth` bytes) where they
  // are, with working room only for groups of moderate size. Returns the number of distinct
  // keys.
  // Puts every entry of data[0, n) into its group by the key byte at `depth`, on `threads`
  // threads; count[g] entries of group g, which go to [start[g], start[g] + count[g]).
  void distribute_side_by_side(Entry* data, size_t n, size_t depth, const size_t* count,
                               const size_t* start, size_t low, size_t high, unsigned threads) const;
  // `threads` may sort the groups of the first distribution side by side. A group of up to
  // `room_up_to` entries is sorted with the working room (whose size that bounds).
  uint64_t sort_in_place(Entry* data, size_t n, size_t depth, const uint32_t* known_count,
                         unsigned threads = 1, size_t room_up_to = kSortedWithRoomUpTo);
  // A group larger than this is distributed in place, so that the working room of the sorts
  // stays small (and in the cache) instead of as large as the index; groups sorted side by side
  // have a smaller bound, as every thread has a room of its own.
  static constexpr size_t kSortedWithRoomUpTo = size_t{1} << 18;
  static constexpr size_t kSortedWithRoomBesideUpTo = size_t{1} << 16;
  // 0 when the key ends before byte `depth`, else 1 + that byte.
  uint64_t group_of(const Entry& e, size_t depth) const;
  // Inserts entry `index` into the table of new distinct keys; true when its key was new.
  bool insert_distinct(uint32_t index);
  // True when the key of entry `index` is among the sorted entries [0, searched_end_).
  bool in_sorted_part(size_t index) const;
  void grow_distinct_table();

  GrowingArray<char> arena_;
  GrowingArray<Entry> entries_;
  size_t sorted_count_ = 0;  // entries_[0, sorted_count_) are in order
  // The first key bytes (as group_of at depth 0) of entries_[first_byte_counted_from_, end).
  uint32_t first_byte_count_[257] = {};
  size_t first_byte_counted_from_ = 0;

  // True when the current record (`record_number`) already has `key`. The record's keys are
  // the last entries (from record_first_entry_ on); a sort while the record is entered copies
  // them aside first, a clear forgets them. A record with many keys (a split into thousands of
  // parts) gets a hash set, so the check stays linear in the number of keys.
  bool record_has_key(std::string_view key, uint64_t record_number);
  void keep_record_keys();
  static constexpr size_t kKeysComparedOneByOne = 8;
  bool record_open_ = false;
  uint64_t record_of_keys_ = 0;
  size_t record_first_entry_ = 0;
  std::string record_keys_;  // copied aside, one after the other
  std::vector<size_t> record_key_ends_;
  std::unordered_set<std::string> record_key_set_;

  // distinct_count_ is exact for entries_[0, counted_), or for all of them while counting each
  // key: a key is new when it is neither among the entries sorted when the counting began
  // (entries_[0, searched_end_)) nor in the table of the new distinct keys (open addressing:
  // slot = hash << 32 | (entry index + 1); 0 empty).
  uint64_t distinct_count_ = 0;
  size_t counted_ = 0;
  bool counting_each_key_ = false;
  size_t searched_end_ = 0;
  uint64_t new_distinct_ = 0;  // keys in the table
  std::vector<uint64_t> distinct_table_;
};

}  // namespace morvane
