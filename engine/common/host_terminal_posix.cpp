/*
 * Serves the progress line with direct system calls on standard error and the monotonic clock; the
 * functions share no state.
 */
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "engine/common/host_terminal.h"

namespace morvane::host {

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

int standard_error_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void write_standard_error(const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(STDERR_FILENO, text, length);
    // An error or a write of nothing drops the rest, so the loop cannot spin.
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace morvane::host
