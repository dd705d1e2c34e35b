#include "engine/results/key_compare.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(compare)
void compare_keys(RunState&) {}

}  // namespace morvane
