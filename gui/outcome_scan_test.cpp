/*
 * Runs scan_outcome over a table of texts and checks outcome and position together, including
 * texts that reach the edge of the scanned range.
 */
#include "gui/outcome_scan.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(OutcomeScan, Table) {
  // 9990 characters leave ten before the limit: "1234ERROR:" fills them exactly and is found at
  // 9994, while "12345ERROR:" loses its colon and matches nothing.
  const QString filler(9990, QLatin1Char('.'));
  struct Case {
    const char* name;
    QString text;
    RunOutcome outcome;
    qsizetype found;
  };
  // Positions show which marker decided: in "p: error q\nERROR: r" the result is 11, not the 1 of
  // ": error", because "ERROR:" is searched first.
  const Case cases[] = {
      {"empty", "", kOutcomeClean, -1},
      {"clean with result list", "Stats\n-> Result files:\n", kOutcomeClean, 6},
      {"clean without list", "nothing to see", kOutcomeClean, -1},
      {"warning", "ab\nWARNING: [SAME FILE] x\n-> Result files:", kOutcomeWarning, 3},
      {"note", "x\nmorvane: note: y\n", kOutcomeWarning, 9},
      {"error of any case beats an earlier warning", "WARNING: a\nError: b", kOutcomeError, 11},
      {"ERROR: searched before : error", "p: error q\nERROR: r", kOutcomeError, 11},
      {"fatal error", "morvane: fatal error", kOutcomeError, 7},
      {"ERROR: matches inside a fatal error line", "morvane: fatal error: full", kOutcomeError, 15},
      {"marker past the limit is not seen", filler + "0123456789ERROR: x", kOutcomeClean, -1},
      {"marker across the limit is not seen", filler + "12345ERROR: x", kOutcomeClean, -1},
      {"marker ending at the limit is seen", filler + "1234ERROR:", kOutcomeError, 9994},
      {"error past the limit, warning before it", filler + "WARNING:ERROR:", kOutcomeWarning, 9990},
  };
  for (const Case& c : cases) {
    // Each check prints the row's name, so a failure can be traced to its text.
    const OutcomeScan scan = scan_outcome(c.text);
    EXPECT_EQ(scan.runoutcome, c.outcome) << c.name;
    EXPECT_EQ(scan.found, c.found) << c.name;
  }
}

}  // namespace
}  // namespace morvane
