// Value files (--value: the records behind the keys, in input order) and join files (--join,
// --joinleft: a file-1 record beside each file-2 record of its key, in file-1 order).
#pragma once

#include <memory>

#include "engine/results/comparison_hooks.h"

namespace morvane {

struct RunState;

// Learns from the comparison walk which records and pairs to write, then writes them.
class ValueJoinFiles : public ComparisonHooks {
 public:
  // After the comparison: writes the value and join files (valuesevaluate in memory,
  // valuesmerge on the merge path).
  virtual void write_files() = 0;
};

// Resolves the field lists and join headers before the inputs are read; null unless --value,
// --join or --joinleft is "1".
std::unique_ptr<ValueJoinFiles> prepare_value_files(RunState& state);
// The value phase after the comparison; `files` may be null.
void write_value_files(RunState& state, ValueJoinFiles* files);

}  // namespace morvane
