// The field difference report (--difa): "differences_fields.txt", its INFORMATION section and
// its record blocks, written while the comparison walk pairs the records of equal keys.
#pragma once

#include <memory>

#include "engine/results/comparison_hooks.h"

namespace morvane {

struct RunState;

// The writer of the report, made before the inputs are read (excluded and included fields,
// info fields, the sequential-compare check); null unless --difa is "1".
std::unique_ptr<ComparisonHooks> prepare_field_differences(RunState& state);
// After the value phase: the closing lines of the report.
void finish_field_differences(RunState& state, ComparisonHooks* report);

}  // namespace morvane
