// The field difference report through a whole run: its levels over the same two files, and
// what the INFORMATION section shows at --debug=2, each on both comparison paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cli/main_flow.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::StdoutCapture;
using testing_support::visible;
using testing_support::write_file;

class DifaReportTest : public testing_support::WorkingFolderTest {
 protected:
  // Key 1 equal, key 2 one field different, key 3 two, key 4 only in file 1, key 5 only in
  // file 2; file 2's columns in another order.
  void SetUp() override {
    WorkingFolderTest::SetUp();
    write_file("a.csv",
               "id,name,city,amount\n1,Ann,Oslo,10\n2,Bob,Rome,20\n3,Cid,Kiev,30\n"
               "4,Dan,Lima,40\n");
    write_file("b.csv",
               "id,city,name,amount\n1,Oslo,Ann,10\n2,Paris,Bob,20\n3,Kiev,Cyd,31\n"
               "5,Nice,Eve,50\n");
  }

  // The report after a run with `options`, once in memory and once on the merge path; both
  // must agree. CR LF become "\n".
  std::string report(const std::vector<std::string>& options) {
    std::string reports[2];
    for (int merge = 0; merge < 2; ++merge) {
      std::vector<std::string> argv{"morvane",    "a.csv",          "b.csv", "--fs=,",
                                    "--header=1", "--key=fname=id", "--difa"};
      argv.insert(argv.end(), options.begin(), options.end());
      if (merge == 1) argv.push_back("--largefiles=1b");
      StdoutCapture capture;
      EXPECT_EQ(run_engine(argv), 1);
      capture.finish();
      std::string text = read_file("differences_fields.txt");
      for (char c : text) {
        if (c != '\r') reports[merge] += c;
      }
    }
    EXPECT_EQ(reports[0], reports[1]);
    return reports[0];
  }
  // The part after "RESULTS" and its rule.
  std::string results(const std::vector<std::string>& options) {
    std::string text = report(options);
    const std::string start = "RESULTS\n" + std::string(26, '-') + "\n";
    size_t at = text.find(start);
    return at == std::string::npos ? "<no RESULTS>\n" + text : text.substr(at + start.size());
  }
};

std::string heading(const char* key, bool different) {
  return std::string("Record with key \"") + key +
         (different ? "\" is different:\n" : "\" is equal:\n") + " file 1 row no. " + key +
         " compared with file 2 row no. " + key + "\n";
}
std::string field(bool differs, int field1, int field2, const char* name, const char* value1,
                  const char* value2) {
  return std::string(differs ? "  " : "  no ") + "difference in file 1 field no. " +
         std::to_string(field1) + " - file 2 field no. " + std::to_string(field2) +
         "\n   field name: " + name + "\n    file 1 > " + value1 + " <\n    file 2 > " + value2 +
         " <\n\n";
}
const std::string kEnd = std::string(73, '-') + "\n\n";

TEST_F(DifaReportTest, LevelsChooseRecordsAndFieldBlocks) {
  const std::string id1 = field(false, 1, 1, "id", "1", "1");
  const std::string all1 = id1 + field(false, 2, 3, "name", "Ann", "Ann") +
                           field(false, 3, 2, "city", "Oslo", "Oslo") +
                           field(false, 4, 4, "amount", "10", "10");
  const std::string city2 = field(true, 3, 2, "city", "Rome", "Paris");
  const std::string all2 = field(false, 1, 1, "id", "2", "2") +
                           field(false, 2, 3, "name", "Bob", "Bob") + city2 +
                           field(false, 4, 4, "amount", "20", "20");
  const std::string name3 = field(true, 2, 3, "name", "Cid", "Cyd");
  const std::string amount3 = field(true, 4, 4, "amount", "30", "31");
  const std::string all3 = field(false, 1, 1, "id", "3", "3") + name3 +
                           field(false, 3, 2, "city", "Kiev", "Kiev") + amount3;
  const std::string equal1 = heading("1", false);
  const std::string differ2 = heading("2", true);
  const std::string differ3 = heading("3", true);
  const std::string only = "Record with key \"4\" exists only in file 1 row no. 4\n\n" + kEnd +
                           "Record with key \"5\" exists only in file 2 row no. 4\n\n" + kEnd;

  const std::string by_level[5] = {
      // 0: the differing field pairs of the differing records.
      differ2 + city2 + kEnd + differ3 + name3 + amount3 + kEnd,
      // 1: every record, every field pair.
      equal1 + all1 + kEnd + differ2 + all2 + kEnd + differ3 + all3 + kEnd,
      // 2: an equal record with all its field pairs, a differing one with its differences.
      equal1 + all1 + kEnd + differ2 + city2 + kEnd + differ3 + name3 + amount3 + kEnd,
      // 3: no field pairs, one empty line instead.
      equal1 + "\n" + kEnd + differ2 + "\n" + kEnd + differ3 + "\n" + kEnd,
      // 4: differences only; an equal record ends with one empty line.
      equal1 + "\n" + kEnd + differ2 + city2 + kEnd + differ3 + name3 + amount3 + kEnd,
  };
  for (int level = 0; level <= 9; ++level) {
    std::string expected = by_level[level % 5];
    // Levels 5 to 9 add the records whose key is in one file only (after key 3).
    if (level >= 5) expected += only;
    EXPECT_EQ(visible(results({"--difa_level=" + std::to_string(level)})), visible(expected))
        << "level " << level;
  }
}

TEST_F(DifaReportTest, InformationSectionAtDebugTwoListsCommonFields) {
  std::string text = report({"--debug=2", "--dife=fnames=city"});
  EXPECT_NE(text.find("excluded fields: city\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"field name\"):\ncommon fields: id, name, city, amount\n"
                      "1 \"id\" <-> 1 \"id\",\n2 \"name\" <-> 3 \"name\",\n"
                      "4 \"amount\" <-> 4 \"amount\"\n\n\nRESULTS\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace morvane
