#pragma once
// The host services the progress line needs: whether standard error is a terminal, how wide it
// is, a clock that only goes forward, and unbuffered writes to standard error.
#include <cstddef>

namespace morvane::host {

bool standard_error_is_terminal();
// The columns of the terminal (the console window) standard error writes to, asked anew at each
// call, so a resized window is seen at the next redraw; 0 when no width is known.
int standard_error_columns();
// Seconds since an arbitrary fixed point.
double monotonic_seconds();
// Writes the bytes to standard error at once; failures are ignored (the line is a courtesy).
void write_standard_error(const char* text, size_t length);

}  // namespace morvane::host
