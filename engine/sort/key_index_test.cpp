#include "engine/sort/key_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/sort/sort_test_support.h"

namespace morvane {
namespace {

using sort_testing::visible;

struct Entered {
  std::string key;
  uint64_t record_number;
};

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

TEST(KeyIndexTest, CountsDistinctKeysExactlyOnceAsked) {
  KeyIndex index;
  std::set<std::string> distinct;
  for (uint64_t record = 1; record <= 20000; ++record) {
    // Keys repeat irregularly; some share their first eight bytes.
    std::string key = "key-" + std::to_string((record * 7919) % 6007) + "-x";
    index.add(key, record, record * 3);
    distinct.insert(key);
    if (record == 3000) index.start_distinct_count();
    if (record >= 3000) {
      ASSERT_EQ(index.distinct_count(), distinct.size()) << "record " << record;
    }
  }
  // Sorting moves the entries; the count stays exact for later additions.
  index.sort();
  index.add("new key", 20001, 0);
  EXPECT_EQ(index.distinct_count(), distinct.size() + 1);

  index.clear();
  EXPECT_FALSE(index.counting_distinct());
  index.add("a", 1, 0);
  index.add("a", 2, 0);
  index.sort();
  EXPECT_EQ(index.distinct_count(), 1u);
}

}  // namespace
}  // namespace morvane
