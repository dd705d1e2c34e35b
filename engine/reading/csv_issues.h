// CSV parsing issues of an input file: a record with more fields than the header, or a quoted
// field still open at the end of the file (which then holds every line after its quote).
#pragma once

namespace morvane {

struct RunState;

// Notes a CSV parsing issue of input `file` (1 or 2): the field difference report's status
// marker (ALREADYPRINTED of the report file) gets its third character set ("001" when it has
// none yet), and "WARNING: [CSV PARSING] there have been CSV parsing issues with file " and
// the file's name is printed once per input file and run.
void note_csv_issue(RunState& state, int file);

}  // namespace morvane
