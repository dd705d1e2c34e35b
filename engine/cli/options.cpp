/*
 * Stores the arguments in the state, then takes one parser through create, an add for each table
 * row in order, and make.
 */
#include "engine/cli/options.h"

#include "engine/cli/argparse.h"
#include "engine/cli/option_table.h"
#include "engine/run/run_state.h"

namespace morvane {

void parse_command_line(RunState& state, const std::vector<std::string>& args) {
  state.argv = args;
  ArgParser parser(state);
  parser.argparse("create", {.nargs = "2"});
  for (const OptionRow& row : option_table()) parser.argparse("add", row);
  parser.argparse("make");
}

}  // namespace morvane
