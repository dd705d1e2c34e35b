#include "engine/sort/record_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/test_support.h"
#include "engine/sort/key_store.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

using testing_support::exists;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::visible;
using testing_support::write_file;

const std::string kStem = "3mergevalue1tmp";

std::string lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class RecordOrderTest : public testing_support::WorkingFolderTest {};

// The ordered list of a selection: each line once, by record number (padded to the width of
// the file's last record number, so that 10 follows 9), pairs by file-1 and then file-2 record
// number with a line without partner first; the same list whatever the budget.
TEST_F(RecordOrderTest, OrdersByRecordNumberWithinAnyBudget) {
  struct Case {
    const char* name;
    bool pairs;
    int width, partner_width;
    std::vector<std::string> selection;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      // clang-format off
      {"records by number, not by key or text", false, 2, 0,
       {"10,50,a", "3,9,z", "7,30,b"},
       {"3,9,03", "7,30,07", "10,50,10"}},
      {"a record under several keys, next to each other or not, once", false, 2, 0,
       {"3,9,a", "3,9,b", "12,80,a", "3,9,c", "12,80,a"},
       {"3,9,03", "12,80,12"}},
      {"pairs by file-1, then file-2 number; without partner first", true, 2, 2,
       {"2,5,10,40", "2,5,3,12", "1,0,,", "2,5,,", "1,0,3,12"},
       {"1,0,01,,,", "1,0,01,03,12,3", "2,5,02,,,", "2,5,02,03,12,3", "2,5,02,10,40,10"}},
      {"file-2 numbers padded to file 2's width", true, 1, 3,
       {"4,7,100,900", "4,7,25,300", "4,7,9,80"},
       {"4,7,4,009,80,9", "4,7,4,025,300,25", "4,7,4,100,900,100"}},
      {"a pair met twice, next to each other or not, once", true, 1, 1,
       {"1,0,3,12", "1,0,3,12", "2,5,3,12", "1,0,3,12", "2,5,,", "2,5,,"},
       {"1,0,1,3,12,3", "2,5,2,,,", "2,5,2,3,12,3"}},
      // clang-format on
  };
  for (const Case& c : cases) {
    // A large budget (one chunk), one byte (a chunk per line), and a few lines per chunk.
    for (uint64_t budget : {uint64_t{1} << 20, uint64_t{1}, uint64_t{40}}) {
      testing_support::clear_folder();
      write_file("selection.txt", lines(c.selection));
      RecordOrder order;
      order.pairs = c.pairs;
      order.width = c.width;
      order.partner_width = c.partner_width;
      order.budget = budget;
      int filecounter = 99;
      order_selection("selection.txt", order, kStem, filecounter, "list.txt");
      std::string what = std::string(c.name) + ", budget " + std::to_string(budget);
      EXPECT_EQ(visible(read_file("list.txt")), visible(lines(c.list))) << what;
      if (budget == 1) {
        EXPECT_GE(filecounter, 2) << what;
      }
      // The chunks are gone.
      EXPECT_EQ(folder_names(), (std::vector<std::string>{"list.txt", "selection.txt"})) << what;
    }
  }
}

TEST_F(RecordOrderTest, KeptChunks) {
  write_file("selection.txt", lines({"2,4,b", "1,0,a", "3,8,c"}));
  RecordOrder order;
  order.width = 1;
  order.budget = 1;
  order.keep_chunks = true;
  int filecounter = 0;
  order_selection("selection.txt", order, kStem, filecounter, "list.txt");
  EXPECT_EQ(visible(read_file("list.txt")), visible(lines({"1,0,1", "2,4,2", "3,8,3"})));
  // Three chunks, merged pairwise into 4 and then 5, which became the list.
  EXPECT_EQ(filecounter, 5);
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(exists(chunk_file_name(kStem, i))) << i;
  EXPECT_FALSE(exists(chunk_file_name(kStem, 5)));
}

TEST_F(RecordOrderTest, MissingOrEmptySelectionGivesNoList) {
  for (bool empty_file : {false, true}) {
    testing_support::clear_folder();
    if (empty_file) write_file("selection.txt", "");
    RecordOrder order;
    order.width = 3;
    order.budget = 1;
    int filecounter = 7;  // from an earlier use of the stem
    order_selection("selection.txt", order, kStem, filecounter, "list.txt");
    EXPECT_EQ(filecounter, 0) << empty_file;
    EXPECT_FALSE(exists("list.txt")) << empty_file;
  }
}

TEST(RecordOrderPartnerTest, PartnerOffsetOfAnOrderedPair) {
  struct Case {
    const char* key;
    bool partner;
    uint64_t offset2;
  };
  const Case cases[] = {
      {"01,03,12,3", true, 12},
      {"4,100,900,100", true, 900},
      {"2,0009,0,9", true, 0},
      {"01,,,", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t offset2 = 77;
    EXPECT_EQ(pair_partner_offset(c.key, &offset2), c.partner) << c.key;
    if (c.partner) {
      EXPECT_EQ(offset2, c.offset2) << c.key;
    }
  }
}

}  // namespace
}  // namespace morvane
