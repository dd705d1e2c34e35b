#include "engine/sort/key_store.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(sort)
void prepare_memory_budget(RunState&) {}
void enter_key(RunState& state, int file, std::string_view key, uint64_t record_number,
               uint64_t offset) {
  (file == 1 ? state.sort.KEY1_KEYS : state.sort.KEY2_KEYS).add(key, record_number, offset);
}
void finish_input_file(RunState&, int) {}

}  // namespace morvane
