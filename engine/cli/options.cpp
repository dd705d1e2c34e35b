#include "engine/cli/options.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(options): the option table and argparse.
void parse_command_line(RunState& state, const std::vector<std::string>& args) {
  state.argv = args;
  for (const char* key : {"--fs1", "--fs2"}) state.OPTION_VALUES.set(key, " ");
  for (const char* key : {"--key", "--key1", "--key2"}) state.OPTION_VALUES.set(key, "1");
  state.OPTION_VALUES.set("--trim", "1");
  state.OPTION_VALUES.set("--largefiles", "300");
  for (const char* key : {"--header1", "--header2", "--debug", "--count", "--print", "--value",
                          "--join", "--joinleft", "--diff", "--difa", "--condition1",
                          "--condition2", "--ltrim", "--rtrim", "--upper", "--lower",
                          "--lpadzero", "--tabcon", "--conuni", "--csv1", "--csv2", "--utf81",
                          "--utf82", "--dif1", "--dif2", "--value1", "--value2", "--join1",
                          "--join2"}) {
    state.OPTION_VALUES.set(key, "0");
  }
}

}  // namespace morvane
