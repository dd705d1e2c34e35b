// How the window's text boxes break long lines. Breaking at word boundaries, and anywhere within
// a word too long for a line, costs the toolkit time that grows with the square of the word's
// length: a 200,000-character word keeps the window busy for seconds. A box whose text holds a
// word that long breaks its lines anywhere instead, in time that grows with the text.
#pragma once

#include <QString>
#include <QTextOption>

namespace morvane {

// Words (runs without a blank, tab or line break) longer than this break the box's lines
// anywhere.
constexpr qsizetype kLongestWrappedWord = 5000;

// Word boundaries (and anywhere within a word wider than the box) for usual texts; anywhere for
// a text that holds a word longer than kLongestWrappedWord.
QTextOption::WrapMode wrap_mode_for(const QString& text);

// Gives `box` (a QTextEdit or QPlainTextEdit) the wrap mode for `text` before it shows it.
template <typename Box>
void set_wrap_mode_for(Box* box, const QString& text) {
  const QTextOption::WrapMode mode = wrap_mode_for(text);
  if (box->wordWrapMode() != mode) box->setWordWrapMode(mode);
}

}  // namespace morvane
