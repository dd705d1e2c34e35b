/*
 * Checks how sorted chunk files become one sorted file, working on real files in a folder that is
 * emptied between cases. Most tests write numbered chunks of one stem, run execute_merge or
 * merge_but_last_step, and then look at three things: the merged bytes, the files left behind and
 * the counter, which both functions change through a reference. Series below five chunks go
 * through the pairwise merge and longer ones through the queue, so the cases lie on both sides of
 * that border. The last test covers mergenodups, which works on plain text lines instead of key
 * lines.
 */
#include "engine/sort/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/output.h"
#include "engine/common/test_support.h"
#include "engine/sort/key_store.h"

namespace morvane {
namespace {

using testing_support::folder_names;
using testing_support::read_file;
using testing_support::visible;
using testing_support::write_file;

const std::string kStem = "7mergekey1tmp";

// Lines of distinct keys without commas, by key.
bool by_key(const std::string& a, const std::string& b) {
  // Both parts begin with the last comma, so the comparison is decided by the key after it. Equal
  // keys would leave the order to std::sort, which does not keep the order of equal elements, so
  // expectations built with this need distinct keys.
  return a.substr(a.rfind(',')) < b.substr(b.rfind(','));
}

class MergeTest : public testing_support::WorkingFolderTest {
 protected:
  // Writes chunk `number` with the given lines (CR LF added).
  static void chunk(int number, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    write_file(chunk_file_name(kStem, number), bytes);
  }
  static std::string lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return visible(bytes);
  }
};

TEST_F(MergeTest, NumbersMergedChunks) {
  struct Case {
    int chunks;
    int last;  // number of the chunk renamed to the merged file
    // Merged chunks that stay with --debug=2, as (number, first input, last input).
    std::vector<std::vector<int>> levels;
  };
  // With 3 chunks, 1 and 2 give 4, then 3 and 4 give 5, which is renamed. With 11, the first ten
  // give 12, then 11 and 12 give 13. Five chunks are the first series merged as a group, straight
  // into 6. The levels leave out the last merge, because its output no longer exists under a chunk
  // name.
  const Case cases[] = {
      {1, 1, {}}, {2, 3, {}},   {3, 5, {{4, 1, 2}}},     {4, 7, {{5, 1, 2}, {6, 3, 4}}},
      {5, 6, {}}, {10, 11, {}}, {11, 13, {{12, 1, 10}}}, {25, 28, {{26, 1, 10}, {27, 11, 20}}},
  };
  for (const Case& c : cases) {
    for (bool keep : {true, false}) {
      testing_support::clear_folder();
      std::vector<std::string> all;
      for (int i = 1; i <= c.chunks; ++i) {
        // Chunk i holds keys that interleave with the other chunks.
        std::vector<std::string> chunk_lines;
        for (int k = 0; k < 3; ++k) {
          // Chunk 3 gets k103, k203 and k303, so every chunk has a line in each hundred and none
          // can simply be appended to another. All numbers have three digits, which makes byte
          // order and numeric order agree.
          chunk_lines.push_back(std::to_string(i) + ",0,k" + std::to_string(k * 100 + i + 100));
        }
        chunk(i, chunk_lines);
        all.insert(all.end(), chunk_lines.begin(), chunk_lines.end());
      }
      std::sort(all.begin(), all.end(), by_key);
      int counter = c.chunks;
      MergeSettings settings;
      settings.keep_chunks = keep;
      execute_merge(counter, kStem, "merged.txt", settings);
      std::string what = std::to_string(c.chunks) + " chunks" + (keep ? ", kept" : "");
      EXPECT_EQ(counter, c.last) << what;
      EXPECT_EQ(visible(read_file("merged.txt")), lines(all)) << what;

      std::vector<std::string> expected_names{"merged.txt"};
      if (keep) {
        // The last chunk is missing from the list because it was renamed to merged.txt. This holds
        // for a single chunk too: chunk 1 itself is renamed, and nothing else remains even when
        // chunks are kept.
        for (int i = 1; i < c.last; ++i) expected_names.push_back(chunk_file_name(kStem, i));
      }
      std::sort(expected_names.begin(), expected_names.end());
      EXPECT_EQ(folder_names(), expected_names) << what;
      if (!keep) continue;
      // The expected content of an intermediate chunk is rebuilt from its kept inputs, which is
      // possible only when they were not deleted. Level {26, 1, 10} means that chunk 26 must hold
      // the sorted lines of chunks 1 to 10.
      for (const std::vector<int>& level : c.levels) {
        std::vector<std::string> inputs;
        for (int i = level[1]; i <= level[2]; ++i) {
          std::string bytes = read_file(chunk_file_name(kStem, i));
          for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find("\r\n", at);
            inputs.push_back(bytes.substr(at, end - at));
            at = end + 2;
          }
        }
        std::sort(inputs.begin(), inputs.end(), by_key);
        EXPECT_EQ(visible(read_file(chunk_file_name(kStem, level[0]))), lines(inputs))
            << what << ", chunk " << level[0];
      }
    }
  }
}

