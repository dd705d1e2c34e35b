// The window's Load: the last batch line of a file found and taken apart into the two file
// names and the options; what it gives is saved again and loaded back, as a user would.
// Input: the batch file's bytes.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>

#include "gui/batch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&bytes);
  if (!device.open(QIODevice::ReadOnly)) __builtin_trap();
  const QString batch_file = QStringLiteral("/work/runs/morvaneGI_cmd.sh");
  const std::optional<QString> line = morvane::last_batch_line(device);
  if (!line || line->isEmpty()) return 0;
  const std::optional<morvane::BatchLineParts> parts = morvane::parse_batch_line(*line, batch_file);
  if (!parts) return 0;
  const QString saved =
      morvane::saved_batch_line(parts->file1, parts->file2, parts->options, batch_file);
  if (!morvane::is_batch_line(saved)) __builtin_trap();
  (void)morvane::parse_batch_line(saved, batch_file);
  return 0;
}
