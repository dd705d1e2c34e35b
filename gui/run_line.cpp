#include "gui/run_line.h"

#include <QRegularExpression>
#include <algorithm>

#include "engine/common/command_line_split.h"

namespace morvane {

namespace {

const QString kRedirection = QStringLiteral(" >morvaneGI_result.txt 2>&1");

// The characters that a caret before them escapes for the command processor.
bool is_escapable(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('|') ||
         c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('^');
}

// `word` as the Windows splitting rules read it back as one argument: inside double quotes a run
// of backslashes is doubled before a double quote (which gets one more) and before the closing
// quote; elsewhere backslashes stand for themselves.
QString windows_quoted(const QString& word) {
  const bool needs_quotes = word.isEmpty() || std::any_of(word.begin(), word.end(), [](QChar c) {
                              return c.unicode() <= ' ' || c == QLatin1Char('"');
                            });
  if (!needs_quotes) return word;
  QString quoted = QStringLiteral("\"");
  qsizetype backslashes = 0;
  for (const QChar c : word) {
    if (c == QLatin1Char('\\')) {
      ++backslashes;
      continue;
    }
    const qsizetype written = c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes;
    quoted += QString(written, QLatin1Char('\\')) + c;
    backslashes = 0;
  }
  return quoted + QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
}

// Protects `text` against the reading of the options box before it is split: a caret that the
// unescaping would take for an escape is doubled, and so is a run of percent signs that reading
// "%%" as "%" would shorten (a lone one stays).
QString protected_from_unescaping(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('^')) {
      out += c;
      if (i + 1 < text.size() && is_escapable(text[i + 1])) out += c;
    } else if (c == QLatin1Char('%')) {
      qsizetype run = 1;
      while (i + run < text.size() && text[i + run] == QLatin1Char('%')) ++run;
      out += QString(run == 1 ? 1 : run * 2, QLatin1Char('%'));
      i += run - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QString trim_control(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= ' ') ++begin;
  while (end > begin && text[end - 1].unicode() <= ' ') --end;
  return text.mid(begin, end - begin);
}

QString unescaped_options(const QString& options_box_text) {
  QString text = trim_control(options_box_text);
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  static const QRegularExpression escaped(QStringLiteral("\\^([\"&|<>^])"));
  // Matches are taken from left to right without overlap: "^^^&" is read as "^^" and "^&" and
  // becomes "^&".
  text.replace(escaped, QStringLiteral("\\1"));
  return text;
}

QString batch_options_text(const QString& options_box_text) {
  QString text = unescaped_options(options_box_text);
  static const QRegularExpression special(QStringLiteral("([\"&|<>^])"));
  text.replace(special, QStringLiteral("^\\1"));
  // Pairs are collapsed before doubling, so "50%" and "50%%" both end as "50%%"; doubling alone
  // would turn the second into four signs.
  text.replace(QStringLiteral("%%"), QStringLiteral("%"));
  text.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return text;
}

QStringList option_words(const QString& options_box_text) {
  QString text = unescaped_options(options_box_text);
  text.replace(QStringLiteral("%%"), QStringLiteral("%"));
  QStringList words;
  // The splitter works on UTF-8 bytes, and fromStdString reads its words back as UTF-8.
  for (const std::string& word : split_windows_command_line(text.toStdString())) {
    words.append(QString::fromStdString(word));
  }
  return words;
}

QString options_text_for_words(const QStringList& words) {
  QStringList texts;
  for (const QString& word : words) texts.append(protected_from_unescaping(windows_quoted(word)));
  return texts.join(QLatin1Char(' '));
}

QString shell_quoted(const QString& text) {
  QString quoted = text;
  // Closes the quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString batch_run_line(const QString& file1, const QString& file2,
                       const QString& options_box_text) {
  QString line =
      QStringLiteral("morvane.exe \"") + file1 + QStringLiteral("\" \"") + file2 + QLatin1Char('"');
  const QString options = batch_options_text(options_box_text);
  if (!options.isEmpty()) line += QLatin1Char(' ') + options;
  return line + kRedirection + QStringLiteral("\r\n");
}

QString shell_arguments(const QString& file1, const QString& file2,
                        const QString& options_box_text) {
  QString arguments = shell_quoted(file1) + QLatin1Char(' ') + shell_quoted(file2);
  for (const QString& word : option_words(options_box_text)) {
    arguments += QLatin1Char(' ') + shell_quoted(word);
  }
  return arguments;
}

QString posix_run_line(const QString& file1, const QString& file2,
                       const QString& options_box_text) {
  return QStringLiteral("exec ./morvane ") + shell_arguments(file1, file2, options_box_text) +
         kRedirection + QLatin1Char('\n');
}

}  // namespace morvane
