#include "engine/sort/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/common/parallel.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::visible;

struct Entered {
  std::string key;
  uint64_t record_number;
};

// Enters the entries in the order given and returns "key|record " for each after sorting, with a
// blank after the last one too. Bytes that do not print appear as escapes, so a tab in a key reads
// as \t in the expected text.
std::string sorted_dump(const std::vector<Entered>& entries) {
  KeyIndex index;
  for (const Entered& e : entries) index.add(e.key, e.record_number, 0);
  index.sort();
  std::string dump;
  for (size_t i = 0; i < index.size(); ++i) {
    dump += visible(std::string(index.key(i))) + "|" + std::to_string(index.record_number(i)) + " ";
  }
  return dump;
}

TEST(KeyIndexTest, SortsByKeyBytesThenRecordNumber) {
  struct Case {
    const char* name;
    std::vector<Entered> entries;
    std::string expected;
  };
  // The order is that of byte values: 'B' (0x42) precedes 'a' (0x61), and a tab (0x09) precedes a
  // blank (0x20). A key comes before its own extensions even when these go on with zero bytes, so
  // "a" and "a\0" must stay distinguishable although zero padding would make them equal.
  const Case cases[] = {
      {"upper case first", {{"a", 1}, {"B", 2}}, "B|2 a|1 "},
      {"digits as bytes", {{"file9", 1}, {"file10", 2}}, "file10|2 file9|1 "},
      {"tab and blank after the prefix", {{"a b", 1}, {"a", 2}, {"a\tb", 3}}, "a|2 a\\tb|3 a b|1 "},
      {"bytes from 128 after ASCII", {{"\x80", 1}, {"~", 2}, {"z", 3}}, "z|3 ~|2 \\x80|1 "},
      {"zero bytes",
       {{std::string("a\0b", 3), 1}, {"a\x01", 2}, {"a", 3}, {std::string("a\0", 2), 4}},
       "a|3 a\\x00|4 a\\x00b|1 a\\x01|2 "},
      {"equal first eight bytes",
       {{"abcdefghZ", 1}, {"abcdefgh", 2}, {"abcdefghA", 3}, {"abcdefghAA", 4}},
       "abcdefgh|2 abcdefghA|3 abcdefghAA|4 abcdefghZ|1 "},
      {"long keys differing late",
       {{"0123456789ab", 1}, {"0123456789b", 2}, {"0123456789a", 3}},
       "0123456789a|3 0123456789ab|1 0123456789b|2 "},
      {"record numbers within a key",
       {{"k", 10}, {"j", 1}, {"k", 9}, {"k", 100}},
       "j|1 k|9 k|10 k|100 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted_dump(c.entries), c.expected) << c.name;
  }
}

TEST(KeyIndexTest, SortAgreesWithByteOrderOnRandomKeys) {
  // Short and long keys over bytes that sit at the edges of the order, sharing prefixes.
  const char alphabet[] = {'\0', '\t', ' ', 'a', 'b', '\x7f', '\x80', '\xff'};
  // The fixed seed gives the same keys on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    KeyIndex index;
    std::vector<std::pair<std::string, uint64_t>> expected;
    // The first rounds are large enough for passes in place (above 2^18 entries), the third
    // for several distribution passes.
    int count = round < 2 ? 270000 : (round == 2 ? 100000 : 300);
    for (int record = 1; record <= count; ++record) {
      // The 14-byte prefix goes beyond the first eight bytes, so keys that share it can only be
      // told apart later. Without it a key has 0 to 23 bytes, which includes the empty key.
      std::string key = random() % 3 == 0 ? "shared-prefix-" : "";
      for (size_t n = random() % 24; n > 0; --n) key += alphabet[random() % sizeof alphabet];
      if (index.add(key, record, 0)) expected.emplace_back(key, record);
      // A short sorted start, sorted again with the many entries behind it.
      if (round % 4 == 2 && record == count / 10) index.count_distinct();
      // A sorted half, and as many entries behind it merged in.
      if (round == 2 && record == count / 2) index.count_distinct();
    }
    // Sort in two steps as the key store does: part, then the rest merged in.
    if (round % 2 == 1) index.count_distinct();
    // In odd rounds everything before this entry has been counted already, so the sort has a
    // single new entry to put in its place.
    index.add("late key", count + 1, 0);
    expected.emplace_back("late key", count + 1);
    index.sort();
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      int c = std::string_view(a.first).compare(b.first);  // char_traits<char>: unsigned bytes
      return c != 0 ? c < 0 : a.second < b.second;
    });
    ASSERT_EQ(index.size(), expected.size());
    std::set<std::string> distinct;
    for (const auto& e : expected) distinct.insert(e.first);
    // While keys are being entered this is only an upper bound; after a sort it must be exact.
    EXPECT_EQ(index.distinct_upper_bound(), distinct.size()) << "round " << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(index.key(i), expected[i].first) << "round " << round << ", entry " << i;
      ASSERT_EQ(index.record_number(i), expected[i].second) << "round " << round << ", " << i;
    }
  }
}

