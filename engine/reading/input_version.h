// The version of an input the run has read (which file, its size, when it was last written),
// and the check that a later opening reads that same version: an input replaced by a rename
// (as editors and export jobs save) or rewritten during the run would otherwise give records
// of another file at the offsets of this one.
#pragma once

#include "engine/common/host.h"

namespace morvane {

struct InputFileState;

// True unless both versions can be told (an unusual file system may not) and differ.
bool same_input_version(const host::FileVersion& known, const host::FileVersion& now);
// Throws HostFailure ("cannot read <name> again: the file was replaced or changed after it
// was read") when `now`, the version of `input` opened again, is not input.version.
void check_same_input(const InputFileState& input, const host::FileVersion& now);

}  // namespace morvane
