// Splitting of a command line into arguments by the Windows rules: blanks and tabs separate
// arguments; a double-quoted stretch (which may hold blanks) is part of one argument; a run of
// backslashes before a double quote yields half as many backslashes and, when the run is odd, a
// literal double quote; two double quotes inside a quoted stretch give one literal double quote.
// Backslashes elsewhere are kept as they are. Nothing else is interpreted (no variables, no
// wildcards). Pure: no Qt, no platform headers, so any program of the project can compile it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The arguments of `command_line`, in order; an empty quoted stretch ("") is one empty argument.
std::vector<std::string> split_windows_command_line(std::string_view command_line);

// The arguments of a process's whole command line. Argument 0, the program, ends at the first
// blank or tab, or at the closing double quote when it begins with one; backslashes in it are
// path characters. The rest is split as above.
std::vector<std::string> split_windows_process_command_line(std::string_view command_line);

}  // namespace morvane
