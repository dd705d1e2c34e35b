#include "engine/results/key_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/parallel.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::visible;

struct Key {
  std::string key;
  uint64_t record_number;
};

// Logs every hook call on one line.
class RecordingHooks : public ComparisonHooks {
 public:
  explicit RecordingHooks(bool pairs) : pairs_(pairs) {}
  void begin(ComparisonPath path) override {
    path_ = path;
    log += "begin\n";
  }
  bool wants_pairs() const override { return pairs_; }
  void record_in_both(int file, std::string_view key, RecordRef record) override {
    log += "both" + std::to_string(file) + " " + show(key, record) + "\n";
  }
  void pair(std::string_view key, RecordRef record1, RecordRef record2) override {
    log += "pair " + show(key, record1) + " " + std::to_string(record2.record_number) + "@" +
           std::to_string(record2.offset) + "\n";
  }
  void record_only_in(int file, std::string_view key, RecordRef record) override {
    log += "only" + std::to_string(file) + " " + show(key, record) + "\n";
  }
  void key_done(std::string_view key, KeyClass key_class) override {
    log += "done " + visible(std::string(key)) + " " + std::to_string(static_cast<int>(key_class)) +
           "\n";
  }
  void end() override { log += "end\n"; }
  // With `splits`, parts of the walk log aside and their logs are taken in order.
  std::unique_ptr<ComparisonHooks> part() override {
    if (!splits) return nullptr;
    return std::make_unique<RecordingHooks>(pairs_);
  }
  void take_part(ComparisonHooks& part) override {
    log += static_cast<RecordingHooks&>(part).log;
    ++parts_taken;
  }

  bool splits = false;
  int parts_taken = 0;
  std::string log;
  ComparisonPath path_ = ComparisonPath::kInMemory;

 private:
  static std::string show(std::string_view key, RecordRef r) {
    return visible(std::string(key)) + " " + std::to_string(r.record_number) + "@" +
           std::to_string(r.offset);
  }
  bool pairs_;
};

class KeyCompareTest : public testing_support::WorkingFolderTest {
 protected:
  struct Outcome {
    std::string files;  // the five key files, visible
    std::string log;
    int parts_taken = 0;
    ComparisonPath path;
    std::vector<std::string> names;
  };

  // A run on in1.txt and in2.txt with a budget of `budget` bytes.
  static void prepare(RunState& state, uint64_t budget, const char* debug) {
    state.OPTION_VALUES.set("--debug", debug);
    state.read_switches();
    state.input1.name = "in1.txt";
    state.input2.name = "in2.txt";
    state.sort.mergefname[1] = "9mergekey1tmp";
    state.sort.mergefname[2] = "9mergekey2tmp";
    prepare_memory_budget(state.sort, state.option("--largefiles"), state.debug == 2);
    state.sort.maxbuffer = budget;
  }

