// Header lines and field names of the input files.
#pragma once

namespace morvane {

struct RunState;

// Decodes the separator options (--fs1/--fs2: backslash-t, backslash-n) into FS1/FS2 and OFS.
void prepare_separators(RunState& state);
// Reads the header of input `file` (1 or 2), fills its field tables, resolves field names in
// its key, condition and dif options, checks field numbers against the first data record.
// Returns the field count of the first data record (headernf).
int headerparse(RunState& state, int file);

}  // namespace morvane
