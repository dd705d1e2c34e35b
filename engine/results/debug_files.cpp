/*
 * Writes the keys of each input to one file and the first record of each key, fetched by its
 * offset, to another. An input's outputs and reader are set up at its first key and stay in its
 * slot for the later ones.
 */
#include "engine/results/debug_files.h"

#include "engine/run/run_state.h"
#include "engine/sort/merge.h"

namespace morvane {

DistinctKeyDebugFiles::DistinctKeyDebugFiles(RunState& state) : state_(state) {}

DistinctKeyDebugFiles::~DistinctKeyDebugFiles() = default;

void DistinctKeyDebugFiles::key(int file, std::string_view key, RecordRef first_record) {
  // `file` must be 1 or 2, as it indexes the two slots.
  std::unique_ptr<PerFile>& slot = files_[file - 1];
  if (!slot) {
    slot = std::make_unique<PerFile>();
    const ResultNames& names = state_.names;
    slot->keys = &state_.outputs.get(file == 1 ? names.debug_key_file1 : names.debug_key_file2);
    slot->unique_keys = &state_.outputs.get(file == 1 ? names.debug_file1_unique_keys
                                                      : names.debug_file2_unique_keys);
    slot->input = std::make_unique<RecordFetcher>(state_, file, RecordFetcher::Access::kByOffset);
  }
  PerFile& f = *slot;
  f.keys->write_line(key);
  // Done once, ahead of the first record, so the header lines stand on top; the key list gets
  // none.
  if (!f.header_written) {
    for (const auto& [number, line] : state_.input(file).HEADERARGV)
      f.unique_keys->write_line(line);
    f.header_written = true;
  }
  f.input->fetch(first_record.offset);
  f.unique_keys->write_line(f.input->raw());
}

void DistinctKeyDebugFiles::close() {
  for (std::unique_ptr<PerFile>& f : files_) {
    if (!f) continue;
    f->keys->close();
    f->unique_keys->close();
    // The slot itself stays set, now without a reader, so key() must not follow for this input.
    f->input.reset();
  }
}

void write_debug_unions(RunState& state) {
  const ResultNames& names = state.names;
  mergenodups(state.outputs, names.debug_key_file1, names.debug_key_file2,
              names.debug_file1_or_file2);
  mergenodups(state.outputs, names.key_only_in_file1, names.key_only_in_file2,
              names.debug_file1_xor_file2);
}

}  // namespace morvane
