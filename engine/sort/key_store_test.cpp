/*
 * Exercises the in-memory sort-key store through the chunk files it writes and the counters it
 * leaves in SortState. Keys of file 1 are entered first, then finish_input_file for file 1, then
 * the same for file 2, since both files share one budget and keys of file 1 may still be held
 * while file 2 is read. Two limits are driven, one on bytes and one on distinct keys, and reaching
 * either turns the held keys into sorted chunks. Later tests compare the store with a plain
 * recount of distinct keys, read a chunk back, and check that whole blocks give the same result as
 * single keys.
 */
#include "engine/sort/key_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/sort/sort_key_line.h"
#include "engine/sort/sort_state.h"

namespace morvane {
namespace {

using testing_support::folder_names;
using testing_support::read_file;
using testing_support::visible;

// A bare number counts units of 1048576 bytes, so "300" gives 314572800, while a trailing b or B
// makes it plain bytes. Empty text gives 0, and a number too large for 64 bits is held at the
// largest value instead of wrapping to a small budget.
TEST(KeyStoreTest, MemoryBudgetFromOptionText) {
  struct Case {
    const char* text;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"300", 300ull * 1048576},
      {"1", 1048576},
      {"1048576b", 1048576},
      {"1b", 1},
      {"64B", 64},
      {"0", 0},
      {"", 0},
      {"99999999999999999999999", ~0ull},
  };
  for (const Case& c : cases) EXPECT_EQ(memory_budget_bytes(c.text), c.bytes) << c.text;
}

// One call of enter_key as data. The member order matters because the tests fill it by position:
// {1, "abc", 9, 0} is file 1, key abc, record 9, offset 0.
struct Key {
  int file;
  std::string key;
  uint64_t record_number;
  uint64_t offset;
};

// Gives each test its own SortState with the chunk names for both files already set, because
// enter_key may write a chunk in the middle of a test. The index into mergefname is the file
// number, 1 or 2.
class KeyStoreFolderTest : public testing_support::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    sort_.mergefname[1] = "1mergekey1tmp";
    sort_.mergefname[2] = "1mergekey2tmp";
  }
  void enter(const std::vector<Key>& keys) {
    for (const Key& k : keys) enter_key(sort_, k.file, k.key, k.record_number, k.offset);
  }
  // Chunk numbers start at 1. The bytes pass through visible(), so expected texts spell a line end
  // as the four characters \\r\\n and a stray control byte shows up in a failure.
  static std::string chunk(int file, int number) {
    return visible(
        read_file(chunk_file_name(file == 1 ? "1mergekey1tmp" : "1mergekey2tmp", number)));
  }
  SortState sort_;
};

// A key costs its length plus the digits of its record number and offset plus 4, which is the
// length of its chunk line "record,offset,key" with two commas and CR LF. For key abc of record 9
// at offset 0 that is 3 + 1 + 1 + 4 = 9. The cases build on each other, as the counter is not
// reset between them.
TEST_F(KeyStoreFolderTest, CountsSortKeyLineBytes) {
  struct Case {
    Key key;
    uint64_t bytescount;  // after entering it
  };
  const Case cases[] = {
      {{1, "abc", 9, 0}, 3 + 1 + 1 + 4},
      {{1, "abc", 10, 123}, 9 + 3 + 2 + 3 + 4},
      {{1, "abc", 10, 123}, 21},  // the same key of the same record: no new entry
      {{1, "", 11, 1000}, 21 + 0 + 2 + 4 + 4},
      {{2, "a,b c", 1, 0}, 31 + 5 + 1 + 1 + 4},  // one counter for both files
  };
  for (const Case& c : cases) {
    enter({c.key});
    EXPECT_EQ(sort_.bytescount, c.bytescount) << c.key.key << " " << c.key.record_number;
  }
  EXPECT_FALSE(sort_.do_merge);
  EXPECT_EQ(folder_names(), std::vector<std::string>{});
}

// Any key costs more than one byte, so each enter_key writes its own chunk at once. The counters
// of 2 and 1 also show that finish_input_file adds no empty chunk when nothing is held. The comma
// in "a,x y" is written as it is, because the key is everything after the second comma.
TEST_F(KeyStoreFolderTest, OneByteBudgetWritesAChunkPerKey) {
  sort_.maxbuffer = memory_budget_bytes("1b");
  enter({{1, "b", 1, 0}, {1, "a,x y", 2, 2}});
  finish_input_file(sort_, 1);
  enter({{2, "a", 1, 0}});
  finish_input_file(sort_, 2);
  EXPECT_TRUE(sort_.do_merge);
  EXPECT_EQ(sort_.filecounter[1], 2);
  EXPECT_EQ(sort_.filecounter[2], 1);
  EXPECT_EQ(chunk(1, 1), "1,0,b\\r\\n");
  EXPECT_EQ(chunk(1, 2), "2,2,a,x y\\r\\n");
  EXPECT_EQ(chunk(2, 1), "1,0,a\\r\\n");
}

