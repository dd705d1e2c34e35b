#include "engine/results/value_differences.h"

#include "engine/cli/run_state.h"

namespace morvane {

std::unique_ptr<ComparisonHooks> prepare_value_differences(RunState& state) {
  (void)state;
  return nullptr;
}

}  // namespace morvane
