// The command line: the option table, the option parser (argparse with the actions "create",
// "add" and "make") and the option store it fills.
#pragma once

#include <string>
#include <vector>

namespace morvane {

struct RunState;

// Parses and validates `args` (argument 0 is the program path) into state.OPTION_VALUES and
// state.argv, prints the input file lines, the option line and a pending warning. Throws
// EngineError on a usage error and RunStop after the usage, help or version text.
void parse_command_line(RunState& state, const std::vector<std::string>& args);

}  // namespace morvane