TEST_F(KeyStoreFolderTest, SharedBudgetWritesFile1WithFile2) {
  sort_.maxbuffer = 30;
  enter({{1, "y", 1, 0}, {1, "x", 2, 2}});  // 7 bytes each
  // Nothing has been written so far, so the end of file 1 leaves its two keys in memory and their
  // 14 bytes still count against file 2.
  finish_input_file(sort_, 1);
  EXPECT_EQ(sort_.length_key1_keys, 2u);
  EXPECT_EQ(folder_names(), std::vector<std::string>{});

  enter({{2, "z", 1, 0}, {2, "w", 2, 2}});  // 28 bytes held
  EXPECT_FALSE(sort_.do_merge);
  // The fifth key takes the total from 28 to 35, past the budget of 30. The keys of both files are
  // then written, each file to its own chunk and sorted by key, and the shared counter starts
  // again at 0.
  enter({{2, "v", 3, 4}});  // 35: both indexes become chunks
  EXPECT_TRUE(sort_.do_merge);
  EXPECT_EQ(sort_.bytescount, 0u);
  EXPECT_EQ(sort_.length_key1_keys, 0u);
  EXPECT_EQ(chunk(1, 1), "2,2,x\\r\\n1,0,y\\r\\n");
  EXPECT_EQ(chunk(2, 1), "3,4,v\\r\\n2,2,w\\r\\n1,0,z\\r\\n");

  // One key of 7 bytes is far below the budget, but once merging has begun the end of a file
  // writes what is still held. File 1 holds nothing by now, so its counter stays at 1.
  enter({{2, "u", 4, 6}});
  finish_input_file(sort_, 2);
  EXPECT_EQ(chunk(2, 2), "4,6,u\\r\\n");
  EXPECT_EQ(sort_.filecounter[1], 1);
  EXPECT_EQ(sort_.filecounter[2], 2);
}

TEST_F(KeyStoreFolderTest, DistinctKeyLimit) {
  sort_.max_keys_in_memory = 3;
  // File 1 alone: the third distinct key fills the index.
  enter({{1, "a", 1, 0}, {1, "a", 2, 2}, {1, "b", 3, 4}, {1, "b", 4, 6}});
  // Four entries are held but only two distinct keys, a and b. The limit counts distinct keys, so
  // no chunk is due until c arrives as the third.
  EXPECT_FALSE(sort_.do_merge);
  enter({{1, "c", 5, 8}});
  EXPECT_TRUE(sort_.do_merge);
  EXPECT_EQ(chunk(1, 1), "1,0,a\\r\\n2,2,a\\r\\n3,4,b\\r\\n4,6,b\\r\\n5,8,c\\r\\n");
  enter({{1, "d", 6, 10}});
  finish_input_file(sort_, 1);
  EXPECT_EQ(chunk(1, 2), "6,10,d\\r\\n");
  EXPECT_EQ(sort_.length_key1_keys, 0u);
}

TEST_F(KeyStoreFolderTest, DistinctKeyLimitCountsFile1WhileFile2IsRead) {
  sort_.max_keys_in_memory = 3;
  enter({{1, "a", 1, 0}, {1, "b", 2, 2}, {1, "a", 3, 4}});
  finish_input_file(sort_, 1);
  // length_key1_keys is 2 after three entries, because key a of records 1 and 3 counts once. These
  // two then add to the count of file 2, so its first key already makes 3.
  EXPECT_EQ(sort_.length_key1_keys, 2u);
  enter({{2, "x", 1, 0}});  // 2 distinct keys of file 1 + 1 of file 2
  EXPECT_TRUE(sort_.do_merge);
  EXPECT_EQ(chunk(1, 1), "1,0,a\\r\\n3,4,a\\r\\n2,2,b\\r\\n");
  EXPECT_EQ(chunk(2, 1), "1,0,x\\r\\n");
  // Afterwards file 2 counts alone.
  enter({{2, "x", 2, 2}, {2, "y", 3, 4}});
  EXPECT_EQ(sort_.filecounter[2], 1);
  // With x and y held the count was 2. Had the two keys of file 1 still been counted, x alone
  // would have reached 3, whereas now z is the third key and brings the second chunk.
  enter({{2, "z", 4, 6}});
  EXPECT_EQ(sort_.filecounter[2], 2);
}

