#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "engine/common/host_terminal.h"

namespace morvane::host {

// A console counts as a terminal when it understands the escape that erases the rest of a line,
// which the progress line uses; consoles that do not get no progress line.
bool standard_error_is_terminal() {
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    return false;
  }
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The visible window's width: a screen buffer wider than its window would show the end of a
// line as long as the buffer only after scrolling sideways.
int standard_error_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

double monotonic_seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void write_standard_error(const char* text, size_t length) {
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  while (length > 0) {
    DWORD written = 0;
    const DWORD piece = length > 65536 ? 65536 : static_cast<DWORD>(length);
    if (!WriteFile(console, text, piece, &written, nullptr) || written == 0) return;
    text += written;
    length -= written;
  }
}

}  // namespace morvane::host
