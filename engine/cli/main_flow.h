// The Engine's run from start to exit status: settings, options, old results, separators,
// headers, reading both files, the key comparison, the writers, the summary and the clean-up.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// Runs the Engine on `args` (argument 0 is the program path) and returns the exit status.
int run_engine(const std::vector<std::string>& args);

}  // namespace morvane
