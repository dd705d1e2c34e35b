// The version of an input the run has read (which file, its size, when it was last written),
// and the check that a later opening reads that same version: an input replaced by a rename
// (as editors and export jobs save) or rewritten during the run would otherwise give records
// of another file at the offsets of this one.
#pragma once

namespace morvane {

struct InputFileState;
class RecordReader;

// Throws HostFailure ("cannot read <name> again: the file was replaced or changed after it
// was read") when `reader`, open on `input` again, holds another version than input.version.
void check_same_input(const InputFileState& input, const RecordReader& reader);

}  // namespace morvane
