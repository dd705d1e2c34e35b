#pragma once
// One self-updating line on standard error while a long run goes on: the phase, the bytes read
// of the input's size, the merge steps. Shown only when standard error is a terminal and the run
// has lasted some seconds; cleared before the summary. Standard output and the result files
// never see it. Reporting is cheap when the line is off (one test per record).
#include <cstdint>
#include <string>

namespace morvane {

class TerminalProgress {
 public:
  // Turns the line on when `enabled` (standard error is a terminal). The line appears once the
  // run has lasted `delay_seconds`.
  void start(bool enabled, double delay_seconds);
  // A new phase; `total_bytes` is the size of the file it reads, 0 when it reads none.
  void phase(const std::string& name, uint64_t total_bytes);
  // Bytes of the current phase's file read so far; called once per record.
  void bytes_read(uint64_t bytes) {
    if (!enabled_) return;
    bytes_ = bytes;
    if (--countdown_ <= 0) tick(false);
  }
  // One more merge step done.
  void merge_step();
  // Removes the line, if one is shown.
  void clear();

  // The text of the line, without the terminal controls (public for tests).
  std::string line_text() const;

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
  std::string phase_;
  uint64_t total_ = 0;
  uint64_t bytes_ = 0;
  int merge_steps_ = 0;
};

// The run's progress line.
TerminalProgress& terminal_progress();

// Starts the run's line: on when standard error is a terminal, after MORVANE_PROGRESS_DELAY
// seconds when that is set (tests), else after 3 seconds.
void start_terminal_progress();

}  // namespace morvane