  // Enters the keys (offset = 10 x record number) under `budget` bytes and compares them.
  // A lower `limit` of distinct keys held in memory takes the merge path earlier.
  Outcome run(const std::vector<Key>& keys1, const std::vector<Key>& keys2, uint64_t budget,
              bool pairs, const char* debug = "0", uint64_t limit = kMaxKeysInMemory,
              bool idle = false, bool splits = false) {
    testing_support::clear_folder();
    // Inputs for the debug files: line n + 1 starts at offset 10 x n.
    std::string lines;
    for (int n = 1; n <= 99; ++n) lines += "record " + std::to_string(n + 10) + "\n";
    testing_support::write_file("in1.txt", lines);
    testing_support::write_file("in2.txt", lines);
    RunState state;
    prepare(state, budget, debug);
    state.sort.max_keys_in_memory = limit;
    state.do_count = 1;
    const std::vector<Key>* keys[] = {&keys1, &keys2};
    for (int file = 1; file <= 2; ++file) {
      for (const Key& k : *keys[file - 1]) {
        enter_key(state.sort, file, k.key, k.record_number, k.record_number * 10);
        state.input(file).fnr = k.record_number;
      }
      finish_input_file(state.sort, file);
    }
    RecordingHooks hooks(pairs);
    hooks.splits = splits;
    testing_support::StdoutCapture capture;  // the merge trace of --debug=2
    if (idle) {
      compare_keys(state);  // no writers
    } else {
      compare_keys(state, hooks);
    }
    std::string trace = capture.bytes();
    bool kept = std::string(debug) == "2" && state.sort.do_merge;
    EXPECT_EQ(trace, kept ? "Executing keysmerge...\r\n" : "");
    Outcome outcome;
    const ResultNames& n = state.names;
    for (const std::string* name :
         {&n.key_both_in_file1_and_file2, &n.key_only_in_file1, &n.key_only_in_file2,
          &n.key_file1_duplicates, &n.key_file2_duplicates}) {
      outcome.files += *name + ": " + visible(read_file(*name)) + "\n";
    }
    if (std::string(debug) != "0") {
      for (const std::string* name : {&n.debug_key_file1, &n.debug_key_file2,
                                      &n.debug_file1_unique_keys, &n.debug_file2_unique_keys}) {
        outcome.files += *name + ": " + visible(read_file(*name)) + "\n";
      }
    }
    const ResultCounters& c = state.counters;
    outcome.files += "counters " + std::to_string(c.key_both_in_file1_and_file2_counter) + " " +
                     std::to_string(c.key_only_in_file1_counter) + " " +
                     std::to_string(c.key_only_in_file2_counter) + " " +
                     std::to_string(c.key_file1_duplicates_counter) + " " +
                     std::to_string(c.key_file2_duplicates_counter) + "\n";
    outcome.log = hooks.log;
    outcome.path = hooks.path_;
    outcome.parts_taken = hooks.parts_taken;
    outcome.names = testing_support::folder_names();
    return outcome;
  }
};

struct Case {
  const char* name;
  std::vector<Key> keys1, keys2;
  std::string files;  // expected key files (empty: not checked beyond path equality)
};

const Case kCases[] = {
    {"a key that goes on with a blank or a tab",
     {{"x 1", 1}, {"x", 2}, {"a\tb", 3}, {"a", 4}},
     {{"x", 1}, {"a", 2}},
     "file1_and_file2.txt: a\\r\\nx\\r\\n\n"
     "only_in_file1.txt: a\\tb\\r\\nx 1\\r\\n\n"
     "only_in_file2.txt: <missing>\n"
     "key_file1_duplicates.txt: <missing>\n"
     "key_file2_duplicates.txt: <missing>\n"
     "counters 2 2 0 0 0\n"},
    {"duplicates on both sides",
     {{"k", 1}, {"k", 2}, {"k", 3}, {"m", 4}},
     {{"k", 1}, {"z", 2}, {"k", 3}, {"m", 4}, {"m", 5}},
     "file1_and_file2.txt: k\\r\\nm\\r\\n\n"
     "only_in_file1.txt: <missing>\n"
     "only_in_file2.txt: z\\r\\n\n"
     "key_file1_duplicates.txt: k\\r\\n\n"
     "key_file2_duplicates.txt: k\\r\\nm\\r\\n\n"
     "counters 2 0 1 1 2\n"},
    {"last key of file 2 only there, after a run of equal keys",
     {{"b", 1}},
     {{"b", 1}, {"b", 2}, {"c", 3}},
     "file1_and_file2.txt: b\\r\\n\n"
     "only_in_file1.txt: <missing>\n"
     "only_in_file2.txt: c\\r\\n\n"
     "key_file1_duplicates.txt: <missing>\n"
     "key_file2_duplicates.txt: b\\r\\n\n"
     "counters 1 0 1 0 1\n"},
    {"no key in file 2",
     {{"b", 1}, {"a", 2}},
     {},
     "file1_and_file2.txt: <missing>\n"
     "only_in_file1.txt: a\\r\\nb\\r\\n\n"
     "only_in_file2.txt: <missing>\n"
     "key_file1_duplicates.txt: <missing>\n"
     "key_file2_duplicates.txt: <missing>\n"
     "counters 0 2 0 0 0\n"},
    {"record numbers as keys in byte order",
     {{"9", 9}, {"10", 10}},
     {{"10", 10}, {"11", 11}},
     "file1_and_file2.txt: 10\\r\\n\n"
     "only_in_file1.txt: 9\\r\\n\n"
     "only_in_file2.txt: 11\\r\\n\n"
     "key_file1_duplicates.txt: <missing>\n"
     "key_file2_duplicates.txt: <missing>\n"
     "counters 1 1 1 0 0\n"},
    {"keys with commas, blanks, line feeds, carriage returns and high bytes",
     {{"a,b", 1}, {" lead", 2}, {"l\nf", 3}, {"c\rr", 4}, {"\xe9t\xe9", 5}, {"a,b", 6}},
     {{"a,b", 1}, {"l\nf", 2}, {"c\rr", 3}, {"\xe9t\xe9", 4}, {"a", 5}},
     ""},
    {"several keys per record",
     {{"a", 1}, {"b", 1}, {"a", 2}, {"c", 2}, {"a", 3}},
     {{"c", 1}, {"a", 1}, {"b", 2}, {"a", 2}},
     ""},
};

