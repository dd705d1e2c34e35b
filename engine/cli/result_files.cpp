#include "engine/cli/result_files.h"

#include "engine/cli/run_state.h"

namespace morvane {

// TODO(result files): the whole table, deletion and printing.
std::string path_extension(const std::string&) { return "txt"; }
void assign_result_names(RunState&) {}
void closefile_deletefile(RunState&, const std::string&, bool) {}
void delete_fileswildcard(RunState&, const std::string&, bool) {}
void delete_existing_result_files(RunState&) {}
void printfile(RunState&, const std::string&) {}
void end_of_run_cleanup(RunState&) {}

}  // namespace morvane
