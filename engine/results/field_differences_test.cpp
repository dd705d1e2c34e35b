/*
 * Checks that check_csv flags records with more fields than the header, prints its warning once
 * per input file, and marks the report in ALREADYPRINTED.
 */
#include "engine/results/field_differences.h"

#include <gtest/gtest.h>

#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

TEST(CheckCsvTest, WarnsOncePerFileAndMarksTheReport) {
  RunState state;
  state.input1.name = "one.csv";
  state.input2.name = "two.csv";
  const std::string& report = state.names.diff_fields_file;
  testing_support::StdoutCapture capture;
  EXPECT_FALSE(check_csv(state, 1, 3, 3));
  EXPECT_EQ(state.ALREADYPRINTED.count(report), 0u);
  EXPECT_TRUE(check_csv(state, 1, 4, 3));
  EXPECT_EQ(state.ALREADYPRINTED[report], "001");
  EXPECT_TRUE(check_csv(state, 1, 5, 3));
  // Other marks are already set here: file 2's issue must change only the third character, turning
  // 110 into 111.
  state.ALREADYPRINTED[report] = "110";
  EXPECT_TRUE(check_csv(state, 2, 9, 3));
  EXPECT_EQ(state.ALREADYPRINTED[report], "111");
  EXPECT_EQ(capture.bytes(),
            "WARNING: [CSV PARSING] there have been CSV parsing issues with file one.csv\r\n"
            "WARNING: [CSV PARSING] there have been CSV parsing issues with file two.csv\r\n");
}

}  // namespace
}  // namespace morvane
