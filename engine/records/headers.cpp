/*
 * Turns the option texts of --fs1 and --fs2 into the separators of the two inputs with
 * Separator::make.
 */
#include "engine/records/headers.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(headers)
void prepare_separators(RunState& state) {
  state.input1.FS = Separator::make(state.option("--fs1"));
  state.input2.FS = Separator::make(state.option("--fs2"));
}

int headerparse(RunState&, int) { return 1; }

}  // namespace morvane
