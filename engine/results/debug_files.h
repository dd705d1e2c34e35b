// Debug files written after the comparison: the union and the symmetric difference of keys.
#pragma once

namespace morvane {

struct RunState;

void write_debug_unions(RunState& state);

}  // namespace morvane