TEST(KeyIndexTest, KeepsOneEntryPerKeyAndRecord) {
  struct Case {
    const char* name;
    std::vector<Entered> entries;
    std::vector<bool> added;
  };
  const Case cases[] = {
      {"same key, same record", {{"a", 1}, {"a", 1}}, {true, false}},
      {"same key, next record", {{"a", 1}, {"a", 2}}, {true, true}},
      {"repeat within a key list",
       {{"a", 5}, {"b", 5}, {"a", 5}, {"b", 5}},
       {true, true, false, false}},
      {"earlier record's key again", {{"a", 1}, {"b", 2}, {"a", 2}}, {true, true, true}},
  };
  for (const Case& c : cases) {
    // A new index for each case, since the repeat check depends on what was entered before. Only
    // the pair of key and record counts: "a" of record 5 is refused again even with "b" in
    // between, while "a" of record 2 is taken although record 1 has it.
    KeyIndex index;
    size_t expected_size = 0;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(index.add(c.entries[i].key, c.entries[i].record_number, 7), c.added[i])
          << c.name << ", entry " << i;
      expected_size += c.added[i];
    }
    EXPECT_EQ(index.size(), expected_size) << c.name;
  }
}

// A record with many keys (a split into many parts): repeats are still found once the keys are
// too many to compare one by one, and the next record starts afresh.
TEST(KeyIndexTest, KeepsOneEntryPerKeyOfARecordWithManyKeys) {
  auto key = [](int part) {
    std::string text = "k";
    text += std::to_string(part);
    return text;
  };
  KeyIndex index;
  // The first round enters 50 new keys; the other two repeat them for the same record, and all 100
  // of those calls must be refused.
  for (int round = 0; round < 3; ++round) {
    for (int part = 0; part < 50; ++part) {
      EXPECT_EQ(index.add(key(part), 1, 0), round == 0) << "round " << round << ", part " << part;
    }
  }
  EXPECT_EQ(index.size(), 50u);
  for (int part = 0; part < 50; ++part) EXPECT_TRUE(index.add(key(part), 2, 9));
  EXPECT_EQ(index.size(), 100u);
}

TEST(KeyIndexTest, CountsDistinctKeys) {
  KeyIndex index;
  std::set<std::string> distinct;
  // The number in the key repeats every 6007 records, but the tail depends on the record modulo 3.
  // Records 1 and 6008 give the same key, while records 3 and 6010 share the number 5736 and
  // differ in the tail.
  for (uint64_t record = 1; record <= 20000; ++record) {
    // Keys repeat irregularly; some are longer than the entry's head.
    std::string key = "key-" + std::to_string((record * 7919) % 6007) +
                      (record % 3 == 0 ? "-with-a-long-tail" : "");
    index.add(key, record, record * 3);
    distinct.insert(key);
    ASSERT_GE(index.distinct_upper_bound(), distinct.size()) << "record " << record;
    // Holds at records 5000 and 10000. Counting must also tighten the bound to the exact number,
    // which may drift upwards again as further keys come in.
    if (record % 5000 == 0 && record < 12000) {
      ASSERT_EQ(index.count_distinct(), distinct.size()) << "record " << record;
      ASSERT_EQ(index.distinct_upper_bound(), distinct.size()) << "record " << record;
    }
    // Called before the check below, so the bound must be exact from this very record on, although
    // the last count was 2000 records ago.
    if (record == 12000) index.count_each_key();
    if (record >= 12000) {
      ASSERT_EQ(index.distinct_upper_bound(), distinct.size()) << "record " << record;
    }
  }
  index.sort();
  EXPECT_FALSE(index.counting_each_key());
  EXPECT_EQ(index.distinct_upper_bound(), distinct.size());
  for (size_t i = 1; i < index.size(); ++i) {
    ASSERT_LE(index.key(i - 1), index.key(i)) << i;
  }

  // Clearing must reset the count as well as the entries. The two entries that follow differ in
  // record number only, so they are one distinct key.
  index.clear();
  EXPECT_EQ(index.distinct_upper_bound(), 0u);
  index.add("a", 1, 0);
  index.add("a", 2, 0);
  EXPECT_EQ(index.count_distinct(), 1u);
}

TEST(KeyIndexTest, SortingWhileARecordIsEnteredKeepsTheRepeatCheck) {
  KeyIndex index;
  index.add("z", 1, 0);
  index.add("b", 2, 5);
  index.add("a", 2, 5);
  index.sort();  // the keys of record 2 are no longer last
  // The sort has moved "b" of record 2 between "a" and "z", so a check that looked only at the
  // last entries would miss it.
  EXPECT_FALSE(index.add("b", 2, 5));
  EXPECT_TRUE(index.add("c", 2, 5));
  EXPECT_EQ(sorted_dump({{"z", 1}, {"b", 2}, {"a", 2}, {"c", 2}}), "a|2 b|2 c|2 z|1 ");
  EXPECT_EQ(index.count_distinct(), 4u);
}