TEST_F(KeyCompareTest, BothPathsGiveTheSameFilesAndHookCalls) {
  for (const Case& c : kCases) {
    for (bool pairs : {false, true}) {
      for (const char* debug : {"0", "1", "2"}) {
        Outcome in_memory = run(c.keys1, c.keys2, 1ull << 30, pairs, debug);
        EXPECT_EQ(in_memory.path, ComparisonPath::kInMemory) << c.name;
        if (!c.files.empty() && std::string(debug) == "0") {
          EXPECT_EQ(in_memory.files, c.files) << c.name;
        }
        // A chunk per key, and a budget that makes a few chunks of several keys; with --debug=2
        // every merge is written out, otherwise the last one is read as it is made.
        for (uint64_t budget : {1, 16}) {
          Outcome merged = run(c.keys1, c.keys2, budget, pairs, debug);
          std::string what = std::string(c.name) + ", budget " + std::to_string(budget) +
                             (pairs ? ", pairs" : "") + ", debug " + debug;
          EXPECT_EQ(merged.path, ComparisonPath::kMerge) << what;
          EXPECT_EQ(merged.files, in_memory.files) << what;
          EXPECT_EQ(merged.log, in_memory.log) << what;
        }
      }
    }
  }
}

TEST_F(KeyCompareTest, HookCallsOfAKeyInBothFiles) {
  // Twice in file 1, three times in file 2: every file-1 record meets every file-2 record.
  Outcome outcome = run({{"k", 1}, {"k", 4}, {"o", 5}}, {{"k", 2}, {"k", 3}, {"k", 7}}, 1, true);
  EXPECT_EQ(outcome.log,
            "begin\n"
            "both2 k 2@20\nboth2 k 3@30\nboth2 k 7@70\n"
            "both1 k 1@10\npair k 1@10 2@20\npair k 1@10 3@30\npair k 1@10 7@70\n"
            "both1 k 4@40\npair k 4@40 2@20\npair k 4@40 3@30\npair k 4@40 7@70\n"
            "done k 0\n"
            "only1 o 5@50\ndone o 1\n"
            "end\n");
  // Without pairs the same records, each once.
  Outcome records = run({{"k", 1}, {"k", 4}}, {{"k", 2}, {"k", 3}}, 1, false);
  EXPECT_EQ(records.log,
            "begin\nboth2 k 2@20\nboth2 k 3@30\nboth1 k 1@10\nboth1 k 4@40\ndone k 0\nend\n");
}

TEST_F(KeyCompareTest, FirstRecordOfAKeyIsReadBackOrTheRunFails) {
  struct Case {
    const char* name;
    std::string input;
    uint64_t offset;
    const char* unique_keys;  // nullptr: a host failure
  };
  const Case cases[] = {
      {"record read back", "x\nk 1\n", 2, "k 1\r\n"},
      {"empty first record behind a byte order mark", "\xef\xbb\xbf", 3, "\r\n"},
      {"input shorter than when it was read", "x\nk 1\n", 20, nullptr},
  };
  for (const Case& c : cases) {
    for (uint64_t budget : {uint64_t{1} << 30, uint64_t{1}}) {
      for (const char* debug : {"1", "2"}) {
        std::string what =
            std::string(c.name) + ", budget " + std::to_string(budget) + ", debug " + debug;
        testing_support::clear_folder();
        testing_support::write_file("in1.txt", c.input);
        RunState state;
        prepare(state, budget, debug);
        enter_key(state.sort, 1, "k", 1, c.offset);
        state.input1.fnr = 1;
        finish_input_file(state.sort, 1);
        finish_input_file(state.sort, 2);
        bool failed = false;
        {
          testing_support::StdoutCapture capture;  // the merge trace of --debug=2
          try {
            compare_keys(state);
          } catch (const HostFailure&) {
            failed = true;
          }
          capture.bytes();
        }
        EXPECT_EQ(failed, c.unique_keys == nullptr) << what;
        if (c.unique_keys != nullptr) {
          EXPECT_EQ(visible(read_file(state.names.debug_file1_unique_keys)), visible(c.unique_keys))
              << what;
        }
      }
    }
  }
}

