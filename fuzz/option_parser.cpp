// The command line as the Engine takes it: the option parser with the whole option table, the
// result names and the separators and keys prepared from the options. One argument per line of
// the input; "a.txt", "b.txt" and "dir/" exist in the working folder. Usage errors and the help
// texts end a run; anything else escaping is a finding.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cli/options.h"
#include "engine/cli/result_files.h"
#include "engine/common/errors.h"
#include "engine/reading/headers.h"
#include "engine/run/run_state.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static const bool files_made = [] {
    morvane::fuzz::write_scratch_file("a.txt", "1\n");
    morvane::fuzz::write_scratch_file("b.txt", "2\n");
    return std::filesystem::create_directory("dir");
  }();
  (void)files_made;
  const morvane::fuzz::ForgetPatterns forget_patterns;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"morvane"};
  for (std::string_view line : morvane::fuzz::lines_of(text, 64)) args.emplace_back(line);
  morvane::RunState state;
  try {
    morvane::set_temporary_names(state);
    morvane::parse_command_line(state, args);
    morvane::assign_result_names(state);
    morvane::prepare_separators(state);
  } catch (const morvane::EngineError&) {
  } catch (const morvane::RunStop&) {
  }
  state.out().flush();
  return 0;
}
