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

// A loaded name without a folder lies in `folder`, the batch file's.
QString in_folder(const QString& name, const QString& folder) {
  return has_folder_separator(name) ? name : folder + name;
}

// A name as the batch line holds it: surrounding double quotes or apostrophes (not necessarily
// the same character at both ends) are removed.
QString loaded_name(const QString& text, const QString& folder) {
  const auto is_quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
  QString name = text;
  if (!name.isEmpty() && is_quote(name.front()) && is_quote(name.back())) {
    name = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
  }
  return in_folder(name, folder);
}

// A name single-quoted for /bin/sh, a quote inside written '\''.
const QString kShellQuotedName = QStringLiteral("'(?:[^']|'\\\\'')*'");

// The name without its quotes.
QString shell_unquoted_name(const QString& quoted) {
  return quoted.mid(1, quoted.size() - 2).replace(QStringLiteral("'\\''"), QStringLiteral("'"));
}

bool is_shell_quoted_name(const QString& text) {
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(kShellQuotedName));
  return whole.match(text).hasMatch();
}

bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The words of `text` as /bin/sh reads a command's arguments, up to the first ">" outside quotes:
// blanks and tabs separate words; '...' holds everything as it is; "..." too, but for a
// backslash before $ ` " or a backslash, which stands for that character; a backslash elsewhere
// makes the next character plain. Nothing is expanded. A word of plain digits right before the
// ">" is the descriptor of the redirection, not a word. nullopt when a quote is left open.
std::optional<QStringList> shell_words(const QString& text) {
  QStringList words;
  QString word;
  bool in_word = false;
  bool plain_digits = true;  // the word so far is digits outside quotes
  const auto end_word = [&] {
    if (in_word) words.append(word);
    word.clear();
    in_word = false;
    plain_digits = true;
  };
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      end_word();
      ++i;
      continue;
    }
    if (c == QLatin1Char('>')) {
      if (in_word && plain_digits) in_word = false;
      end_word();
      return words;
    }
    in_word = true;
    if (!is_digit(c)) plain_digits = false;
    if (c == QLatin1Char('\'')) {
      const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
      if (close < 0) return std::nullopt;
      word += QStringView(text).sliced(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == QLatin1Char('"')) {
      for (++i;; ++i) {
        if (i == n) return std::nullopt;
        if (text[i] == QLatin1Char('"')) break;
        if (text[i] == QLatin1Char('\\') && i + 1 < n &&
            QStringLiteral("$`\"\\").contains(text[i + 1])) {
          ++i;
        }
        word += text[i];
      }
      ++i;
    } else if (c == QLatin1Char('\\')) {
      // At the end of the line it would join the next line; there is none.
      if (i + 1 < n) word += text[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  end_word();
  return words;
}

const QString kBeginnings[] = {QStringLiteral("morvane"), QStringLiteral("%AWKCOMMAND%"),
                               QStringLiteral("awkw -f morvane.awk -ALTSEMANTICS")};

}  // namespace

QString saved_batch_line(const QString& file1, const QString& file2,
                         const QString& options_box_text, const QString& batch_file,
                         BatchForm form) {
  const QString folder1 = folder_part(file1);
  const QString folder2 = folder_part(file2);
  const QString batch_folder = folder_part(batch_file);
  QString name1 = file1;
  QString name2 = file2;
  if (same_folder_text(folder1, folder2) && same_folder_text(folder1, batch_folder)) {
    name1 = file1.mid(folder1.size());
    name2 = file2.mid(folder2.size());
  }
  if (form == BatchForm::kShell) {
    return engine_file_name() + QLatin1Char(' ') + shell_arguments(name1, name2, options_box_text);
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

namespace {

const QString kCommandWord =
    QStringLiteral("(^morvane[^ ]*|^%AWKCOMMAND%|^awkw -f morvane.awk -ALTSEMANTICS)");

// The options as the window takes them in: trimmed, without the two options that name
// environment variables of hand-written batch files.
QString loaded_options(const QString& text) {
  static const QRegularExpression largefiles_variable(
      QStringLiteral(" *--largefiles=%LARGEFILESENV%"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression debug_variable(QStringLiteral(" *--debug=%DEBUGENV%"),
                                                 QRegularExpression::CaseInsensitiveOption);
  QString options = trim_control(text);
  options.remove(largefiles_variable);
  options.remove(debug_variable);
  return options;
}

// A line read as /bin/sh reads it: a name may also be single-quoted (a quote that ends it is
// followed by a blank or the end of the line), the rest of the line is the options.
std::optional<BatchLineParts> parse_shell_line(const QString& line, const QString& folder) {
  static const QString name =
      QStringLiteral("(") + kShellQuotedName + QStringLiteral("(?![^ ])|\".*?\"|[^ ]+)");
  static const QRegularExpression pattern(kCommandWord + QStringLiteral(" +") + name +
                                              QStringLiteral(" +") + name + QStringLiteral("(.*)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  const QString file1 = match.captured(2);
  const QString file2 = match.captured(3);
  if (!is_shell_quoted_name(file1) && !is_shell_quoted_name(file2)) return std::nullopt;
  const std::optional<QStringList> words = shell_words(match.captured(4));
  if (!words) return std::nullopt;
  const auto taken_name = [&folder](const QString& text) {
    return is_shell_quoted_name(text) ? in_folder(shell_unquoted_name(text), folder)
                                      : loaded_name(text, folder);
  };
  return BatchLineParts{taken_name(file1), taken_name(file2),
                        loaded_options(options_text_for_words(*words))};
}

}  // namespace

std::optional<BatchLineParts> parse_batch_line(const QString& line, const QString& batch_file,
                                               BatchForm form) {
  const QString folder = folder_part(batch_file);
  if (form == BatchForm::kShell) {
    if (std::optional<BatchLineParts> parts = parse_shell_line(line, folder)) return parts;
  }
  static const QRegularExpression pattern(
      kCommandWord + QStringLiteral(" +(\".*?\"|[^ ]+) +(\".*?\"|[^ ]+)([^>]*)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  BatchLineParts parts;
  parts.file1 = loaded_name(match.captured(2), folder);
  parts.file2 = loaded_name(match.captured(3), folder);
  parts.options = loaded_options(match.captured(4));
  return parts;
}

}  // namespace morvane
