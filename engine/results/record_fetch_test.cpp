#include "engine/results/record_fetch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::visible;

class RecordFetchTest : public testing_support::WorkingFolderTest {
 protected:
  // Input 1 is "in.txt" with `bytes`, split at commas, one header line.
  void prepare(const std::string& bytes, bool csv) {
    testing_support::write_file("in.txt", bytes);
    state_.input1.name = "in.txt";
    state_.input1.FS = Separator::make(",");
    state_.input1.headernumber = 1;
    state_.OPTION_VALUES.set("--csv1", csv ? "1" : "0");
    state_.read_switches();
  }

  // Every data record read in order: "number@offset fields|raw".
  std::string in_order() {
    RecordFetcher fetcher(state_, 1, RecordFetcher::Access::kInOrder);
    std::string out;
    while (fetcher.next_data_record()) {
      out += std::to_string(fetcher.record_number()) + "@" + std::to_string(fetcher.offset()) +
             " " + show(fetcher) + "\n";
    }
    return out;
  }

  static std::string show(const RecordFetcher& fetcher) {
    std::string shown;
    for (std::string_view f : fetcher.record().fields()) {
      shown.push_back('[');
      shown.append(f);
      shown.push_back(']');
    }
    shown.push_back('|');
    shown.append(fetcher.raw());
    return visible(shown);
  }

  RunState state_;
};

// Records are numbered as the reading loop numbers them (header lines counted, a CSV record over
// several lines once, the first without its byte order mark), and the same records come back
// when fetched by their offsets in any order.
TEST_F(RecordFetchTest, InOrderAndByOffsetAgree) {
  struct Case {
    const char* name;
    std::string bytes;
    bool csv;
    std::string expected;
  } cases[] = {
      {"line ends", "h\r\na,b\rc\n\nd", false, "2@3 [a][b]|a,b\n3@7 [c]|c\n4@9 []|\n5@10 [d]|d\n"},
      {"CSV over lines", "h\n1,\"x\ny\",2\n\"q,r\"\n", true,
       "2@2 [1][x\\ny][2]|1,\"x\\ny\",2\n3@12 [q,r]|\"q,r\"\n"},
      {"byte order mark on the header", "\xEF\xBB\xBFh\nz\n", false, "2@5 [z]|z\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      prepare(c.bytes, c.csv);
      std::string listed = in_order();
      EXPECT_EQ(listed, c.expected);
      // Fetch each listed record again, last first.
      std::vector<std::pair<uint64_t, std::string>> records;
      for (size_t at = 0; at < listed.size();) {
        size_t end = listed.find('\n', at);
        std::string line = listed.substr(at, end - at);
        size_t space = line.find(' ');
        records.push_back({std::stoull(line.substr(line.find('@') + 1)), line.substr(space + 1)});
        at = end + 1;
      }
      RecordFetcher fetcher(state_, 1, RecordFetcher::Access::kByOffset);
      for (auto it = records.rbegin(); it != records.rend(); ++it) {
        fetcher.fetch(it->first);
        EXPECT_EQ(show(fetcher), it->second) << "offset " << it->first;
      }
    }
  }
}

// A record that is gone from its offset (the input shrank during the run) is a host failure; a
// first record that held only a byte order mark is the one empty record at the end of its file.
TEST_F(RecordFetchTest, RecordGoneFromItsOffset) {
  prepare("h\nab\n", false);
  RecordFetcher fetcher(state_, 1, RecordFetcher::Access::kByOffset);
  EXPECT_THROW(fetcher.fetch(5), HostFailure);  // the end of the file
  EXPECT_THROW(fetcher.fetch(40), HostFailure);

  prepare("\xEF\xBB\xBF", false);
  RecordFetcher bom_only(state_, 1, RecordFetcher::Access::kByOffset);
  bom_only.fetch(3);
  EXPECT_EQ(show(bom_only), "[]|");
}

// A file shorter than where its reading phase stopped has shrunk since: opening it again, by
// offset or in order, is a host failure; so is an in-order walk that ends short of that point.
// A file read to its end, or one that grew, is read as it is.
TEST_F(RecordFetchTest, FileShorterThanWhenItWasRead) {
  prepare("h\nab\ncd\n", false);
  state_.input1.bytes_read = 20;
  EXPECT_THROW(RecordFetcher(state_, 1, RecordFetcher::Access::kByOffset), HostFailure);
  EXPECT_THROW(RecordFetcher(state_, 1, RecordFetcher::Access::kInOrder), HostFailure);

  state_.input1.bytes_read = 8;
  EXPECT_EQ(in_order(), "2@2 [ab]|ab\n3@5 [cd]|cd\n");
  state_.input1.bytes_read = 5;
  EXPECT_EQ(in_order(), "2@2 [ab]|ab\n3@5 [cd]|cd\n");

  state_.input1.bytes_read = 8;
  RecordFetcher walk(state_, 1, RecordFetcher::Access::kInOrder);
  testing_support::write_file("in.txt", "h\nab\n");  // the same file, truncated
  EXPECT_TRUE(walk.next_data_record());
  EXPECT_THROW(walk.next_data_record(), HostFailure);
}

}  // namespace
}  // namespace morvane
