/*
 * Flags a CSV parsing issue in the run state on each call, but prints the warning just once per
 * input file.
 */
#include "engine/reading/csv_issues.h"

#include "engine/run/run_state.h"

namespace morvane {

void note_csv_issue(RunState& state, int file) {
  std::string& marker = state.ALREADYPRINTED[state.names.diff_fields_file];
  if (marker.size() < 3) marker = "001";
  // Index 2 exists by now.
  marker[2] = '1';
  InputFileState& input = state.input(file);
  if (input.csv_warning_given) return;
  input.csv_warning_given = true;
  state.out().write_line("WARNING: [CSV PARSING] there have been CSV parsing issues with file " +
                         input.name);
}

}  // namespace morvane
