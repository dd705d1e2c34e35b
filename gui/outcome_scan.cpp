/*
 * Judges a finished run in two separate ways. scan_outcome grades the captured text by markers
 * near its start, while failed_run_label works from how the process ended and consults the text
 * only for exit statuses 1 and 2. Both use kErrorMarkers, but the label's check covers the whole
 * text, so it can accept a report whose marker the scan does not reach.
 */
#include "gui/outcome_scan.h"

#include <initializer_list>

namespace morvane {

namespace {

constexpr qsizetype kScannedCharacters = 10000;

// scan_outcome picks these by index, so a marker added here reaches holds_report's loop but not
// the scan.
const char* const kErrorMarkers[] = {"ERROR:", ": error", ": fatal error"};

// Whether `text` holds the Engine's summary or one of its error markers anywhere.
bool holds_report(const QString& text) {
  if (text.contains(QStringLiteral("*** Statistics ***"))) return true;
  for (const char* marker : kErrorMarkers) {
    if (text.contains(QLatin1String(marker), Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

qsizetype find_marker(const QString& text, const QString& marker) {
  return text.left(kScannedCharacters).indexOf(marker, 0, Qt::CaseInsensitive);
}

OutcomeScan scan_outcome(const QString& text) {
  // List order decides, not position: for "p: error q\nERROR: r" the result is 11, though ":
  // error" stands at 1.
  const auto first_of = [&text](std::initializer_list<const char*> markers) -> qsizetype {
    for (const char* marker : markers) {
      const qsizetype found = find_marker(text, QString::fromLatin1(marker));
      if (found >= 0) return found;
    }
    return -1;
  };
  OutcomeScan scan;
  if ((scan.found = first_of({kErrorMarkers[0], kErrorMarkers[1], kErrorMarkers[2]})) >= 0) {
    scan.runoutcome = kOutcomeError;
  } else if ((scan.found = first_of({"WARNING:", ": warning", ": note"})) >= 0) {
    scan.runoutcome = kOutcomeWarning;
  } else {
    // Sets only the position; the outcome keeps its default, kOutcomeClean.
    scan.found = first_of({"-> Result files"});
  }
  return scan;
}

QString failed_run_label(const EngineEnd& end, const QString& captured,
                         const QString& engine_name) {
  switch (end.kind) {
    case EngineEnd::kNotRun:
      return engine_name + QStringLiteral(" could not be run");
    case EngineEnd::kSignalled:
      return engine_name + QStringLiteral(" ended by signal ") + QString::number(end.value);
    case EngineEnd::kExited:
      break;
  }
  // The value has 64 bits, so 0xC0000005 is not negative here; 65535 prints in decimal, 65536 as
  // 0x10000.
  if (end.value < 0 || end.value > 2) {
    // A status of the system's own (a Windows exception code) reads best in hexadecimal.
    const QString status = end.value > 0xFFFF
                               ? QStringLiteral("0x") + QString::number(end.value, 16).toUpper()
                               : QString::number(end.value);
    return engine_name + QStringLiteral(" ended with exit status ") + status;
  }
  if (end.value != 0 && !holds_report(captured)) {
    return engine_name + QStringLiteral(" ended without its report");
  }
  return {};
}

}  // namespace morvane
