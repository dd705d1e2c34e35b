// The usage, option help and version texts. They name the result files as the name table holds
// them, so the value and join files carry the extensions of the input files (".txt" without
// input files). Each is printed on standard output, one line at a time.
#pragma once

namespace morvane {

struct RunState;

// The first three lines (the version text); with `version` false the usage text follows.
void usageprint(RunState& state, bool version);
// The help of every option, printed after the usage text for --help.
void optionsprint(RunState& state);

}  // namespace morvane