// Chunks as a plain count of distinct keys after every entry gives them: one list of
// "record,offset,key" lines per chunk, in order of writing.
std::vector<std::vector<std::string>> chunks_by_plain_count(const std::vector<Key>& keys,
                                                            uint64_t limit, int file_wanted) {
  // Index 0 is unused so that the file number can serve as the index. The keys must come grouped,
  // file 1 before file 2, because a change of file number is taken as the end of the earlier file.
  std::vector<std::vector<std::string>> chunks[3];
  std::vector<std::string> held[3];
  std::set<std::string> distinct[3];
  std::set<std::pair<uint64_t, std::string>> entered[3];
  bool merging = false;
  // Clearing the set of entered pairs together with the held lines means that a record's key
  // repeated after a chunk counts as a new entry. An empty list writes nothing, so no empty chunk
  // is counted.
  auto write = [&](int file) {
    if (held[file].empty()) return;
    chunks[file].push_back(held[file]);
    held[file].clear();
    distinct[file].clear();
    entered[file].clear();
  };
  int file = 1;
  for (size_t i = 0; i <= keys.size(); ++i) {
    if (i == keys.size() || keys[i].file != file) {
      // Before the first chunk the end of file 1 writes nothing and its distinct keys stay in the
      // count for file 2. If the limit is not reached at all, the result has no chunks.
      if (merging) write(file);  // the end of a file
      if (i == keys.size()) break;
      file = keys[i].file;
    }
    const Key& k = keys[i];
    if (entered[file].insert({k.record_number, k.key}).second) {
      held[file].push_back(std::to_string(k.record_number) + "," + std::to_string(k.offset) + "," +
                           k.key);
      distinct[file].insert(k.key);
    }
    uint64_t file1_held = file == 2 ? distinct[1].size() : 0;
    // Testing for equality is enough: an entry adds at most one distinct key, and the sets are
    // cleared as soon as the sum reaches the limit, so it cannot be stepped over.
    if (distinct[file].size() + file1_held == limit) {
      if (file == 2) write(1);
      write(file);
      merging = true;
    }
  }
  for (auto& chunk : chunks[file_wanted]) {
    // The lines must be ordered by key bytes and then by record number as a value. From
    // "12,108,k5" the text after the second comma gives k5, and stoull stops at the first comma
    // and gives 12, so record 9 comes before record 12.
    std::sort(chunk.begin(), chunk.end(), [](const std::string& a, const std::string& b) {
      auto key = [](const std::string& l) { return l.substr(l.find(',', l.find(',') + 1) + 1); };
      int c = key(a).compare(key(b));
      return c != 0 ? c < 0 : std::stoull(a) < std::stoull(b);
    });
  }
  return chunks[file_wanted];
}

