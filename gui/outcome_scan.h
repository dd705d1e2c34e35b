// Judging a run by the text the Engine printed. Each marker is searched as a substring,
// ignoring case, within the first 10000 characters of the text (a line break counting as one
// character); a marker that begins before that limit but ends after it is not seen.
#pragma once

#include <QString>

namespace morvane {

enum RunOutcome { kOutcomeClean = 0, kOutcomeWarning = 1, kOutcomeError = 2 };

// Position of the first occurrence of `marker` within the scanned part of `text`, or -1.
qsizetype find_marker(const QString& text, const QString& marker);

struct OutcomeScan {
  RunOutcome runoutcome = kOutcomeClean;
  qsizetype found = -1;  // where the deciding marker (or "-> Result files") was found, or -1
};

// The error markers "ERROR:", ": error", ": fatal error" are searched first, in that order, then
// the warning markers "WARNING:", ": warning", ": note", then "-> Result files"; a search runs
// only while every search before it found nothing.
OutcomeScan scan_outcome(const QString& text);

}  // namespace morvane