TEST_F(KeyCompareTest, RestOfFile2HeldInMemoryJoinsTheLastMerge) {
  // Sort-key lines of 12 bytes and a budget of two lines: file 2 writes `chunks` chunks and
  // keeps its last key in memory. That key is the chunk behind the last one written; where the
  // last merge would not take it (4 chunks, 10 + 10), it is written as a chunk after all.
  for (int chunks : {0, 1, 2, 3, 4, 5, 9, 10, 11, 19, 20}) {
    auto key = [](uint64_t n) {
      std::string text = "k";
      text += std::to_string(n);
      return text;
    };
    std::vector<Key> keys1, keys2;
    for (uint64_t n = 0; n < 5; ++n) keys1.push_back({key(10 + n * 7 % 13), 10 + n});
    // Runs of equal keys cross chunks and the part held in memory.
    for (uint64_t n = 0; n <= 2 * static_cast<uint64_t>(chunks); ++n) {
      keys2.push_back({key(10 + n % 5), 10 + n});
    }
    for (bool pairs : {false, true}) {
      std::string what = std::to_string(chunks) + " chunks" + (pairs ? ", pairs" : "");
      Outcome in_memory = run(keys1, keys2, 1ull << 30, pairs);
      Outcome merged = run(keys1, keys2, 24, pairs);
      EXPECT_EQ(merged.path, ComparisonPath::kMerge) << what;
      EXPECT_EQ(merged.files, in_memory.files) << what;
      EXPECT_EQ(merged.log, in_memory.log) << what;
      EXPECT_EQ(merged.names, in_memory.names) << what;  // no chunk left behind
    }
  }
}

TEST_F(KeyCompareTest, KeyLimitReachedWithIndexesInMemory) {
  // 4 distinct keys in file 1, 3 in file 2. The limit is looked at once per file: reaching it
  // takes the merge path, whose comparison reads the indexes still in memory (and the chunks
  // the budget wrote, if any) and writes what the in-memory comparison writes.
  const std::vector<Key> keys1 = {{"d", 1}, {"b", 2}, {"a", 3}, {"b", 4}, {"c", 5}};
  const std::vector<Key> keys2 = {{"b", 1}, {"e", 2}, {"a", 3}, {"e", 4}};
  struct Case {
    uint64_t limit;
    uint64_t budget;
    ComparisonPath path;
  };
  const Case cases[] = {
      {8, 1ull << 30, ComparisonPath::kInMemory},
      {7, 1ull << 30, ComparisonPath::kMerge},  // reached exactly by the last key of file 2
      {4, 1ull << 30, ComparisonPath::kMerge},  // reached in file 1 alone
      // Key lines of 8 bytes: the budget writes file 1 as a chunk at its last key; or both
      // indexes at the third key of file 2, the limit reached in file 1 or not at all.
      {4, 40, ComparisonPath::kMerge},
      {4, 60, ComparisonPath::kMerge},
      {9, 60, ComparisonPath::kMerge},
  };
  for (const Case& c : cases) {
    for (bool pairs : {false, true}) {
      std::string what = "limit " + std::to_string(c.limit) + ", budget " +
                         std::to_string(c.budget) + (pairs ? ", pairs" : "");
      Outcome in_memory = run(keys1, keys2, 1ull << 30, pairs);
      Outcome limited = run(keys1, keys2, c.budget, pairs, "0", c.limit);
      EXPECT_EQ(limited.path, c.path) << what;
      EXPECT_EQ(limited.files, in_memory.files) << what;
      EXPECT_EQ(limited.log, in_memory.log) << what;
      EXPECT_EQ(limited.names, in_memory.names) << what;  // no chunk left behind
    }
  }
}

