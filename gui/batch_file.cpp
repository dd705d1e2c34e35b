#include "gui/batch_file.h"

#include <QIODevice>
#include <QRegularExpression>

#include "gui/platform.h"
#include "gui/run_line.h"

namespace morvane {

namespace {

// A name for the batch line: in double quotes when it holds a blank or a folder separator.
QString quoted_if_needed(const QString& name) {
  if (name.contains(QLatin1Char(' ')) || has_folder_separator(name)) {
    return QLatin1Char('"') + name + QLatin1Char('"');
  }
  return name;
}

// A name as the batch line holds it: surrounding double quotes or apostrophes (not necessarily
// the same character at both ends) are removed; a name without a folder lies in `folder`.
QString loaded_name(const QString& text, const QString& folder) {
  const auto is_quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
  QString name = text;
  if (!name.isEmpty() && is_quote(name.front()) && is_quote(name.back())) {
    name = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
  }
  if (!has_folder_separator(name)) name.prepend(folder);
  return name;
}

const QString kBeginnings[] = {QStringLiteral("morvane"), QStringLiteral("%AWKCOMMAND%"),
                               QStringLiteral("awkw -f morvane.awk -ALTSEMANTICS")};

}  // namespace

QString saved_batch_line(const QString& file1, const QString& file2,
                         const QString& options_box_text, const QString& batch_file) {
  const QString folder1 = folder_part(file1);
  const QString folder2 = folder_part(file2);
  const QString batch_folder = folder_part(batch_file);
  QString name1 = file1;
  QString name2 = file2;
  if (same_folder_text(folder1, folder2) && same_folder_text(folder1, batch_folder)) {
    name1 = file1.mid(folder1.size());
    name2 = file2.mid(folder2.size());
  }
  // Options pasted over several lines are one command line; a second line would be a command
  // of its own, and Load takes only one line back.
  QString options = trim_control(options_box_text);
  options.remove(QLatin1Char('\r'));
  options.remove(QLatin1Char('\n'));
  return engine_file_name() + QLatin1Char(' ') + quoted_if_needed(name1) + QLatin1Char(' ') +
         quoted_if_needed(name2) + QLatin1Char(' ') + options;
}

bool is_batch_line(const QString& line) {
  for (const QString& beginning : kBeginnings) {
    if (line.startsWith(beginning, Qt::CaseInsensitive)) return true;
  }
  return false;
}

std::optional<QString> last_batch_line(QIODevice& device) {
  QString found;
  QByteArray line;
  const auto end_line = [&] {
    const QString text = console_decoded(line);
    if (is_batch_line(text)) found = text;
    line.clear();
  };
  bool after_cr = false;
  char buffer[4096];
  for (;;) {
    const qint64 count = device.read(buffer, sizeof buffer);
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    for (qint64 i = 0; i < count; ++i) {
      const char c = buffer[i];
      if (c == '\n' && after_cr) {
        after_cr = false;  // the LF of a CR LF pair
        continue;
      }
      after_cr = c == '\r';
      if (c == '\r' || c == '\n') {
        end_line();
      } else {
        line.append(c);
      }
    }
  }
  if (!line.isEmpty()) end_line();
  return found;
}

std::optional<BatchLineParts> parse_batch_line(const QString& line, const QString& batch_file) {
  static const QRegularExpression pattern(
      QStringLiteral("(^morvane[^ ]*|^%AWKCOMMAND%|^awkw -f morvane.awk -ALTSEMANTICS)"
                     " +(\".*?\"|[^ ]+) +(\".*?\"|[^ ]+)([^>]*)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression largefiles_variable(
      QStringLiteral(" *--largefiles=%LARGEFILESENV%"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression debug_variable(QStringLiteral(" *--debug=%DEBUGENV%"),
                                                 QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  const QString folder = folder_part(batch_file);
  BatchLineParts parts;
  parts.file1 = loaded_name(match.captured(2), folder);
  parts.file2 = loaded_name(match.captured(3), folder);
  parts.options = trim_control(match.captured(4));
  parts.options.remove(largefiles_variable);
  parts.options.remove(debug_variable);
  return parts;
}

}  // namespace morvane
