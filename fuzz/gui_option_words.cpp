// The window's options box turned into the Engine's arguments: the unescaped text, the escaped
// text of the Windows batch line, the words of the Windows splitting rules and the POSIX run
// line that single-quotes each of them.
// Input: the options box text (UTF-8).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "engine/common/command_line_split.h"
#include "gui/run_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)morvane::split_windows_command_line(text);
  const QString options = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  (void)morvane::unescaped_options(options);
  (void)morvane::batch_options_text(options);
  const QStringList words = morvane::option_words(options);
  for (const QString& word : words) (void)morvane::shell_quoted(word);
  (void)morvane::batch_run_line(QStringLiteral("a b.txt"), QStringLiteral("c.txt"), options);
  (void)morvane::posix_run_line(QStringLiteral("a b.txt"), QStringLiteral("c.txt"), options);
  return 0;
}