// With nothing but the key files to write, large indexes are walked in parts side by side;
// the files and counters are those of one walk, in memory and on the merge path whose indexes
// stayed in memory.
TEST_F(KeyCompareTest, PartsWalkedSideBySideWriteTheFilesOfOneWalk) {
  std::vector<Key> keys1, keys2;
  uint64_t seed = 12345;
  auto next_key = [&seed](uint64_t pool) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::string key = std::to_string((seed >> 33) % pool);
    key.insert(key.begin(), 'k');
    // Some keys hold a line feed or carriage return (escaped in chunk files, where a part's
    // cut must still fall between lines).
    static const char* const kEnds[] = {"", "\r", "\n", "\r\n"};
    if ((seed >> 33) % 50 == 0) key += kEnds[(seed >> 40) % 4];
    return key;
  };
  for (uint64_t r = 1; r <= 200000; ++r) keys1.push_back({next_key(150000), r});
  for (uint64_t r = 1; r <= 150000; ++r) keys2.push_back({next_key(300000), r});
  // In memory, on the merge path with both indexes held, and with chunk files written (the
  // last merges then read in parts).
  struct Budget {
    uint64_t bytes;
    uint64_t limit;
  };
  const Budget budgets[] = {
      {1ull << 30, kMaxKeysInMemory}, {1ull << 30, 1000}, {1u << 20, kMaxKeysInMemory}};
  for (const Budget& budget : budgets) {
    set_worker_threads(1);
    Outcome one = run(keys1, keys2, budget.bytes, false, "0", budget.limit, true);
    set_worker_threads(4);
    Outcome several = run(keys1, keys2, budget.bytes, false, "0", budget.limit, true);
    set_worker_threads(0);
    EXPECT_EQ(several.files, one.files) << "budget " << budget.bytes << " limit " << budget.limit;
    EXPECT_EQ(several.names, one.names) << "budget " << budget.bytes << " limit " << budget.limit;
  }
  // Hooks that split: each part's calls are those of one walk over its keys, taken in order
  // (with pairs; runs of equal keys in both files); hooks that do not split see one walk.
  keys1.resize(150000);
  for (const Budget& budget : budgets) {
    for (bool splits : {true, false}) {
      set_worker_threads(1);
      Outcome one = run(keys1, keys2, budget.bytes, true, "0", budget.limit, false, splits);
      set_worker_threads(4);
      Outcome several = run(keys1, keys2, budget.bytes, true, "0", budget.limit, false, splits);
      set_worker_threads(0);
      const std::string what = std::to_string(splits) + " budget " + std::to_string(budget.bytes) +
                               " limit " + std::to_string(budget.limit);
      EXPECT_EQ(several.files, one.files) << what;
      EXPECT_TRUE(several.log == one.log) << what;
      EXPECT_EQ(several.path, one.path);
      EXPECT_EQ(one.path, budget.limit == 1000 || budget.bytes < (1u << 30)
                              ? ComparisonPath::kMerge
                              : ComparisonPath::kInMemory);
      EXPECT_EQ(several.parts_taken, splits ? 32 : 0) << what;
    }
  }
}

TEST_F(KeyCompareTest, MergePathRemovesItsChunksUnlessKept) {
  Outcome outcome = run({{"a", 1}, {"b", 2}, {"c", 3}}, {{"b", 1}}, 1, false);
  // Every chunk is gone once read.
  EXPECT_EQ(outcome.names, (std::vector<std::string>{"file1_and_file2.txt", "in1.txt", "in2.txt",
                                                     "only_in_file1.txt"}));
  // With --debug=2 every merge level and the merged files stay.
  Outcome kept = run({{"a", 1}, {"b", 2}, {"c", 3}}, {{"b", 1}}, 1, false, "2");
  EXPECT_EQ(kept.names,
            (std::vector<std::string>{
                "$9mergekey1tmp.1$", "$9mergekey1tmp.2$", "$9mergekey1tmp.3$", "$9mergekey1tmp.4$",
                "debug_file1_merged.txt", "debug_file1_unique_keys.txt", "debug_file2_merged.txt",
                "debug_file2_unique_keys.txt", "debug_key_file1.txt", "debug_key_file2.txt",
                "file1_and_file2.txt", "in1.txt", "in2.txt", "only_in_file1.txt"}));
}

}  // namespace
}  // namespace morvane
