#include "engine/results/field_differences.h"

#include "engine/cli/run_state.h"

namespace morvane {

std::unique_ptr<ComparisonHooks> prepare_field_differences(RunState& state) {
  (void)state;
  return nullptr;
}

void finish_field_differences(RunState& state, ComparisonHooks* report) {
  (void)state, (void)report;
}

}  // namespace morvane
