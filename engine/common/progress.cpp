/*
 * Keeps one status line on standard error up to date. Calls for phases, bytes and merge steps
 * store their numbers and go through tick, which decides by the clock whether draw rewrites the
 * line. The start call must come first, as reporting does nothing until it has enabled the line.
 */
#include "engine/common/progress.h"

#include <cstdio>
#include <cstdlib>

#include "engine/common/host_terminal.h"

namespace morvane {
namespace {

// Records between two looks at the clock, and seconds between two redraws.
constexpr int kRecordsPerCheck = 4096;
constexpr double kRedrawSeconds = 0.25;
constexpr double kDefaultDelaySeconds = 3;

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace

void TerminalProgress::start(bool enabled, double delay_seconds) {
  enabled_ = enabled;
  shown_ = false;
  delay_ = delay_seconds;
  started_ = host::monotonic_seconds();
  // Dated back by one redraw interval, so that with a delay of 0 the first record may already
  // draw.
  last_draw_ = started_ - kRedrawSeconds;
  countdown_ = 0;
  phase_.clear();
  total_ = bytes_ = 0;
  merge_steps_ = 0;
}

void TerminalProgress::phase(const std::string& name, uint64_t total_bytes) {
  if (!enabled_) return;
  phase_ = name;
  total_ = total_bytes;
  bytes_ = 0;
  // Zero makes the first record of the phase look at the clock instead of the 4096th.
  countdown_ = 0;
  tick(true);
}

void TerminalProgress::merge_step() {
  if (!enabled_) return;
  ++merge_steps_;
  tick(true);
}

std::string TerminalProgress::line_text() const {
  std::string text = "morvane: ";
  text += phase_;
  // A phase without a file has total 0, and the test also keeps the division below from dividing
  // by zero. The percentage is cut, not rounded: 1572864 of 2097152 bytes reads "1.5 of 2.0 MB
  // (75%)".
  if (total_ > 0) {
    text += ", ";
    text += megabytes(bytes_);
    text += " of ";
    text += megabytes(total_);
    text += " MB (";
    text += std::to_string(bytes_ * 100 / total_);
    text += "%)";
  }
  if (merge_steps_ > 0) {
    text += ", merge steps: ";
    text += std::to_string(merge_steps_);
  }
  return text;
}

void TerminalProgress::tick(bool news) {
  // Reset even when nothing is drawn, or each following record would read the clock. News skips
  // the redraw interval but not the initial delay.
  countdown_ = kRecordsPerCheck;
  double now = host::monotonic_seconds();
  if (now - started_ < delay_ || (!news && now - last_draw_ < kRedrawSeconds)) return;
  last_draw_ = now;
  draw();
}

void TerminalProgress::draw() {
  // Carriage return, the text, and "erase to the end of the line" for a shorter text.
  std::string line(1, '\r');
  line += line_text();
  line += "\x1b[K";
  host::write_standard_error(line.data(), line.size());
  shown_ = true;
}

void TerminalProgress::clear() {
  if (!shown_) return;
  static const char kErase[] = "\r\x1b[K";
  // The size leaves out the terminating null, which must not reach the terminal.
  host::write_standard_error(kErase, sizeof kErase - 1);
  shown_ = false;
}

TerminalProgress& terminal_progress() {
  static TerminalProgress progress;
  return progress;
}

void start_terminal_progress() {
  double delay = kDefaultDelaySeconds;
  // Text that is no number gives 0 from atof, so the line then appears without a delay.
  if (const char* text = std::getenv("MORVANE_PROGRESS_DELAY")) delay = std::atof(text);
  terminal_progress().start(host::standard_error_is_terminal(), delay);
}

}  // namespace morvane