TEST_F(KeyStoreFolderTest, DistinctKeyLimitAgreesWithAPlainCount) {
  // The fixed seed gives the same keys on every run, which is what allows the table to state exact
  // chunk counts.
  std::mt19937 random(11);
  struct Case {
    uint64_t limit;
    size_t records1, records2, values;
    int chunks1, chunks2;  // chunks written, to show that each case does its part
  };
  const Case cases[] = {
      {3000, 8000, 6000, 3500, 2, 1},  // reached in file 1
      {3000, 2000, 9000, 2500, 1, 2},  // reached only while file 2 is read
      {5000, 3000, 3000, 2000, 0, 0},  // never reached
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    SortState sort;
    sort.mergefname[1] = "1mergekey1tmp";
    sort.mergefname[2] = "1mergekey2tmp";
    sort.max_keys_in_memory = c.limit;
    std::vector<Key> keys;
    for (int file = 1; file <= 2; ++file) {
      size_t records = file == 1 ? c.records1 : c.records2;
      for (uint64_t record = 1; record <= records; ++record) {
        // Some records carry two keys, a few the same key twice.
        int count = record % 7 == 0 ? 2 : 1;
        for (int n = 0; n < count; ++n) {
          std::string key = "k";
          key += std::to_string(random() % c.values);
          keys.push_back({file, key, record, record * 9});
        }
        // The copy has the same record number and key as the entry before it, so neither the store
        // nor the plain count may take it as new.
        if (record % 101 == 0) keys.push_back(keys.back());
      }
    }
    for (int file = 1; file <= 2; ++file) {
      for (const Key& k : keys) {
        if (k.file == file) enter_key(sort, k.file, k.key, k.record_number, k.offset);
      }
      finish_input_file(sort, file);
    }
    // Counted only at the end of each file, the limit takes the same path and writes nothing.
    {
      // This state gets no chunk names. It must reach the same do_merge as the state that writes
      // chunks, while both of its chunk counters stay at 0.
      SortState at_file_end;
      at_file_end.max_keys_in_memory = c.limit;
      at_file_end.hold_last_chunk = true;
      for (int file = 1; file <= 2; ++file) {
        for (const Key& k : keys) {
          if (k.file == file) enter_key(at_file_end, k.file, k.key, k.record_number, k.offset);
        }
        finish_input_file(at_file_end, file);
      }
      EXPECT_EQ(at_file_end.do_merge, sort.do_merge) << "limit " << c.limit;
      EXPECT_EQ(at_file_end.filecounter[1] + at_file_end.filecounter[2], 0);
    }
    for (int file = 1; file <= 2; ++file) {
      std::vector<std::vector<std::string>> expected = chunks_by_plain_count(keys, c.limit, file);
      const std::string stem = file == 1 ? "1mergekey1tmp" : "1mergekey2tmp";
      // A wrong count ends the test here, before the loop below would read chunk files that do not
      // exist. The check after it compares with the table, so a case that no longer reaches its
      // limit where intended is noticed even if both counts agree.
      ASSERT_EQ(sort.filecounter[file], static_cast<int>(expected.size()))
          << "limit " << c.limit << ", file " << file;
      EXPECT_EQ(sort.filecounter[file], file == 1 ? c.chunks1 : c.chunks2)
          << "limit " << c.limit << ", file " << file;
      for (size_t n = 0; n < expected.size(); ++n) {
        std::string lines;
        for (const std::string& line : expected[n]) lines += line + "\r\n";
        EXPECT_EQ(read_file(chunk_file_name(stem, static_cast<int>(n) + 1)), lines)
            << "limit " << c.limit << ", file " << file << ", chunk " << n + 1;
      }
    }
  }
}

// Key a already fills the budget of 1 and becomes chunk 1, so the end of file 1 has nothing to
// add. File 2 ends without a key although merging has begun, and must not leave an empty chunk.
TEST_F(KeyStoreFolderTest, FileWithoutKeysWritesNoChunk) {
  sort_.maxbuffer = 1;
  enter({{1, "a", 1, 0}});
  finish_input_file(sort_, 1);
  finish_input_file(sort_, 2);
  EXPECT_EQ(sort_.filecounter[1], 1);
  EXPECT_EQ(sort_.filecounter[2], 0);
  EXPECT_EQ(folder_names(), std::vector<std::string>{"$1mergekey1tmp.1$"});
}

TEST_F(KeyStoreFolderTest, ChunkThatCannotBeWrittenIsAHostFailure) {
  // A directory under the name of chunk 1 keeps a file of that name from being opened for writing.
  // With a budget of 1 the write happens inside the first enter_key, so the exception comes out of
  // that call.
  std::filesystem::create_directory(chunk_file_name("1mergekey1tmp", 1));
  sort_.maxbuffer = 1;
  EXPECT_THROW(enter({{1, "a", 1, 0}}), HostFailure);
}

