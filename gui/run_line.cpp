#include "gui/run_line.h"

#include <QRegularExpression>

#include "engine/common/command_line_split.h"

namespace morvane {

namespace {

const QString kRedirection = QStringLiteral(" >morvaneGI_result.txt 2>&1");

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
  text.replace(escaped, QStringLiteral("\\1"));
  return text;
}

QString batch_options_text(const QString& options_box_text) {
  QString text = unescaped_options(options_box_text);
  static const QRegularExpression special(QStringLiteral("([\"&|<>^])"));
  text.replace(special, QStringLiteral("^\\1"));
  text.replace(QStringLiteral("%%"), QStringLiteral("%"));
  text.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return text;
}

QStringList option_words(const QString& options_box_text) {
  QString text = unescaped_options(options_box_text);
  text.replace(QStringLiteral("%%"), QStringLiteral("%"));
  QStringList words;
  for (const std::string& word : split_windows_command_line(text.toStdString())) {
    words.append(QString::fromStdString(word));
  }
  return words;
}

QString shell_quoted(const QString& text) {
  QString quoted = text;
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

QString posix_run_line(const QString& file1, const QString& file2,
                       const QString& options_box_text) {
  QString line = QStringLiteral("exec ./morvane ") + shell_quoted(file1) + QLatin1Char(' ') +
                 shell_quoted(file2);
  for (const QString& word : option_words(options_box_text)) {
    line += QLatin1Char(' ') + shell_quoted(word);
  }
  return line + kRedirection + QLatin1Char('\n');
}

}  // namespace morvane
