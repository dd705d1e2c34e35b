// The main reading loop of an input file: records, keys, conditions, normalisation, and each
// accepted key entered into the file's key index.
#pragma once

namespace morvane {

struct RunState;

void read_input_file(RunState& state, int file);

}  // namespace morvane