TEST_F(KeyStoreFolderTest, ChunkLinesKeepEveryKeyByte) {
  // These keys hold the bytes that could be mistaken for the line format: commas, CR, LF and zero.
  // The length 3 is given because a plain literal would end at its zero byte.
  const std::string keys[] = {"a,b c", "x\ry", "line\nfeed", std::string("z\r\0", 3), "\r"};
  sort_.maxbuffer = 1u << 20;
  uint64_t record = 0;
  for (const std::string& key : keys) {
    ++record;
    enter_key(sort_, 1, key, record, record * 10);
  }
  sort_to_tempfile(sort_.KEY1_KEYS, sort_.filecounter[1], "1mergekey1tmp");
  // A CR inside a key is followed by an extra zero byte in the chunk, so CR LF can only be a line
  // end: "x\ry" becomes x, CR, zero, y. A lone LF stays as it is. The reader must drop the extra
  // byte again, yet keep the zero that belongs to the key in "z\r\0".
  EXPECT_EQ(chunk(1, 1),
            "5,50,\\r\\x00\\r\\n1,10,a,b c\\r\\n3,30,line\\nfeed\\r\\n2,20,x\\r\\x00y\\r\\n"
            "4,40,z\\r\\x00\\x00\\r\\n");

  SortKeyLineReader reader;
  ASSERT_TRUE(reader.open(chunk_file_name("1mergekey1tmp", 1)));
  SortKeyLine line;
  std::vector<std::string> read_back;
  while (reader.next(&line)) {
    EXPECT_EQ(line.offset, line.record_number * 10);
    read_back.emplace_back(line.key);
  }
  EXPECT_EQ(read_back, (std::vector<std::string>{"\r", "a,b c", "line\nfeed", "x\ry",
                                                 std::string("z\r\0", 3)}));
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// Blocks of records read on their own and entered whole or key by key write the chunk files a
// key at a time writes, at every budget: with records that repeat a key (left out of the block
// and entered anew where a chunk comes between the record's keys) and a block that reaches the
// budget in its middle.
TEST_F(KeyStoreFolderTest, BlocksWriteTheChunksOfOneKeyAtATime) {
  // Records of file 1 as blocks; each record's keys in order.
  const std::vector<std::vector<std::vector<std::string>>> blocks = {
      {{"aa", "aa"}, {"bb"}, {"cc", "dd", "cc"}},
      {{"ee", "ee", "ee"}},
      {{"ff"}, {"aa", "gg", "aa"}, {"hh"}}};
  // Each entry here costs 9 bytes: two for the key, one record digit, two offset digits and 4. The
  // budgets thus fall below one entry, on exactly one, between two and three, on five, and above
  // the 81 bytes of all nine entries.
  for (uint64_t budget : {uint64_t{1}, uint64_t{8}, uint64_t{9}, uint64_t{20}, uint64_t{45},
                          uint64_t{1000}}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    std::string one_at_a_time, in_blocks;
    for (bool as_blocks : {false, true}) {
      testing_support::clear_folder();
      SortState sort;
      sort.mergefname[1] = "1mergekey1tmp";
      sort.mergefname[2] = "1mergekey2tmp";
      prepare_memory_budget(sort, std::to_string(budget) + "b", false);
      uint64_t record = 0;
      if (!as_blocks) {
        for (const auto& block : blocks) {
          for (const auto& keys : block) {
            ++record;
            for (const std::string& key : keys) enter_key(sort, 1, key, record, record * 10);
          }
        }
      } else {
        std::vector<KeyIndex> indexes(blocks.size());
        std::vector<std::vector<RepeatedKey>> repeated(blocks.size());
        std::vector<std::string> repeated_bytes(blocks.size());
        std::vector<BlockKeys> keys(blocks.size());
        for (size_t b = 0; b < blocks.size(); ++b) {
          // Blocks number their records from 1, and record_base holds the number of records before
          // the block. Record 1 of the second block has base 3 and is record 4 overall, which
          // gives offset 40 as in the other run.
          keys[b].record_base = record;
          uint64_t local = 0;
          for (const auto& record_keys : blocks[b]) {
            ++local;
            for (const std::string& key : record_keys) {
              uint64_t offset = (record + local) * 10;
              if (indexes[b].add(key, local, offset)) {
                // The digits of the record number are left out of this sum, as the index holds
                // only the local number. The first block adds 8 for each of aa, bb, cc and dd, 32
                // in all, where the store's count with record digits is 36.
                keys[b].key_offset_bytes += key.size() + std::to_string(offset).size() + 4;
              } else {
                // A repeat notes the size of the index at that moment, which places it among the
                // entries, and where its bytes lie. In the first block the second aa gives {1, 1,
                // 10, 0, 2} and the second cc gives {4, 3, 30, 2, 2}.
                repeated[b].push_back(
                    {indexes[b].size(), local, offset, repeated_bytes[b].size(), key.size()});
                repeated_bytes[b] += key;
              }
            }
          }
          record += local;
        }
        for (size_t b = 0; b < blocks.size(); ++b) {
          keys[b].index = &indexes[b];
          keys[b].repeated = &repeated[b];
          keys[b].repeated_bytes = repeated_bytes[b];
        }
        enter_blocks(sort, 1, keys.data(), keys.size(), 3);
      }
      finish_input_file(sort, 1);
      std::string& seen = as_blocks ? in_blocks : one_at_a_time;
      // The keys still held and their byte count are compared along with the chunk texts, so a
      // difference shows even at the budget of 1000, where no chunk is written.
      seen = "chunks " + std::to_string(sort.filecounter[1]) + ", held " +
             std::to_string(sort.KEY1_KEYS.size()) + ", bytes " + std::to_string(sort.bytescount);
      for (int n = 1; n <= sort.filecounter[1]; ++n) seen += " | " + chunk(1, n);
    }
    EXPECT_EQ(in_blocks, one_at_a_time);
  }
}

}  // namespace
}  // namespace morvane
