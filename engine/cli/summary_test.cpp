/*
 * Checks the exact text and the exit status of print_summary() against small files created in a
 * working folder. The fixture writes the files, sets the options, and captures standard output
 * around the call. One test varies which key files exist and looks at status and warning; the
 * other fills in counters by hand and looks at headings, order and counts.
 */
#include "engine/cli/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::StdoutCapture;
using testing_support::write_file;

class SummaryTest : public testing_support::WorkingFolderTest {
 protected:
  // Runs the summary with the given options and files present; returns its output.
  std::string summary(const std::vector<std::pair<std::string, std::string>>& options,
                      const std::vector<std::string>& files, int* status) {
    for (const std::string& file : files) write_file(file, "x\r\n");
    // The default goes in first, so an entry in options such as --debug 1 replaces it.
    // read_switches() follows once the options are complete.
    state_.OPTION_VALUES.set("--debug", "0");
    for (const auto& [key, value] : options) state_.OPTION_VALUES.set(key, value);
    state_.read_switches();
    StdoutCapture capture;
    *status = print_summary(state_);
    return capture.finish();
  }
  RunState state_;
};

const char kHead[] =
    "*** Statistics ***\n"
    "file1 (ARGV[1]: 0 rows) and file2 (ARGV[2]: 0 rows) successfully processed.\n"
    "-> Result files:\n"
    "Key files:\n";
const char kWarning[] = "WARNING: [LOGIC] missing key result files, please check your options\n";

TEST_F(SummaryTest, ExitStatusFollowsTheKeyFiles) {
  struct Case {
    std::vector<std::string> files;
    // Independent of the status: a lone only_in_file1.txt gives the warning with status 1, an
    // empty folder gives it with status 0.
    bool warning;
    int status;
  };
  const Case cases[] = {
      {{"file1_and_file2.txt"}, false, 0},
      {{"file1_and_file2.txt", "only_in_file2.txt"}, false, 1},
      {{"only_in_file1.txt"}, true, 1},
      {{"only_in_file1.txt", "only_in_file2.txt"}, false, 1},
      {{}, true, 0},
      {{"key_file1_duplicates.txt"}, true, 0},
  };
  for (const Case& c : cases) {
    // Empties the folder between cases. A file1_and_file2.txt left from the first case would
    // suppress the warning expected in the third.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    // No case expects -1, so a status that was not written fails the comparison.
    int status = -1;
    std::string text = summary({}, c.files, &status);
    std::string listed;
    // Each case has to name its files in the order the summary prints them.
    for (const std::string& file : c.files) listed += "  " + file + "\n";
    std::string what = c.files.empty() ? "no file" : c.files[0] + " ...";
    EXPECT_EQ(text, kHead + listed + (c.warning ? kWarning : "")) << what;
    EXPECT_EQ(status, c.status) << what;
  }
}

TEST_F(SummaryTest, ListsFilesUnderTheirHeadingsWithCounters) {
  state_.input1.fnr = 12;  // two header lines for one header record, ten data records
  state_.input1.headernumber = 2;
  state_.input1.HEADERARGV[1] = "a\nb";
  state_.input2.fnr = 7;
  // The files hold one line each, so these differing numbers show that the printed counts come
  // from the counters and not from the contents.
  state_.counters.key_both_in_file1_and_file2_counter = 3;
  state_.counters.key_file2_duplicates_counter = 1;
  state_.counters.key_only_in_file1_values_counter = 4;
  state_.counters.diff_fields_file_counter = 2;
  state_.counters.joined_key_file1_leftjoin_values_counter = 5;
  int status = -1;
  // The names are passed out of order on purpose of the comparison: the output follows the fixed
  // order in print_summary().
  std::string text = summary(
      {{"--count", "1"}, {"--value", "1"}, {"--difa", "1"}, {"--debug", "1"}},
      {"key_file2_duplicates.txt", "file1_and_file2.txt", "joined_key_file1_leftjoin_values.txt",
       "only_in_file1_values.txt", "differences_fields.txt", "debug_key_file1_adjusted.txt",
       "debug_file2_unique_keys.txt", "debug_key_file1.txt"},
      &status);
  EXPECT_EQ(text,
            "*** Statistics ***\n"
            "file1 (ARGV[1]: 11 rows) and file2 (ARGV[2]: 7 rows) successfully processed.\n"
            "-> Result files:\n"
            "Key files:\n"
            "  file1_and_file2.txt (3 items #Identical)\n"
            "  key_file2_duplicates.txt (1 items)\n"
            "Value files:\n"
            "  only_in_file1_values.txt (4 records)\n"
            // A join file is listed whenever it exists.
            "  joined_key_file1_leftjoin_values.txt (5 records)\n"
            "Difference files:\n"
            "  differences_fields.txt (2 records #Modifications)\n"
            "Debug files:\n"
            "  debug_key_file1.txt\n"
            "  debug_file2_unique_keys.txt\n"
            "  debug_key_file1_adjusted.txt\n");
  // The values file of keys only in file1 does not count as a key file, so the common keys alone
  // decide and the status stays 0.
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace morvane
