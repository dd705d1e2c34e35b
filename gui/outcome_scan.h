// Judging a run by the text the Engine printed. Each marker is searched as a substring,
// ignoring case, within the first 10000 characters of the text (a line break counting as one
// character); a marker that begins before that limit but ends after it is not seen.
//
// The markers judge only what the Engine printed. A run in which the Engine did not run, or ended
// without its report, prints none of them; such a run is judged by how it ended instead
// (failed_run_label).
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

// How the run of the Engine ended, as the command processor and the system report it.
struct EngineEnd {
  enum Kind {
    kNotRun,     // the command processor could not start the Engine (or could not be started)
    kExited,     // `value` is the exit status
    kSignalled,  // `value` is the number of the signal that ended it
  };
  Kind kind = kExited;
  qint64 value = 0;
};

// The status label of a run whose captured text is not the Engine's own report, or an empty text
// when it is and the markers judge it. Not the Engine's report: the Engine could not be run, it
// was ended by a signal, it ended with an exit status other than 0, 1 and 2, or it ended with 1
// or 2 while the text holds neither "*** Statistics ***" nor an error marker anywhere (the
// Engine prints one of them on every run that ends so; with 0 it may print only its help,
// version or a file). `engine_name` is the Engine's program file as the window names it.
QString failed_run_label(const EngineEnd& end, const QString& captured, const QString& engine_name);

}  // namespace morvane
