#pragma once
// One self-updating line on standard error while a long run goes on: the phase, the bytes read
// of the input's size, the merge steps. Shown only when standard error is a terminal and the run
// has lasted some seconds; cleared before the summary. Standard output and the result files
// never see it. Reporting is cheap when the line is off (one test per record).
//
// The line is redrawn in place (carriage return, text, erase to the end of the line), so it must
// never be wider than the terminal: a wrapped line would leave its first rows behind at every
// redraw and at the clearing. Each redraw asks the terminal's width again and shortens the text
// to fit (progress_line_text).
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane {

// What the line shows.
struct ProgressState {
  std::string phase;            // "reading file 1"
  uint64_t total_bytes = 0;     // size of the file the phase reads, 0 when it reads none
  uint64_t bytes = 0;           // bytes of it read so far
  int merge_steps = 0;          // merge steps of the phase done
  int planned_merge_steps = 0;  // merge steps of the phase announced, 0 when none were
};

// The line's text in at most `columns` columns. In full it is
// "morvane: <phase>, <x> of <y> MB (<p>%), merge steps: <n> of <m>"; when that is too wide the
// program's name goes first, then the megabytes and the merge count shrink to "<p>%" and
// "<n>/<m> merges", then the phase is cut (after a whole word where one fits). The numbers are
// never cut: when not even they fit, the line is the phase cut to the width. A UTF-8 sequence
// counts as one column and is never split.
std::string progress_line_text(const ProgressState& state, size_t columns);

class TerminalProgress {
 public:
  // Turns the line on when `enabled` (standard error is a terminal). The line appears once the
  // run has lasted `delay_seconds`.
  void start(bool enabled, double delay_seconds);
  // A new phase; `total_bytes` is the size of the file it reads, 0 when it reads none. The
  // merge count starts again.
  void phase(const std::string& name, uint64_t total_bytes);
  // Bytes of the current phase's file read so far; called once per record.
  void bytes_read(uint64_t bytes) {
    if (!enabled_) return;
    state_.bytes = bytes;
    if (--countdown_ <= 0) tick(false);
  }
  // The same after a block of many records: the clock is looked at now.
  void block_read(uint64_t bytes) {
    if (!enabled_) return;
    state_.bytes = bytes;
    tick(false);
  }
  // The current phase will make `steps` more merge steps; announced before they start, so the
  // line shows "<done> of <planned>". A phase that merges several series one after the other
  // announces each when its chunks are known, and the total grows by it.
  void merges_planned(int steps);
  // One more merge step done.
  void merge_step();
  // Removes the line, if one is shown.
  void clear();

  // What the line shows (public for tests).
  const ProgressState& state() const { return state_; }

 private:
  // Looks at the clock and redraws the line when it is due: at once for `news` (a new phase or
  // merge step), else at most a few times a second.
  void tick(bool news);
  void draw();

  bool enabled_ = false;
  bool shown_ = false;
  double delay_ = 0;
  double started_ = 0;
  double last_draw_ = 0;
  int countdown_ = 0;
  ProgressState state_;
};

// The run's progress line.
TerminalProgress& terminal_progress();

// Starts the run's line: on when standard error is a terminal, after MORVANE_PROGRESS_DELAY
// seconds when that is set (tests), else after 3 seconds.
void start_terminal_progress();

}  // namespace morvane