TEST_F(MergeTest, LeavesTheLastMergeToTheReader) {
  struct Case {
    int chunks;
    std::vector<int> last_inputs;
    int counter;  // the last chunk written
  };
  // The counter ends at the last chunk written, not at the number the final merge would have used.
  // For 25 chunks, 26 and 27 are written and the inputs left over are 21 to 27, so the counter is
  // 27 and not 28.
  const Case cases[] = {
      {0, {}, 0},
      {1, {1}, 1},
      {2, {1, 2}, 2},
      {3, {3, 4}, 4},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {11, {11, 12}, 12},
      {25, {21, 22, 23, 24, 25, 26, 27}, 27},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    for (int i = 1; i <= c.chunks; ++i) chunk(i, {std::to_string(i) + ",0,k"});
    int counter = c.chunks;
    std::vector<std::string> last = merge_but_last_step(counter, kStem, MergeSettings());
    std::vector<std::string> expected;
    for (int number : c.last_inputs) expected.push_back(chunk_file_name(kStem, number));
    // The returned order is compared before expected is sorted, because it is the slot order that
    // decides between equal lines. The folder listing needs the names in text order, where chunk
    // 10 comes before chunk 2.
    EXPECT_EQ(last, expected) << c.chunks << " chunks";
    EXPECT_EQ(counter, c.counter) << c.chunks << " chunks";
    // Only the inputs of the last merge are left.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(), expected) << c.chunks << " chunks";
  }
}

TEST_F(MergeTest, OrdersByKeyBytesThenRecordNumberThenChunk) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> chunks;
    std::vector<std::string> merged;
  };
  // In the first case the tab (9) sorts below the blank (32), and key a alone comes before both as
  // their prefix. Record numbers compare as numbers, so 9 precedes 10. The offsets 1 to 6 are not
  // part of the order and only show which chunk an equal line came from. Bytes from 128 must
  // compare as unsigned, otherwise they would come before Z.
  const Case cases[] = {
      {"a key before its longer forms, whatever byte follows",
       {{"1,0,a b", "3,9,x"}, {"2,4,a\tb"}, {"4,12,a"}},
       {"4,12,a", "2,4,a\tb", "1,0,a b", "3,9,x"}},
      {"record numbers by value",
       {{"10,20,k"}, {"9,18,k"}, {"100,200,k"}},
       {"9,18,k", "10,20,k", "100,200,k"}},
      {"equal lines in chunk order (pairwise)", {{"5,1,k"}, {"5,2,k"}}, {"5,1,k", "5,2,k"}},
      {"equal lines in chunk order (groups)",
       {{"5,1,k"}, {"5,2,k"}, {"5,3,k"}, {"5,4,k"}, {"5,5,k"}, {"5,6,k"}},
       {"5,1,k", "5,2,k", "5,3,k", "5,4,k", "5,5,k", "5,6,k"}},
      {"keys with bytes from 128",
       {{"2,0,z", "1,0,\xc3\xa9"}, {"3,0,Z", "4,0,\xff"}},
       {"3,0,Z", "2,0,z", "1,0,\xc3\xa9", "4,0,\xff"}},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    for (size_t i = 0; i < c.chunks.size(); ++i) chunk(static_cast<int>(i) + 1, c.chunks[i]);
    int counter = static_cast<int>(c.chunks.size());
    execute_merge(counter, kStem, "merged.txt", MergeSettings());
    EXPECT_EQ(visible(read_file("merged.txt")), lines(c.merged)) << c.name;
  }
}

