#include "engine/sort/key_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "engine/common/errors.h"
#include "engine/common/parallel.h"
#include "engine/common/text_order.h"

namespace morvane {
namespace {

inline uint64_t hash_of(std::string_view key) {
  uint64_t h = std::hash<std::string_view>()(key);
  return (h ^ (h >> 32)) & 0xFFFFFFFFu;
}

inline size_t first_slot(uint64_t hash, size_t mask) {
  return (hash * 0x9E3779B97F4A7C15ull) >> 20 & mask;
}

}  // namespace

int KeyIndex::compare_long_keys(const Entry& a, const Entry& b) const {
  std::string_view ka = key_of(a), kb = key_of(b);
  ka.remove_prefix(std::min<size_t>(8, ka.size()));
  kb.remove_prefix(std::min<size_t>(8, kb.size()));
  size_t n = std::min(ka.size(), kb.size());
  int c = n == 0 ? 0 : std::memcmp(ka.data(), kb.data(), n);
  if (c != 0) return c;
  return ka.size() < kb.size() ? -1 : (ka.size() > kb.size() ? 1 : 0);
}

bool KeyIndex::record_has_key(std::string_view key, uint64_t record_number) {
  if (!record_open_ || record_number != record_of_keys_) {
    record_open_ = true;
    record_of_keys_ = record_number;
    record_first_entry_ = entries_.size();
    if (!record_key_ends_.empty()) {
      record_keys_.clear();
      record_key_ends_.clear();
    }
    if (!record_key_set_.empty()) record_key_set_.clear();
    return false;
  }
  if (!record_key_set_.empty()) return !record_key_set_.emplace(key).second;
  size_t begin = 0;
  for (size_t end : record_key_ends_) {
    if (std::string_view(record_keys_).substr(begin, end - begin) == key) return true;
    begin = end;
  }
  for (size_t i = record_first_entry_; i < entries_.size(); ++i) {
    if (key_of(entries_[i]) == key) return true;
  }
  if (record_key_ends_.size() + entries_.size() - record_first_entry_ >= kKeysComparedOneByOne) {
    begin = 0;
    for (size_t end : record_key_ends_) {
      record_key_set_.emplace(std::string_view(record_keys_).substr(begin, end - begin));
      begin = end;
    }
    for (size_t i = record_first_entry_; i < entries_.size(); ++i) {
      record_key_set_.emplace(key_of(entries_[i]));
    }
    record_key_set_.emplace(key);
  }
  return false;
}

void KeyIndex::keep_record_keys() {
  if (record_open_ && record_key_set_.empty()) {
    for (size_t i = record_first_entry_; i < entries_.size(); ++i) {
      record_keys_.append(key_of(entries_[i]));
      record_key_ends_.push_back(record_keys_.size());
    }
  }
  record_first_entry_ = entries_.size();
}

bool KeyIndex::add(std::string_view key, uint64_t record_number, uint64_t offset) {
  if (record_has_key(key, record_number)) return false;

  if (record_number >= (uint64_t{1} << 59)) {
    throw HostFailure("more records than the key index can hold");
  }
  Entry e;
  std::memset(e.head, 0, kHeadSize);
  uint64_t code = key.size();
  if (key.size() <= kHeadSize) {
    std::memcpy(e.head, key.data(), key.size());
  } else {
    code = kLongKey;
    std::memcpy(e.head, key.data(), 8);
    uint64_t position = arena_.size(), length = key.size();
    std::memcpy(e.head + 8, &position, 8);
    arena_.append(reinterpret_cast<const char*>(&length), 8);
    arena_.append(key.data(), key.size());
  }
  e.offset = offset;
  e.record_and_length = record_number << 5 | code;
  ++first_byte_count_[key.empty() ? 0 : 1 + static_cast<unsigned char>(key[0])];
  if (sorted_count_ == entries_.size() && (entries_.empty() || less(entries_.back(), e))) {
    ++sorted_count_;
  }
  entries_.push_back(e);
  if (counting_each_key_ && insert_distinct(static_cast<uint32_t>(entries_.size() - 1))) {
    ++distinct_count_;
  }
  return true;
}

void KeyIndex::append_blocks(const KeyIndex* const* blocks, const uint64_t* record_bases,
                             size_t count, unsigned threads) {
  // Where each block's entries and long keys go.
  std::vector<size_t> entry_at(count + 1), arena_at(count + 1);
  entry_at[0] = entries_.size();
  arena_at[0] = arena_.size();
  for (size_t b = 0; b < count; ++b) {
    const KeyIndex& block = *blocks[b];
    if (!block.empty() && record_bases[b] + record_of(block.entries_.back()) >= (uint64_t{1} << 59)) {
      throw HostFailure("more records than the key index can hold");
    }
    entry_at[b + 1] = entry_at[b] + block.entries_.size();
    arena_at[b + 1] = arena_at[b] + block.arena_.size();
  }
  entries_.resize_for_overwrite(entry_at[count]);
  arena_.resize_for_overwrite(arena_at[count]);
  // Each block fills its own part (the fresh pages are touched side by side).
  parallel_for(
      count,
      [&](size_t b) {
        const KeyIndex& block = *blocks[b];
        if (!block.arena_.empty()) {
          std::memcpy(arena_.begin() + arena_at[b], block.arena_.data(), block.arena_.size());
        }
        const uint64_t record_shift = record_bases[b] << 5;
        const uint64_t arena_shift = arena_at[b];
        Entry* out = entries_.begin() + entry_at[b];
        for (const Entry& e : block.entries_) {
          *out = e;
          out->record_and_length += record_shift;
          if (length_code(e) == kLongKey) {
            uint64_t position;
            std::memcpy(&position, e.head + 8, 8);
            position += arena_shift;
            std::memcpy(out->head + 8, &position, 8);
          }
          ++out;
        }
      },
      threads);
  for (size_t b = 0; b < count; ++b) {
    const KeyIndex& block = *blocks[b];
    if (block.empty()) continue;
    // As add() counts: the sorted start grows while every entry comes after the one before.
    size_t first = entry_at[b];
    if (sorted_count_ == first && (first == 0 || less(entries_[first - 1], entries_[first]))) {
      sorted_count_ = first + block.sorted_count_;
    }
    for (size_t g = 0; g < 257; ++g) first_byte_count_[g] += block.first_byte_count_[g];
  }
  record_open_ = false;  // the blocks' last records are whole
}

uint64_t KeyIndex::record_digits(uint64_t record_base) const {
  // Every entry has at least one digit, and one more for each power of ten its number reaches.
  uint64_t digits = entries_.size();
  uint64_t power = 10;
  for (int k = 1; k < 20; ++k, power *= 10) {
    if (record_base >= power) {
      digits += entries_.size();
    } else {
      const Entry* first = std::partition_point(
          entries_.data(), entries_.data() + entries_.size(),
          [&](const Entry& e) { return record_of(e) < power - record_base; });
      size_t reaching = static_cast<size_t>(entries_.data() + entries_.size() - first);
      if (reaching == 0) break;
      digits += reaching;
    }
    if (power > UINT64_MAX / 10) break;
  }
  return digits;
}

void KeyIndex::clear() {
  arena_.clear();
  entries_.clear();
  sorted_count_ = 0;
  std::fill(std::begin(first_byte_count_), std::end(first_byte_count_), 0);
  first_byte_counted_from_ = 0;
  // A record entered further after this starts its keys anew.
  record_open_ = false;
  record_keys_.clear();
  record_key_ends_.clear();
  record_key_set_.clear();
  distinct_count_ = 0;
  counted_ = 0;
  counting_each_key_ = false;
  distinct_table_.clear();
}

size_t KeyIndex::first_not_below(std::string_view key) const {
  size_t low = 0, high = size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (byte_order_compare(this->key(middle), key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void KeyIndex::release() {
  clear();
  arena_ = GrowingArray<char>();
  entries_ = GrowingArray<Entry>();
  distinct_table_ = std::vector<uint64_t>();
}

void KeyIndex::clear_reusing(KeyIndex& other) {
  clear();
  other.clear();
  if (other.entries_.capacity() > entries_.capacity()) entries_.swap(other.entries_);
  if (other.arena_.capacity() > arena_.capacity()) arena_.swap(other.arena_);
  other.release();
}

// Most significant byte first: the entries are distributed by their key byte at `depth` (a key
// that ends there comes first) from `data` into `other`, then each group is sorted by the next
// byte from `other` back into `data`, and so on; small groups go to a comparison sort, and a
// group of equal keys is ordered by record number. The result ends in `other` when
// `into_other`, else in `data`.
uint64_t KeyIndex::group_of(const Entry& e, size_t depth) const {
  uint64_t code = length_code(e);
  if (code != kLongKey) return depth < code ? 1 + static_cast<unsigned char>(e.head[depth]) : 0;
  if (depth < 8) return 1 + static_cast<unsigned char>(e.head[depth]);
  std::string_view key = key_of(e);
  return depth < key.size() ? 1 + static_cast<unsigned char>(key[depth]) : 0;
}

uint64_t KeyIndex::radix_sort(Entry* data, Entry* other, size_t n, size_t depth, bool into_other,
                              const uint32_t* known_count) {
  constexpr size_t kSmall = 32;
  // A group this large counts the bytes behind the one it is distributed by while it
  // distributes, so that its groups need no counting pass of their own.
  constexpr size_t kCountAheadFrom = size_t{1} << 16;
  auto put_back = [&]() {
    if (into_other) std::memcpy(static_cast<void*>(other), data, n * sizeof(Entry));
  };
  size_t count[257];
  size_t low, high;  // the groups in use lie between these
  for (;;) {
    if (n <= kSmall) {
      std::sort(data, data + n, [this](const Entry& a, const Entry& b) { return less(a, b); });
      uint64_t distinct = n == 0 ? 0 : 1;
      for (size_t i = 1; i < n; ++i) distinct += compare_keys(data[i - 1], data[i]) != 0;
      put_back();
      return distinct;
    }
    low = 256, high = 0;
    if (known_count != nullptr) {
      for (size_t g = 0; g < 257; ++g) {
        count[g] = known_count[g];
        if (count[g] != 0) {
          low = std::min(low, g);
          high = g;
        }
      }
      known_count = nullptr;
    } else {
      std::fill(count, count + 257, 0);
      for (size_t i = 0; i < n; ++i) {
        size_t g = group_of(data[i], depth);
        ++count[g];
        low = std::min(low, g);
        high = std::max(high, g);
      }
    }
    if (high == 0) {
      // Equal keys: by record number. The distribution keeps the order of entry, which is
      // the order of record numbers, so this is rarely more than a check.
      auto by_record = [](const Entry& a, const Entry& b) {
        return a.record_and_length < b.record_and_length;
      };
      if (!std::is_sorted(data, data + n, by_record)) std::sort(data, data + n, by_record);
      put_back();
      return 1;
    }
    if (low != high) break;
    // One byte value for all: go on behind the bytes that all keys share.
    std::string_view first = key_of(data[0]);
    size_t shared = first.size();
    for (size_t i = 1; i < n && shared > depth + 1; ++i) {
      std::string_view key = key_of(data[i]);
      size_t limit = std::min(shared, key.size());
      size_t j = depth + 1;
      while (j < limit && key[j] == first[j]) ++j;
      shared = j;
    }
    depth = std::max(depth + 1, std::min(shared, first.size()));
  }
  size_t next[257];
  size_t position = 0;
  for (size_t g = low; g <= high; ++g) {
    next[g] = position;
    position += count[g];
  }
  std::vector<uint32_t> count_ahead;  // per group, the counts of its next byte
  if (n >= kCountAheadFrom && n <= UINT32_MAX) {
    count_ahead.assign((high - low + 1) * 257, 0);
    for (size_t i = 0; i < n; ++i) {
      size_t g = group_of(data[i], depth);
      if (g != 0) ++count_ahead[(g - low) * 257 + group_of(data[i], depth + 1)];
      other[next[g]++] = data[i];
    }
  } else {
    for (size_t i = 0; i < n; ++i) other[next[group_of(data[i], depth)]++] = data[i];
  }
  // The groups now lie in `other`; each is sorted from there (keys that ended at `depth` are
  // equal, the others go on with the next byte). Keys of different groups differ.
  uint64_t distinct = 0;
  position = 0;
  for (size_t g = low; g <= high; ++g) {
    size_t size = count[g];
    if (size == 0) continue;
    const uint32_t* known =
        g != 0 && !count_ahead.empty() ? &count_ahead[(g - low) * 257] : nullptr;
    distinct += radix_sort(other + position, data + position, size, g == 0 ? depth : depth + 1,
                           !into_other, known);
    position += size;
  }
  return distinct;
}

namespace {
// Working room of the sorts of one thread, shared by the indexes and kept between sorts.
GrowingArray<KeyIndex::Entry>& sort_scratch() {
  thread_local GrowingArray<KeyIndex::Entry> scratch;
  return scratch;
}
}  // namespace

void KeyIndex::release_sort_room() { sort_scratch() = GrowingArray<Entry>(); }

// Groups are sorted side by side from this many entries on (below, starting threads costs more
// than it saves).
constexpr size_t kSortedSideBySideFrom = size_t{1} << 17;


// Each thread takes a share of the places of every group not yet filled (a stripe of each) and
// swaps the entries it finds there into its own stripes of their groups; an entry whose group
// has no room left in the thread's stripe stays where it is. Then each group's part is split
// into the entries that belong there, moved to its front, and the others; what is left goes
// round again, and the last few entries are put in place by one thread.
void KeyIndex::distribute_side_by_side(Entry* data, size_t n, size_t depth, const size_t* count,
                                       const size_t* start, size_t low, size_t high,
                                       unsigned threads) const {
  // head[g]: the places of group g before it hold entries of group g; the entries still out of
  // place fill the places from the heads to the ends of the groups.
  size_t head[257], end[257];
  for (size_t g = low; g <= high; ++g) {
    head[g] = start[g];
    end[g] = start[g] + count[g];
  }
  const size_t groups = high - low + 1;
  std::vector<size_t> stripe_head(threads * groups), stripe_end(threads * groups);
  for (int round = 0; round < 4; ++round) {
    size_t left = 0;
    for (size_t g = low; g <= high; ++g) left += end[g] - head[g];
    if (left < n / 64 || left < (size_t{1} << 16)) break;
    for (size_t t = 0; t < threads; ++t) {
      for (size_t g = low; g <= high; ++g) {
        size_t size = end[g] - head[g];
        stripe_head[t * groups + (g - low)] = head[g] + size * t / threads;
        stripe_end[t * groups + (g - low)] = head[g] + size * (t + 1) / threads;
      }
    }
    parallel_for(
        threads,
        [&](size_t t) {
          size_t* heads = &stripe_head[t * groups];
          const size_t* ends = &stripe_end[t * groups];
          for (size_t g = 0; g < groups; ++g) {
            while (heads[g] < ends[g]) {
              Entry carried = data[heads[g]];
              size_t h = group_of(carried, depth) - low;
              while (h != g && heads[h] < ends[h]) {
                std::swap(carried, data[heads[h]]);
                ++heads[h];
                h = group_of(carried, depth) - low;
              }
              data[heads[g]++] = carried;
            }
          }
        },
        threads);
    parallel_for(
        groups,
        [&](size_t i) {
          size_t g = low + i;
          Entry* placed_end = std::partition(data + head[g], data + end[g], [&](const Entry& e) {
            return group_of(e, depth) == g;
          });
          head[g] = static_cast<size_t>(placed_end - data);
        },
        threads);
  }
  for (size_t g = low; g <= high; ++g) {
    while (head[g] < end[g]) {
      Entry carried = data[head[g]];
      size_t h = group_of(carried, depth);
      while (h != g) {
        std::swap(carried, data[head[h]]);
        ++head[h];
        h = group_of(carried, depth);
      }
      data[head[g]++] = carried;
    }
  }
}

// American flag sort by the key byte at `depth`: the entries are counted into groups, and each
// entry is swapped into its group's next free place until every group holds its own; then each
// group goes on with the next byte, in place while it is large, else with the working room.
uint64_t KeyIndex::sort_in_place(Entry* data, size_t n, size_t depth, const uint32_t* known_count,
                                 unsigned threads, size_t room_up_to) {
  if (n <= room_up_to) {
    GrowingArray<Entry>& scratch = sort_scratch();
    scratch.reserve(n);
    return radix_sort(data, scratch.begin(), n, depth, false, known_count);
  }
  size_t count[257];
  size_t low = 256, high = 0;
  for (;;) {
    if (known_count != nullptr) {
      for (size_t g = 0; g < 257; ++g) count[g] = known_count[g];
      known_count = nullptr;
    } else if (threads > 1 && n >= kSortedSideBySideFrom) {
      // Each thread counts a part.
      const size_t parts = threads;
      std::vector<size_t> part_count(parts * 257, 0);
      parallel_for(
          parts,
          [&](size_t p) {
            size_t* counted = &part_count[p * 257];
            for (size_t i = n * p / parts, end = n * (p + 1) / parts; i < end; ++i) {
              ++counted[group_of(data[i], depth)];
            }
          },
          threads);
      std::fill(count, count + 257, 0);
      for (size_t p = 0; p < parts; ++p) {
        for (size_t g = 0; g < 257; ++g) count[g] += part_count[p * 257 + g];
      }
    } else {
      std::fill(count, count + 257, 0);
      for (size_t i = 0; i < n; ++i) ++count[group_of(data[i], depth)];
    }
    low = 256, high = 0;
    for (size_t g = 0; g < 257; ++g) {
      if (count[g] != 0) {
        low = std::min(low, g);
        high = g;
      }
    }
    if (high == 0 || low != high) break;
    ++depth;  // one byte value for all
  }
  if (high == 0) {
    // Equal keys: by record number (usually in that order already).
    auto by_record = [](const Entry& a, const Entry& b) {
      return a.record_and_length < b.record_and_length;
    };
    if (!std::is_sorted(data, data + n, by_record)) std::sort(data, data + n, by_record);
    return 1;
  }
  size_t start[257], next[257];
  size_t position = 0;
  for (size_t g = low; g <= high; ++g) {
    start[g] = next[g] = position;
    position += count[g];
  }
  if (threads > 1 && n >= kSortedSideBySideFrom) {
    distribute_side_by_side(data, n, depth, count, start, low, high, threads);
  } else {
    for (size_t g = low; g <= high; ++g) {
      const size_t end = start[g] + count[g];
      while (next[g] < end) {
        Entry carried = data[next[g]];
        size_t h = group_of(carried, depth);
        while (h != g) {
          std::swap(carried, data[next[h]]);
          ++next[h];
          h = group_of(carried, depth);
        }
        data[next[g]++] = carried;
      }
    }
  }
  // The groups hold different keys and do not overlap, so they may be sorted in any order
  // and side by side: the result is the same. Each thread has its own working room.
  std::vector<size_t> groups;
  for (size_t g = low; g <= high; ++g) {
    if (count[g] != 0) groups.push_back(g);
  }
  std::vector<uint64_t> distinct_of(257, 0);
  const bool side_by_side = threads > 1 && n >= kSortedSideBySideFrom && groups.size() > 1;
  const size_t group_room_up_to =
      side_by_side ? std::min(room_up_to, kSortedWithRoomBesideUpTo) : room_up_to;
  auto sort_group = [&](size_t i) {
    size_t g = groups[i];
    distinct_of[g] = sort_in_place(data + start[g], count[g], g == 0 ? depth : depth + 1, nullptr,
                                   1, group_room_up_to);
  };
  if (side_by_side) {
    // The largest groups first, so that no thread is left with a large one at the end.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](size_t a, size_t b) { return count[a] > count[b]; });
    parallel_for(groups.size(), sort_group, threads);
  } else {
    for (size_t i = 0; i < groups.size(); ++i) sort_group(i);
  }
  uint64_t distinct = 0;
  for (uint64_t d : distinct_of) distinct += d;
  return distinct;
}

void KeyIndex::sort() {
  size_t n = entries_.size();
  if (sorted_count_ == n && counted_ == n && !counting_each_key_) return;
  uint64_t distinct = 0;
  if (sorted_count_ < n) {
    keep_record_keys();  // the entries move
    // A short sorted start (entries that merely happened to come in order) is not worth a
    // merge pass over everything: it is sorted with the rest.
    if (sorted_count_ < n / 8) sorted_count_ = 0;
    Entry* sorted_end = entries_.begin() + sorted_count_;
    size_t added = n - sorted_count_;
    const uint32_t* known = sorted_count_ == first_byte_counted_from_ && added <= UINT32_MAX
                                ? first_byte_count_
                                : nullptr;
    uint64_t distinct_added = sort_in_place(sorted_end, added, 0, known, worker_threads());
    std::fill(std::begin(first_byte_count_), std::end(first_byte_count_), 0);
    first_byte_counted_from_ = n;
    if (sorted_count_ == 0) {
      distinct = distinct_added;
    } else {
      // The new entries move aside and both runs are merged from the back, so that only the
      // new entries need room of their own.
      GrowingArray<Entry>& scratch = sort_scratch();
      scratch.resize_for_overwrite(added);
      std::memcpy(static_cast<void*>(scratch.begin()), sorted_end, added * sizeof(Entry));
      Entry* a = sorted_end;           // behind the old entries still to place
      const Entry* b = scratch.end();  // behind the new ones
      Entry* out = entries_.end();
      while (b != scratch.begin()) {
        // On equal keys the old entry goes first, so it is placed last here.
        if (a != entries_.begin() && less(b[-1], a[-1])) {
          *--out = *--a;
        } else {
          *--out = *--b;
        }
      }
      for (size_t i = 0; i < n; ++i) distinct += i == 0 || !same_key(i, i - 1);
    }
    sorted_count_ = n;
  } else {
    for (size_t i = 0; i < n; ++i) distinct += i == 0 || !same_key(i, i - 1);
  }
  distinct_count_ = distinct;
  counted_ = n;
  // The table pointed to entries that moved; it is not needed any more.
  counting_each_key_ = false;
  distinct_table_.clear();
  distinct_table_.shrink_to_fit();
}

void KeyIndex::count_each_key() {
  if (counting_each_key_) return;
  sort();
  // The keys so far are sorted and looked up there; only the new distinct keys go into the
  // table, so that it stays small (the count is near its limit when this is asked for).
  searched_end_ = entries_.size();
  distinct_table_.assign(1024, 0);
  new_distinct_ = 0;
  counting_each_key_ = true;
}

bool KeyIndex::in_sorted_part(size_t index) const {
  const Entry& wanted = entries_[index];
  size_t low = 0, high = searched_end_;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    int c = compare_keys(entries_[middle], wanted);
    if (c == 0) return true;
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

bool KeyIndex::insert_distinct(uint32_t index) {
  if ((new_distinct_ + 1) * 2 > distinct_table_.size()) grow_distinct_table();
  std::string_view k = key(index);
  uint64_t hash = hash_of(k);
  size_t mask = distinct_table_.size() - 1;
  for (size_t slot = first_slot(hash, mask);; slot = (slot + 1) & mask) {
    uint64_t v = distinct_table_[slot];
    if (v == 0) {
      if (in_sorted_part(index)) return false;
      distinct_table_[slot] = hash << 32 | (static_cast<uint64_t>(index) + 1);
      ++new_distinct_;
      return true;
    }
    if ((v >> 32) == hash && key(static_cast<uint32_t>(v) - 1) == k) return false;
  }
}

void KeyIndex::grow_distinct_table() {
  std::vector<uint64_t> old;
  old.swap(distinct_table_);
  distinct_table_.assign(old.size() * 2, 0);
  size_t mask = distinct_table_.size() - 1;
  for (uint64_t v : old) {
    if (v == 0) continue;
    size_t slot = first_slot(v >> 32, mask);
    while (distinct_table_[slot] != 0) slot = (slot + 1) & mask;
    distinct_table_[slot] = v;
  }
}

}  // namespace morvane
