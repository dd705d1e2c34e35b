#include "engine/results/value_files.h"

#include "engine/cli/run_state.h"

namespace morvane {

std::unique_ptr<ValueJoinFiles> prepare_value_files(RunState& state) {
  (void)state;
  return nullptr;
}

void write_value_files(RunState& state, ValueJoinFiles* files) {
  (void)state;
  if (files != nullptr) files->write_files();
}

}  // namespace morvane