TEST_F(MergeTest, RecordNumberOrderWithoutRepeats) {
  // Record-number indexes: the key is the zero-padded record number.
  chunk(1, {"3,30,003", "7,70,007"});
  chunk(2, {"3,30,003", "5,50,005"});
  chunk(3, {"7,70,007"});
  int counter = 3;
  MergeSettings settings;
  // Three chunks take the pairwise path, where a repeat is a line equal to the one written just
  // before it, offset included. Chunks 1 and 2 give records 3, 5 and 7 in chunk 4, and merging 3
  // with 4 then drops the second line of record 7.
  settings.by_record_number = true;
  settings.nodups = true;
  execute_merge(counter, kStem, "merged.txt", settings);
  EXPECT_EQ(visible(read_file("merged.txt")), lines({"3,30,003", "5,50,005", "7,70,007"}));
}

TEST_F(MergeTest, NoChunkGivesNoMergedFile) {
  int counter = 0;
  execute_merge(counter, kStem, "merged.txt", MergeSettings());
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(folder_names(), std::vector<std::string>{});
}

TEST_F(MergeTest, VanishedChunkIsAHostFailure) {
  chunk(1, {"1,0,a"});
  chunk(3, {"3,0,c"});
  int counter = 3;
  // Chunk 2 is missing, so the very first pairwise merge fails when it opens its second input.
  EXPECT_THROW(execute_merge(counter, kStem, "merged.txt", MergeSettings()), HostFailure);

  // Chunk 15 of 25 vanished: the merge of 1 to 10 into 26 is done and counted when the one of
  // 11 to 20 fails, so a clean-up by count still finds chunk 26.
  testing_support::clear_folder();
  for (int i = 1; i <= 25; ++i) {
    if (i != 15) chunk(i, {std::to_string(i) + ",0,k"});
  }
  counter = 25;
  EXPECT_THROW(execute_merge(counter, kStem, "merged.txt", MergeSettings()), HostFailure);
  // The counter is raised before each merge runs, so it already stands at 27 when chunk 15 cannot
  // be opened. The check asks only for 26, the least that a clean-up by count needs to reach the
  // finished chunk.
  EXPECT_GE(counter, 26);
  EXPECT_TRUE(std::filesystem::exists(chunk_file_name(kStem, 26)));
}

TEST_F(MergeTest, MergeWithoutRepeatedLines) {
  struct Case {
    const char* name;
    const char* file1;  // nullptr: missing
    const char* file2;
    std::string merged;  // "<missing>" when not written
  };
  // Line ends are not compared: LF alone also ends a line, and a CR at the very end of a file is
  // dropped, so "d\r" is written as d with CR LF. A repeat is dropped whether it comes from the
  // other file or the same one. With both inputs missing no line is written, and no output file is
  // expected.
  const Case cases[] = {
      {"line in both", "x\r\n", "x\r\n", "x\r\n"},
      {"interleaved", "a\r\nb\r\nd\r\n", "b\r\nc\r\ne\r\n", "a\r\nb\r\nc\r\nd\r\ne\r\n"},
      {"tab after a prefix", "a\r\n", "a\tb\r\n", "a\r\na\tb\r\n"},
      {"one missing", "a\r\nb\r\n", nullptr, "a\r\nb\r\n"},
      {"both missing", nullptr, nullptr, "<missing>"},
      {"repeats within one file", "a\r\na\r\n", "", "a\r\n"},
      {"last lines without their ends", "a\r\nc", "b\nd\r", "a\r\nb\r\nc\r\nd\r\n"},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    if (c.file1) write_file("one.txt", c.file1);
    if (c.file2) write_file("two.txt", c.file2);
    OutputFiles outputs;
    mergenodups(outputs, "one.txt", "two.txt", "union.txt");
    EXPECT_EQ(visible(read_file("union.txt")), visible(c.merged)) << c.name;
  }
  // Lines longer than a read block, in both files and at their ends.
  testing_support::clear_folder();
  // Each long line is 3 MiB, so the reader has to fill its buffer again before it finds the LF or
  // the end of the file. The line of x ends with CR LF in one file and LF in the other, and y has
  // no line end in the first file, yet each must come out once.
  const std::string x(3 << 20, 'x'), y(3 << 20, 'y');
  write_file("one.txt", "a\r\n" + x + "\r\n" + y);
  write_file("two.txt", x + "\n" + y + "\r\nz\r\n");
  OutputFiles outputs;
  mergenodups(outputs, "one.txt", "two.txt", "union.txt");
  // The strings are compared inside EXPECT_TRUE, so a failure does not print two texts of several
  // megabytes as EXPECT_EQ would.
  EXPECT_TRUE(read_file("union.txt") == "a\r\n" + x + "\r\n" + y + "\r\nz\r\n");
}

}  // namespace
}  // namespace morvane
