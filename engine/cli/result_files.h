// Result files of a run: their names (the extension rule), the removal of the files of earlier
// runs, the printing of a file, and the end-of-run clean-up of intermediate and temporary
// files.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace morvane {

struct RunState;
struct ResultNames;

// The extension of an input file name for the value and join names: the last piece after
// "." of the base name, lower-cased; "txt" when there is none or it is empty.
std::string path_extension(const std::string& file);
// Sets the stems of this process's temporary files ("<pid>mergekey1tmp", ...) and the names of
// the copies of the inputs ("$<pid>input1tmp.1$", "$<pid>input2tmp.1$").
void set_temporary_names(RunState& state);
// Sets the value and join names from the two input files (after option parsing, and again once
// the inputs are known: a compressed input's compression extension is passed over).
void assign_result_names(RunState& state);

// Deletes `file` when it exists, closing it first if this run has it open. With `check`, a
// file that is still there afterwards stops the run with the FILE DELETE error.
void closefile_deletefile(RunState& state, const std::string& file, bool check);
// The same for every file of the working folder that matches `files`.
void delete_fileswildcard(RunState& state, const std::string& files, bool check);
// Removes the result, debug and temporary files of earlier runs. A file named on the command
// line is never removed, whatever its name.
void delete_existing_result_files(RunState& state);
// Removes the temporary files of processes of this host that no longer run (a run that was
// killed leaves its chunk files); only while this run holds the folder's lock.
void delete_stale_temporary_files(const RunState& state);
// An input file in the working folder under the name of a result file would be removed or
// overwritten by the run: stops the run with a usage error.
void check_input_files_are_not_results(const RunState& state);
// Prints a file ("file1" / "file2" stand for the input files) on standard output.
void printfile(RunState& state, const std::string& file);
// The intermediate files of the merge path, which the end-of-run clean-up removes (no
// allocation: the interrupt handler uses it too).
std::array<const std::string*, 14> intermediate_files(const ResultNames& names);
// The result and debug files a run writes, by their names in this run (no allocation: the
// interrupt handler uses it too).
std::array<const std::string*, 29> run_result_files(const ResultNames& names);
// After a host failure: drops what is buffered for every output, and removes the result files
// this run wrote, so that nothing partial is left that looks complete. Reports nothing.
void remove_results_after_failure(RunState& state);
// Removes this run's copies of its inputs (they are never kept, whatever --debug says); runs at
// the end of every run, also one that found the folder another run's.
void delete_input_copies(RunState& state);
// The end-of-run clean-up: unless --debug is 2, the intermediate files and the temporary files
// of this process go. Runs exactly once per run, on every way out.
void end_of_run_cleanup(RunState& state);

}  // namespace morvane
