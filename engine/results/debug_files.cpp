#include "engine/results/debug_files.h"

#include <algorithm>

#include "engine/cli/run_state.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/records/csv.h"
#include "engine/sort/merge.h"

namespace morvane {

DistinctKeyDebugFiles::DistinctKeyDebugFiles(RunState& state) : state_(state) {}

DistinctKeyDebugFiles::~DistinctKeyDebugFiles() = default;

void DistinctKeyDebugFiles::key(int file, std::string_view key, RecordRef first_record) {
  std::unique_ptr<PerFile>& slot = files_[file - 1];
  if (!slot) {
    slot = std::make_unique<PerFile>();
    const ResultNames& names = state_.names;
    slot->keys = &state_.outputs.get(file == 1 ? names.debug_key_file1 : names.debug_key_file2);
    slot->unique_keys = &state_.outputs.get(file == 1 ? names.debug_file1_unique_keys
                                                      : names.debug_file2_unique_keys);
    slot->csv = state_.option_is(file == 1 ? "--csv1" : "--csv2", "1");
    const std::string& path = state_.input(file).name;
    if (!slot->reader.open(path)) {
      throw HostFailure("cannot open " + path + " for reading: " + host::last_error_text());
    }
    slot->size = static_cast<uint64_t>(std::max<int64_t>(host::file_size(path), 0));
  }
  PerFile& f = *slot;
  f.keys->write_line(key);
  if (!f.header_written) {
    for (const auto& [number, line] : state_.input(file).HEADERARGV)
      f.unique_keys->write_line(line);
    f.header_written = true;
  }
  if (!read_raw_record_at(f.reader, first_record.offset, f.csv, state_.input(file).FS, &f.scratch,
                          &f.raw)) {
    // Only a first record that held nothing but a byte order mark starts at the end of its
    // file; any other record missing there means the input changed during the run.
    if (first_record.offset != f.size) {
      throw HostFailure("cannot read the record at offset " + std::to_string(first_record.offset) +
                        " of " + f.reader.path() + " again: the file ends before it");
    }
  }
  f.unique_keys->write_line(f.raw);
}

void DistinctKeyDebugFiles::close() {
  for (std::unique_ptr<PerFile>& f : files_) {
    if (!f) continue;
    f->keys->close();
    f->unique_keys->close();
    f->reader.close();
  }
}

void write_debug_unions(RunState& state) {
  const ResultNames& names = state.names;
  mergenodups(state, names.debug_key_file1, names.debug_key_file2, names.debug_file1_or_file2);
  mergenodups(state, names.key_only_in_file1, names.key_only_in_file2, names.debug_file1_xor_file2);
}

}  // namespace morvane
