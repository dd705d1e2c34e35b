// The comparison walk over the two key streams and the key result files.
#pragma once

namespace morvane {

struct RunState;

// Compares the keys of both files (in memory or through the merged chunk files) and writes
// the key and duplicate files.
void compare_keys(RunState& state);

}  // namespace morvane
