/*
 * Cuts a command line into arguments at blanks and tabs outside double quotes, reading each
 * character once from left to right.
 */
#include "gui/command_line_split.h"

namespace morvane {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> split_windows_command_line(std::string_view command_line) {
  std::vector<std::string> arguments;
  const size_t n = command_line.size();
  size_t i = 0;
  while (true) {
    while (i < n && is_separator(command_line[i])) ++i;
    if (i == n) break;
    std::string argument;
    bool quoted = false;
    while (i < n) {
      const char c = command_line[i];
      if (is_separator(c) && !quoted) break;
      if (c == '\\') {
        size_t run = 0;
        while (i < n && command_line[i] == '\\') {
          ++run;
          ++i;
        }
        if (i < n && command_line[i] == '"') {
          // Before a quote, backslashes count in pairs: three give one backslash and a literal
          // quote, two give one backslash and a quote that switches quoting.
          argument.append(run / 2, '\\');
          if (run % 2 == 1) {
            argument += '"';
            ++i;
          }
          // An even run leaves the quote to the branch below.
        } else {
          argument.append(run, '\\');
        }
      } else if (c == '"') {
        // Inside quotes a doubled quote is one literal quote and the quoted stretch goes on.
        if (quoted && i + 1 < n && command_line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += c;
        ++i;
      }
    }
    // Pushed even when empty, so a bare pair of quotes yields an empty argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace morvane
