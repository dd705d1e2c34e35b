// The run summary ("*** Statistics ***" and the result files that exist) and the exit status
// chosen from the key result files.
#pragma once

namespace morvane {

struct RunState;

// Prints the summary and returns the exit status of the run.
int print_summary(RunState& state);

}  // namespace morvane
