// The field difference report (--difa): "differences_fields.txt", its INFORMATION section and
// its record blocks, written while the comparison walk pairs the records of equal keys.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/results/comparison_hooks.h"

namespace morvane {

struct RunState;

// Learns the record pairs from the comparison walk and writes their blocks as they come.
class FieldDifferences : public ComparisonHooks {
 public:
  // After the value phase: the closing lines of the report.
  virtual void write_closing_lines() = 0;
};

// The writer of the report, made before the inputs are read (excluded and included fields,
// info fields, the sequential-compare check); null unless --difa is "1".
std::unique_ptr<FieldDifferences> prepare_field_differences(RunState& state);

// The check for a record of input `file` (1 or 2) with `field_count` fields against the
// header's `max_fieldnumber`: a record with more fields is a CSV parsing issue of that file
// (note_csv_issue). Returns true when the record had more fields.
bool check_csv(RunState& state, int file, size_t field_count, size_t max_fieldnumber);

}  // namespace morvane
