// The key comparison: one walk over two sorted key streams that classifies every key (in both
// files, only in file 1, only in file 2, repeated within a file), writes the key result files
// and the duplicate files, and calls the hooks of the later writers.
//
// The same walk runs on both paths: over the sorted in-memory key indexes (keysevaluate), or
// over the two merged files of sort-key lines (keysmerge), so both give the same files. The
// walk takes the smaller current key of the two streams; a key only in one stream consumes its
// run of records there; an equal key consumes the run of file 2 (after marking its start) and
// then the run of file 1, going back to the mark for each file-1 record when the hooks want
// every pair.
#pragma once

#include <string>

#include "engine/results/comparison_hooks.h"

namespace morvane {

struct RunState;

// Compares the keys of both files, in memory or, when chunks were written, through the merged
// chunk files; writes the key and duplicate files and closes them.
void compare_keys(RunState& state);
void compare_keys(RunState& state, ComparisonHooks& hooks);

// The in-memory comparison of KEY1_KEYS and KEY2_KEYS; empties both.
void keysevaluate(RunState& state, ComparisonHooks& hooks);
// The streaming comparison of two merged files of sort-key lines (a missing file is empty).
void keysmerge(RunState& state, const std::string& SortedFile1, const std::string& SortedFile2,
               ComparisonHooks& hooks);

}  // namespace morvane