// Indexes of more than a million entries are distributed and sorted on several threads; the
// order must be the one a sort by key, then record number gives, whatever the shape of the
// groups: spread over many first bytes, nearly all in one group, behind a long shared start,
// long keys in the arena, and runs of one key.
TEST(KeyIndexTest, SortsOnSeveralThreadsAsByKeyThenRecord) {
  struct Shape {
    const char* name;
    std::string (*key)(std::mt19937_64& random, uint64_t i);
  };
  const Shape shapes[] = {
      {"spread", [](std::mt19937_64& r, uint64_t) { return std::to_string(r() % 3000000); }},
      {"one group", [](std::mt19937_64& r, uint64_t) {
         return std::string(r() % 10 == 0 ? "b" : "a") + std::to_string(r() % 500000);
       }},
      {"shared start", [](std::mt19937_64& r, uint64_t) {
         return "id000000000000000000" + std::to_string(r() % 2000000);
       }},
      {"runs of one key", [](std::mt19937_64&, uint64_t i) { return std::to_string(i / 40000); }},
      {"empty and short", [](std::mt19937_64& r, uint64_t) {
         return std::string(r() % 3, static_cast<char>('a' + r() % 3));
       }},
  };
  constexpr uint64_t kEntries = 1200000;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::mt19937_64 random(7);
    std::vector<std::string> keys;
    keys.reserve(kEntries);
    for (uint64_t i = 0; i < kEntries; ++i) keys.push_back(shape.key(random, i));
    KeyIndex index;
    for (uint64_t i = 0; i < kEntries; ++i) index.add(keys[i], i + 1, i * 7);
    set_worker_threads(5);
    uint64_t distinct = index.count_distinct();
    set_worker_threads(0);
    std::vector<uint64_t> order(kEntries);
    for (uint64_t i = 0; i < kEntries; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint64_t a, uint64_t b) { return keys[a] < keys[b]; });
    ASSERT_EQ(index.size(), kEntries);
    uint64_t expected_distinct = 0;
    for (uint64_t i = 0; i < kEntries; ++i) {
      expected_distinct += i == 0 || keys[order[i]] != keys[order[i - 1]];
      ASSERT_EQ(index.record_number(i), order[i] + 1) << "at " << i;
      ASSERT_EQ(index.key(i), keys[order[i]]);
      ASSERT_EQ(index.offset(i), order[i] * 7);
    }
    EXPECT_EQ(distinct, expected_distinct);
  }
}

// A block of records read on its own and appended with its record numbers moved on is the
// same as its entries added one by one, long keys and the digits of the numbers included.
TEST(KeyIndexTest, AppendedBlocksEqualEntriesAddedOneByOne) {
  const std::vector<std::vector<std::string>> blocks = {
      {"b", "a long key of more than sixteen bytes", "a"},
      {},
      {"c", "another key that lives in the arena", "b"},
      {"a"}};
  KeyIndex one_by_one, appended;
  uint64_t base = 0;
  uint64_t record_base[4];
  for (size_t b = 0; b < blocks.size(); ++b) {
    record_base[b] = base;
    for (size_t i = 0; i < blocks[b].size(); ++i) {
      one_by_one.add(blocks[b][i], base + 1 + i, 100 * b + i);
    }
    base += blocks[b].size() + 5;  // records without keys (headers, say) count too
  }
  std::vector<KeyIndex> parts(blocks.size());
  const KeyIndex* part_pointers[4];
  uint64_t digits = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (size_t i = 0; i < blocks[b].size(); ++i) parts[b].add(blocks[b][i], 1 + i, 100 * b + i);
    part_pointers[b] = &parts[b];
    digits += parts[b].record_digits(record_base[b] + 996);
  }
  appended.append_block(parts[0], record_base[0]);
  appended.append_blocks(part_pointers + 1, record_base + 1, 3, 3);
  ASSERT_EQ(appended.size(), one_by_one.size());
  for (size_t i = 0; i < one_by_one.size(); ++i) {
    EXPECT_EQ(appended.key(i), one_by_one.key(i));
    EXPECT_EQ(appended.record_number(i), one_by_one.record_number(i));
    EXPECT_EQ(appended.offset(i), one_by_one.offset(i));
  }
  one_by_one.sort();
  appended.sort();
  for (size_t i = 0; i < one_by_one.size(); ++i) {
    EXPECT_EQ(appended.key(i), one_by_one.key(i));
    EXPECT_EQ(appended.record_number(i), one_by_one.record_number(i));
  }
  // Numbers from 997 on: 997 to 999 have three digits, 1000 on four.
  uint64_t expected_digits = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (size_t i = 0; i < blocks[b].size(); ++i) {
      expected_digits += std::to_string(record_base[b] + 996 + 1 + i).size();
    }
  }
  EXPECT_EQ(digits, expected_digits);
}

}  // namespace
}  // namespace morvane
