/*
 * Hands the command-line arguments to run_engine and returns its result as exit status.
 */
#include <string>
#include <vector>

#include "engine/cli/main_flow.h"
#include "engine/common/host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = morvane::host::command_line_arguments(argc, argv);
  return morvane::run_engine(args);
}
