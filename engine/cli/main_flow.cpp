#include "engine/cli/main_flow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/cli/folder_lock.h"
#include "engine/cli/options.h"
#include "engine/cli/result_files.h"
#include "engine/cli/summary.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/progress.h"
#include "engine/reading/headers.h"
#include "engine/reading/input_copies.h"
#include "engine/reading/input_reading.h"
#include "engine/results/debug_files.h"
#include "engine/results/field_differences.h"
#include "engine/results/key_compare.h"
#include "engine/results/value_differences.h"
#include "engine/results/value_files.h"
#include "engine/results/writer_hooks.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"

namespace morvane {
namespace {

RunState* interrupted_run = nullptr;
// The folder's lock, taken before this run removes or writes anything there; `folder_refused`
// once another run was found holding it (read by the interrupt handler).
FolderLock* folder_lock = nullptr;
volatile bool folder_refused = false;

// Takes the folder's lock for removing or writing files; false when another run holds it, and
// the folder must then be left as it is.
bool folder_is_ours() {
  if (folder_refused) return false;
  if (folder_lock == nullptr || folder_lock->take() != FolderLock::Outcome::kOtherRun) return true;
  folder_refused = true;
  return false;
}

// Deletes "$" + stem + "." + n + "$" for n = 1..last. Only async-signal-safe work: the names
// are built in a stack buffer.
void delete_chunk_files_quietly(const std::string& stem, int last) {
  char name[512];
  if (stem.size() + 16 > sizeof name) return;
  for (int number = 1; number <= last; ++number) {
    size_t length = 0;
    name[length++] = '$';
    for (char c : stem) name[length++] = c;
    name[length++] = '.';
    length = static_cast<size_t>(put_decimal(name + length, static_cast<uint64_t>(number)) - name);
    name[length++] = '$';
    name[length] = '\0';
    host::delete_file_quietly(name);
  }
}

// On an interrupt the result files of this run go, and the intermediate and temporary files
// unless they are kept for inspection. Nothing here allocates or flushes (the interrupted code
// may be inside the allocator or in mid-write): files are only unlinked, by names known
// already.
void remove_files_on_interrupt() {
  RunState* state = interrupted_run;
  if (state == nullptr) return;
  if (state->results_started) {
    for (const std::string* file : run_result_files(state->names)) {
      host::delete_file_quietly(file->c_str());
    }
  }
  if (state->keep_intermediate) return;
  for (const std::string* file : intermediate_files(state->names)) {
    host::delete_file_quietly(file->c_str());
  }
  // A merge in progress may be writing the chunk behind the last one counted.
  int last = 0;
  for (int counter : state->sort.filecounter) last = std::max(last, counter);
  for (int i = 1; i <= 8; ++i) delete_chunk_files_quietly(state->sort.mergefname[i], last + 1);
}

// This run's copies of its inputs go on every way out, with --debug=2 too, and whoever holds the
// folder: their names are this process's.
void remove_input_copies_on_interrupt() {
  RunState* state = interrupted_run;
  if (state == nullptr) return;
  for (const std::string* copy : {&state->input1.copy, &state->input2.copy}) {
    if (!copy->empty()) host::delete_file_quietly(copy->c_str());
  }
}

void remove_files_and_lock_on_interrupt() {
  remove_input_copies_on_interrupt();
  // A run that found the folder another run's leaves it as it is.
  if (!folder_refused) remove_files_on_interrupt();
  FolderLock::release_quietly();
}

// Steps of a comparison run; an early end travels up as EngineError or RunStop.
int run_phases(RunState& state, const std::vector<std::string>& args) {
  set_temporary_names(state);
  parse_command_line(state, args);
  assign_result_names(state);
  state.read_switches();

  const std::string& print = state.option("--print");
  if (print.find("file") != std::string::npos) {
    prepare_input(state, print == "file2" ? 2 : 1);
    printfile(state, print);
    throw RunStop(0);
  }

  if (!folder_is_ours()) {
    throw EngineError("ERROR: [WRONG USAGE] another morvane run is using this folder (" +
                          folder_lock->owner() + ")",
                      false);
  }
  if (folder_lock->held()) delete_stale_temporary_files(state);
  check_input_files_are_not_results(state);
  delete_existing_result_files(state);
  prepare_inputs(state);
  assign_result_names(state);
  state.results_started = true;
  prepare_separators(state);
  for (int file = 1; file <= 2; ++file) {
    InputFileState& input = state.input(file);
    input.headernf = headerparse(state, file);
    input.length_FIELDNUMBER =
        input.FIELDNUMBER.empty() ? input.unnamed_fields : input.FIELDNUMBER.size();
  }

  state.not_key_line_no = state.option_is("--key", "line_no") ? 0 : 1;
  state.do_count = number_value(state.option("--count")) != 0 ? 1 : 0;

  // Optional outputs: each writer resolves its field lists and options before the inputs are
  // read, and plugs into the comparison walk.
  std::unique_ptr<ValueJoinFiles> value_files = prepare_value_files(state);
  std::unique_ptr<ComparisonHooks> value_differences = prepare_value_differences(state);
  std::unique_ptr<FieldDifferences> field_differences = prepare_field_differences(state);
  WriterHooks writers;
  writers.add(value_files.get());
  writers.add(value_differences.get());
  writers.add(field_differences.get());

  prepare_memory_budget(state.sort, state.option("--largefiles"), state.debug == 2);
  for (int file = 1; file <= 2; ++file) {
    const int64_t size = host::file_size(state.input(file).path());
    terminal_progress().phase("reading file " + std::to_string(file),
                              size > 0 ? static_cast<uint64_t>(size) : 0);
    read_input_file(state, file);
  }

  terminal_progress().phase("comparing keys", 0);
  compare_keys(state, writers);
  if (value_files) terminal_progress().phase("writing value and join files", 0);
  write_value_files(state, value_files.get());
  if (state.debug != 0) write_debug_unions(state);
  if (field_differences) field_differences->write_closing_lines();

  terminal_progress().clear();
  return print_summary(state);
}

void report_host_failure(RunState& state, const char* text) {
  terminal_progress().clear();
  try {
    state.out().flush();  // what was printed before the failure comes first
  } catch (...) {
  }
  std::fprintf(stderr, "morvane: fatal error: %s\r\n", text);
  try {
    remove_results_after_failure(state);
  } catch (...) {
  }
}

// Runs `step` and turns every way it can stop into the report and exit status of the run:
// an Engine check prints its message (after removing old results where it asks for that),
// a host failure its line on standard error.
template <typename Step>
void run_guarded(RunState& state, int& status, Step step) {
  try {
    try {
      step();
    } catch (const EngineError& error) {
      status = 2;
      if (error.remove_old_results() && folder_is_ours()) {
        try {
          delete_existing_result_files(state);
        } catch (const EngineError& deletion_error) {
          // A result file that cannot be removed is reported instead.
          state.out().write_line(deletion_error.text());
          return;
        }
      }
      state.out().write_line(error.text());
    } catch (const RunStop& stop) {
      status = stop.status();
    }
  } catch (const HostFailure& failure) {
    report_host_failure(state, failure.what());
    status = 2;
  } catch (const std::bad_alloc&) {
    report_host_failure(state, "memory exhausted");
    status = 2;
  } catch (const std::exception& failure) {
    report_host_failure(state, failure.what());
    status = 2;
  }
}

}  // namespace

int run_engine(const std::vector<std::string>& args) {
  RunState state;
  FolderLock lock;
  int status = 0;
  interrupted_run = &state;
  folder_lock = &lock;
  folder_refused = false;
  host::on_interrupt(remove_files_and_lock_on_interrupt);
  start_terminal_progress();
  run_guarded(state, status, [&] { status = run_phases(state, args); });
  terminal_progress().clear();
  // The end-of-run clean-up runs exactly once, whichever way the run ended, with the switches
  // of as much of the command line as was parsed (--help with --debug=2 keeps its files too).
  state.read_switches();
  // Another run's folder: its fixed-name intermediate files are that run's.
  if (folder_is_ours()) run_guarded(state, status, [&] { end_of_run_cleanup(state); });
  delete_input_copies(state);
  run_guarded(state, status, [&] {
    state.outputs.close_all();
    state.out().flush();
  });
  lock.release();
  interrupted_run = nullptr;
  folder_lock = nullptr;
  return status;
}

}  // namespace morvane
