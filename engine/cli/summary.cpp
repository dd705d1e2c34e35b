#include "engine/cli/summary.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(summary)
int print_summary(RunState&) { return 0; }

}  // namespace morvane
