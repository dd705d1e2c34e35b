#include "engine/common/progress.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/common/host_terminal.h"

namespace morvane {
namespace {

// Records between two looks at the clock, and seconds between two redraws.
constexpr int kRecordsPerCheck = 4096;
constexpr double kRedrawSeconds = 0.25;
constexpr double kDefaultDelaySeconds = 3;
// The width taken when the terminal does not tell its own.
constexpr int kDefaultColumns = 80;
// A phase cut shorter than this says too little to stand before the numbers; they stand alone.
constexpr size_t kShortestCutPhase = 4;

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

bool starts_code_point(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t columns_of(std::string_view text) {
  size_t columns = 0;
  for (char c : text) columns += starts_code_point(c);
  return columns;
}

// `text` without the blanks and commas it ends in.
std::string_view without_trailing_separators(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.remove_suffix(1);
  return text;
}

// The phase cut to at most `columns` code points, at the end of a word when one ends late
// enough, else inside the word.
std::string_view cut_phase(std::string_view phase, size_t columns) {
  size_t taken = 0, end = 0;
  for (; end < phase.size(); ++end) {
    if (starts_code_point(phase[end])) {
      if (taken == columns) break;
      ++taken;
    }
  }
  std::string_view start = phase.substr(0, end);
  if (end < phase.size() && phase[end] != ' ' && phase[end] != ',') {
    const size_t blank = start.rfind(' ');
    if (blank != std::string_view::npos) {
      std::string_view words = without_trailing_separators(start.substr(0, blank));
      if (columns_of(words) >= kShortestCutPhase) return words;
    }
  }
  return without_trailing_separators(start);
}

// `text`, then ", " and `part` when there is one.
std::string joined(std::string text, const std::string& part) {
  if (part.empty()) return text;
  if (!text.empty()) text += ", ";
  text += part;
  return text;
}

}  // namespace

void TerminalProgress::start(bool enabled, double delay_seconds) {
  enabled_ = enabled;
  shown_ = false;
  delay_ = delay_seconds;
  started_ = host::monotonic_seconds();
  last_draw_ = started_ - kRedrawSeconds;
  countdown_ = 0;
  state_ = ProgressState();
}

void TerminalProgress::phase(const std::string& name, uint64_t total_bytes) {
  if (!enabled_) return;
  state_ = ProgressState();
  state_.phase = name;
  state_.total_bytes = total_bytes;
  countdown_ = 0;
  tick(true);
}

void TerminalProgress::merges_planned(int steps) {
  if (!enabled_ || steps <= 0) return;
  state_.planned_merge_steps += steps;
  tick(true);
}

void TerminalProgress::merge_step() {
  if (!enabled_) return;
  ++state_.merge_steps;
  tick(true);
}

std::string progress_line_text(const ProgressState& state, size_t columns) {
  std::string bytes_long, bytes_short, merges_long, merges_short;
  if (state.total_bytes > 0) {
    bytes_short = std::to_string(state.bytes * 100 / state.total_bytes) + "%";
    bytes_long = megabytes(state.bytes) + " of " + megabytes(state.total_bytes) + " MB (" +
                 bytes_short + ")";
  }
  if (state.merge_steps > 0 || state.planned_merge_steps > 0) {
    const std::string done = std::to_string(state.merge_steps);
    if (state.planned_merge_steps >= state.merge_steps) {
      const std::string planned = std::to_string(state.planned_merge_steps);
      merges_long = "merge steps: " + done + " of " + planned;
      merges_short = done + "/" + planned + " merges";
    } else {
      // More steps than were announced: the count alone.
      merges_long = "merge steps: " + done;
      merges_short = done + " merges";
    }
  }
  const std::string body = joined(joined(state.phase, bytes_long), merges_long);
  const std::string full = "morvane: " + body;
  if (columns_of(full) <= columns) return full;
  if (columns_of(body) <= columns) return body;
  const std::string numbers = joined(bytes_short, merges_short);
  const std::string short_body = joined(state.phase, numbers);
  if (columns_of(short_body) <= columns) return short_body;
  const size_t number_columns = columns_of(numbers);
  if (numbers.empty() || number_columns > columns) {
    return std::string(cut_phase(state.phase, columns));
  }
  const size_t room = columns - number_columns;
  if (room >= kShortestCutPhase + 2) {
    std::string_view start = cut_phase(state.phase, room - 2);
    if (columns_of(start) >= kShortestCutPhase) return joined(std::string(start), numbers);
  }
  return numbers;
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
  int columns = host::standard_error_columns();
  if (columns <= 0) columns = kDefaultColumns;
  // Carriage return, the text, and "erase to the end of the line" for a shorter text. The text
  // leaves the last column free: a text that filled it would leave the cursor there, and the
  // erase would take the text's last character (a console may even wrap there at once).
  std::string line(1, '\r');
  line += progress_line_text(state_, static_cast<size_t>(columns - 1));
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
