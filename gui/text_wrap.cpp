/*
 * Picks a wrap mode in one pass, stopping at the first overlong word.
 */
#include "gui/text_wrap.h"

namespace morvane {

QTextOption::WrapMode wrap_mode_for(const QString& text) {
  qsizetype word = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
        c == QLatin1Char('\r')) {
      word = 0;
    } else if (++word > kLongestWrappedWord) {
      // Reached at the 5001st character; a word of exactly 5000 passes.
      return QTextOption::WrapAnywhere;
    }
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

}  // namespace morvane
