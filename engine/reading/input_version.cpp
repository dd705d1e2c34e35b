/*
 * Compares the file version recorded when an input was read with that of a later opening, and
 * throws HostFailure when both are valid but differ.
 */
#include "engine/reading/input_version.h"

#include "engine/common/errors.h"
#include "engine/run/run_state.h"

namespace morvane {

bool same_input_version(const host::FileVersion& known, const host::FileVersion& now) {
  return !known.id.valid || !now.id.valid || now == known;
}

void check_same_input(const InputFileState& input, const host::FileVersion& now) {
  if (same_input_version(input.version, now)) return;
  throw HostFailure("cannot read " + input.name +
                    " again: the file was replaced or changed after it was read");
}

}  // namespace morvane
