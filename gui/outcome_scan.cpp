/*
 * Sorts a run's printed text into error, warning or clean by trying groups of markers from gravest
 * to mildest, so severity outranks position in the text.
 */
#include "gui/outcome_scan.h"

#include <initializer_list>

namespace morvane {

namespace {

constexpr qsizetype kScannedCharacters = 10000;

}  // namespace

qsizetype find_marker(const QString& text, const QString& marker) {
  return text.left(kScannedCharacters).indexOf(marker, 0, Qt::CaseInsensitive);
}

OutcomeScan scan_outcome(const QString& text) {
  const auto first_of = [&text](std::initializer_list<const char*> markers) -> qsizetype {
    for (const char* marker : markers) {
      const qsizetype found = find_marker(text, QString::fromLatin1(marker));
      if (found >= 0) return found;
    }
    return -1;
  };
  OutcomeScan scan;
  // "WARNING: a\nError: b" gives kOutcomeError at 11, although the warning stands at 0.
  if ((scan.found = first_of({"ERROR:", ": error", ": fatal error"})) >= 0) {
    scan.runoutcome = kOutcomeError;
  } else if ((scan.found = first_of({"WARNING:", ": warning", ": note"})) >= 0) {
    scan.runoutcome = kOutcomeWarning;
  } else {
    // The outcome keeps its default, kOutcomeClean; only the position is filled in.
    scan.found = first_of({"-> Result files"});
  }
  return scan;
}

}  // namespace morvane
