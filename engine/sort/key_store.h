// Entering keys into the key indexes under the memory budget, and writing an index out as a
// sorted chunk file when the budget is reached.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane {

struct RunState;

// Sets the memory budget from --largefiles.
void prepare_memory_budget(RunState& state);
// Enters a normalised key of input `file` with its record number and record start offset.
void enter_key(RunState& state, int file, std::string_view key, uint64_t record_number,
               uint64_t offset);
// At the end of reading input `file`: on the merge path the rest of its index becomes a chunk.
void finish_input_file(RunState& state, int file);

}  // namespace morvane
