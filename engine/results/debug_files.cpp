#include "engine/results/debug_files.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(debug)
void write_debug_unions(RunState&) {}

}  // namespace morvane
