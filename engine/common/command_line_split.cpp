/*
 * Cuts a command line into arguments in one pass from left to right, without looking back. The
 * general splitter builds each argument character by character, with one flag for being inside
 * quotes. The process variant takes the program off the front by simpler rules and leaves the rest
 * to the general splitter.
 */
#include "engine/common/command_line_split.h"

#include <algorithm>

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
        // The whole run is counted first, because its meaning depends on what follows it. Before a
        // quote, three backslashes give one backslash and a literal quote; four give two, and the
        // quote then opens or closes a stretch.
        size_t run = 0;
        while (i < n && command_line[i] == '\\') {
          ++run;
          ++i;
        }
        if (i < n && command_line[i] == '"') {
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
        // The flag stays set after a doubled quote, so the stretch goes on.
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
    // Also reached with an empty argument, which is how "" survives as an argument of its own.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::string> split_windows_process_command_line(std::string_view command_line) {
  size_t rest = 0;
  std::string program;
  if (!command_line.empty() && command_line[0] == '"') {
    const size_t close = command_line.find('"', 1);
    // The text starts at index 1, so its length is close - 1; without a closing quote everything
    // left is the program.
    program = command_line.substr(1, close == std::string_view::npos ? close : close - 1);
    rest = close == std::string_view::npos ? command_line.size() : close + 1;
  } else {
    // Without a blank the search returns npos, which the minimum turns into the full length, so
    // the later substr starts at a valid index.
    rest = std::min(command_line.find_first_of(" \t"), command_line.size());
    program = command_line.substr(0, rest);
  }
  std::vector<std::string> arguments{std::move(program)};
  for (std::string& argument : split_windows_command_line(command_line.substr(rest))) {
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace morvane
