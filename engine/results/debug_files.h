// Debug files of the comparison (with --debug not "0"): the distinct keys of each input in
// comparison order ("debug_key_file<n>.txt"), the first record of each distinct key read again
// from its input, after the input's header lines ("debug_file<n>_unique_keys.txt"), and after
// the comparison the union of the key lists and the keys found in one file only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/results/comparison_hooks.h"
#include "engine/results/record_fetch.h"

namespace morvane {

struct RunState;
class OutputFile;

// Writes the distinct-key debug files while the walk passes the keys.
class DistinctKeyDebugFiles {
 public:
  explicit DistinctKeyDebugFiles(RunState& state);
  ~DistinctKeyDebugFiles();
  // A distinct key of input `file` and the first record that carries it. A record that cannot be
  // read back from its offset (the input changed) is a HostFailure.
  void key(int file, std::string_view key, RecordRef first_record);
  // Closes the debug files and the inputs.
  void close();

 private:
  struct PerFile {
    OutputFile* keys = nullptr;
    OutputFile* unique_keys = nullptr;
    std::unique_ptr<RecordFetcher> input;
    bool header_written = false;
  };
  RunState& state_;
  std::unique_ptr<PerFile> files_[2];
};

// "debug_file1_or_file2.txt" from the two debug key files and "debug_file1_xor_file2.txt" from
// the two "only in" key files.
void write_debug_unions(RunState& state);

}  // namespace morvane
