#include "engine/results/value_differences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::read_file;

class ValueDifferencesTest : public testing_support::WorkingFolderTest {
 protected:
  // --diff on field 2 of in1.txt and in2.txt (blank-separated), with a budget of `budget`
  // bytes.
  static void prepare(RunState& state, uint64_t budget) {
    state.OPTION_VALUES.set("--diff", "1");
    state.OPTION_VALUES.set("--dif1", "2");
    state.OPTION_VALUES.set("--dif2", "2");
    state.input1.name = "in1.txt";
    state.input2.name = "in2.txt";
    state.input1.FS = Separator::make(" ");
    state.input2.FS = Separator::make(" ");
    state.sort.maxbuffer = budget;
    state.do_count = 1;
  }
};

struct Line {
  std::string text;
  uint64_t offset;
};

// Writes `count` lines "k<n> <value>" and returns them with their offsets.
std::vector<Line> write_lines(const std::string& name, int count, const std::string& prefix) {
  std::vector<Line> lines;
  std::string bytes;
  for (int n = 0; n < count; ++n) {
    // Every seventh value of file 2 is written like file 1's, so most pairs differ and some
    // do not.
    std::string text = "k";
    text += std::to_string(n);
    text += ' ';
    text += prefix == "b" && n % 7 == 0 ? std::string("a") : prefix;
    text += std::to_string(n % 5);
    lines.push_back({text, bytes.size()});
    bytes += lines.back().text + "\n";
  }
  testing_support::write_file(name, bytes);
  return lines;
}

// Many pairs, more than are gathered before comparing: one file-1 record meets a long run of
// file-2 records (its value is kept across the gathered batches), then records change with
// every pair. Files held in memory and files read by seeking give the same result, in the
// order the pairs came.
TEST_F(ValueDifferencesTest, PairsAreComparedInTheOrderTheyCame) {
  for (uint64_t budget : {uint64_t{1} << 30, uint64_t{1}}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    testing_support::clear_folder();
    std::vector<Line> lines1 = write_lines("in1.txt", 300, "a");
    std::vector<Line> lines2 = write_lines("in2.txt", 300, "b");
    RunState state;
    prepare(state, budget);

    struct Pair {
      size_t line1, line2;
    };
    std::vector<Pair> pairs;
    for (size_t j = 0; j < 150; ++j) pairs.push_back({3, j});
    for (size_t i = 0; i < 300; ++i) pairs.push_back({i, 299 - i});

    std::unique_ptr<ComparisonHooks> writer = prepare_value_differences(state);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->wants_pairs());
    writer->begin(ComparisonPath::kInMemory);
    std::string expected_values, expected1, expected2;
    uint64_t differences = 0;
    for (size_t p = 0; p < pairs.size(); ++p) {
      const Line& l1 = lines1[pairs[p].line1];
      const Line& l2 = lines2[pairs[p].line2];
      std::string key = "key" + std::to_string(p);
      writer->pair(key, {pairs[p].line1 + 1, l1.offset}, {pairs[p].line2 + 1, l2.offset});
      std::string value1 = l1.text.substr(l1.text.find(' ') + 1);
      std::string value2 = l2.text.substr(l2.text.find(' ') + 1);
      if (value1 == value2) continue;
      ++differences;
      expected_values += "*** Differences file1 and file2 for key: " + key + "\r\n" + value1 +
                         "\r\n" + value2 + "\r\n";
      expected1 += l1.text + "\r\n";
      expected2 += l2.text + "\r\n";
    }
    writer->end();

    EXPECT_EQ(read_file("differences_values.txt"), expected_values);
    EXPECT_EQ(read_file("differences_file1.txt"), expected1);
    EXPECT_EQ(read_file("differences_file2.txt"), expected2);
    EXPECT_EQ(state.counters.diff_values_file_counter, differences);
    EXPECT_EQ(state.counters.diff_file1_counter, differences);
    EXPECT_EQ(state.counters.diff_file2_counter, differences);
    EXPECT_GT(differences, 0u);
    EXPECT_LT(differences, pairs.size());
  }
}

// A record that is no longer where its offset says (the input changed during the run) stops
// the run as a host failure instead of leaving the pair out.
TEST_F(ValueDifferencesTest, RecordMissingAtItsOffsetIsAHostFailure) {
  for (uint64_t budget : {uint64_t{1} << 30, uint64_t{1}}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    testing_support::clear_folder();
    testing_support::write_file("in1.txt", "k a\n");
    testing_support::write_file("in2.txt", "k b\n");
    RunState state;
    prepare(state, budget);
    std::unique_ptr<ComparisonHooks> writer = prepare_value_differences(state);
    writer->begin(ComparisonPath::kInMemory);
    writer->pair("k", {1, 0}, {1, 0});
    writer->pair("k", {2, 100}, {1, 0});
    EXPECT_THROW(writer->end(), HostFailure);
  }
}

}  // namespace
}  // namespace morvane
