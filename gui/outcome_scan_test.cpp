/*
 * Runs both judgements over tables of captured texts and prints a row's name when its check fails.
 * The first table fixes the outcome and the exact position of the deciding marker, also around the
 * scan limit. The second pairs ways of ending with texts and fixes the label, where an empty one
 * leaves the verdict to the markers.
 */
#include "gui/outcome_scan.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(OutcomeScan, Table) {
  // Leaves ten characters before the limit of 10000: "1234ERROR:" fills them exactly and is found
  // at 9994, while the marker in "12345ERROR: x" would end at 10001 and is missed.
  const QString filler(9990, QLatin1Char('.'));
  struct Case {
    const char* name;
    QString text;
    RunOutcome outcome;
    qsizetype found;
  };
  // "ERROR:" is searched before ": fatal error", so "morvane: fatal error: full" gives 15, where
  // "error:" begins, and not 7.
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
    const OutcomeScan scan = scan_outcome(c.text);
    EXPECT_EQ(scan.runoutcome, c.outcome) << c.name;
    EXPECT_EQ(scan.found, c.found) << c.name;
  }
}

// A run whose text is not the Engine's report is judged by how it ended; every other run by its
// markers (an empty label).
TEST(OutcomeScan, FailedRunLabel) {
  // holds_report finds the summary in this text, "ERROR:" in the next, and nothing in the last
  // two.
  const QString report = "ARGV[1]=a\n*** Statistics ***\n-> Result files:\n";
  const QString usage_error = "ERROR: [WRONG USAGE] option not allowed: --x=1\n";
  const QString help = "morvane.exe - Compare two lists based on a key\nUSAGE: morvane ...\n";
  const QString shell = "morvaneGI_execute.sh: 1: exec: ./morvane: Argument list too long\n";
  struct Case {
    const char* name;
    EngineEnd end;
    QString captured;
    const char* label;
  };
  // The kind of ending is judged before the text, so a full report does not clear a run ended by
  // signal 9. The summary must match in case and the error markers need not, hence "*** statistics
  // ***" fails where "Fatal Error:" passes. The 20000 dots put the marker beyond scan_outcome's
  // reach but not holds_report's.
  const Case cases[] = {
      {"clean run", {EngineEnd::kExited, 0}, report, ""},
      {"keys in one file only", {EngineEnd::kExited, 1}, report, ""},
      {"usage error", {EngineEnd::kExited, 2}, usage_error, ""},
      {"fatal error of any case", {EngineEnd::kExited, 2}, "morvane: Fatal Error: disk full", ""},
      {"help text ends with 0", {EngineEnd::kExited, 0}, help, ""},
      {"empty text with 0", {EngineEnd::kExited, 0}, "", ""},
      {"not run, even with a report", {EngineEnd::kNotRun, 0}, report, "morvane could not be run"},
      {"signal", {EngineEnd::kSignalled, 9}, report, "morvane ended by signal 9"},
      {"status 3", {EngineEnd::kExited, 3}, usage_error, "morvane ended with exit status 3"},
      {"negative status", {EngineEnd::kExited, -1}, "", "morvane ended with exit status -1"},
      {"exception code",
       {EngineEnd::kExited, 0xC0000005},
       "",
       "morvane ended with exit status 0xC0000005"},
      {"status 2 without a report",
       {EngineEnd::kExited, 2},
       shell,
       "morvane ended without its report"},
      {"status 1 without a report",
       {EngineEnd::kExited, 1},
       "",
       "morvane ended without its report"},
      {"error marker past the scanned part still is a report",
       {EngineEnd::kExited, 2},
       QString(20000, QLatin1Char('.')) + usage_error,
       ""},
      {"summary must be exact",
       {EngineEnd::kExited, 1},
       "*** statistics ***",
       "morvane ended without its report"},
  };
  for (const Case& c : cases) {
    // As a std::string, the null QString that `return {}` yields compares equal to "".
    EXPECT_EQ(failed_run_label(c.end, c.captured, "morvane").toStdString(), c.label) << c.name;
  }
}

}  // namespace
}  // namespace morvane
