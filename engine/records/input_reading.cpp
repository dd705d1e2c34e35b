#include "engine/records/input_reading.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(keys)
void read_input_file(RunState&, int) {}

}  // namespace morvane
