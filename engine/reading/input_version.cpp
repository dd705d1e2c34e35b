#include "engine/reading/input_version.h"

#include "engine/common/errors.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"

namespace morvane {

void check_same_input(const InputFileState& input, const RecordReader& reader) {
  // Where a version cannot be told (an unusual file system), nothing is compared.
  const host::FileVersion now = reader.version();
  if (!input.version.id.valid || !now.id.valid || now == input.version) return;
  throw HostFailure("cannot read " + input.name +
                    " again: the file was replaced or changed after it was read");
}

}  // namespace morvane
