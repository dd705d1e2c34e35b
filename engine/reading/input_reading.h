// The main reading loop of an input file: records, keys, conditions, normalisation, and each
// accepted key entered into the file's key index.
#pragma once

#include "engine/reading/key_process.h"

namespace morvane {

struct RunState;

// Reads input `file` (1 or 2) record by record: header records are skipped, a data record is
// split (and re-split as CSV with --csv<n>), its key or keys are built, tested against the
// condition, normalised and entered with the record number and the record's start offset.
// Sets state.input(file).fnr and multilineargv; ends with finish_input_file.
void read_input_file(RunState& state, int file);
// The same, handing every accepted key to `sink` instead of the key index.
void read_input_file(RunState& state, int file, const KeySink& sink);

}  // namespace morvane
