// Value differences (--diff): for every pair of records with equal keys, a chosen value of the
// file-1 record (--dif1) against the same of the file-2 record (--dif2); differing pairs go to
// "differences_values.txt", "differences_file1.txt" and "differences_file2.txt".
#pragma once

#include <memory>

#include "engine/results/comparison_hooks.h"

namespace morvane {

struct RunState;

// The writer of the value differences, made before the inputs are read; null unless --diff
// is "1".
std::unique_ptr<ComparisonHooks> prepare_value_differences(RunState& state);

}  // namespace morvane
