#include "engine/cli/result_files.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <string_view>

#include "engine/cli/argparse.h"
#include "engine/common/ascii.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/path_parts.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

// The stems of the temporary files, behind the process id: "$<pid><stem>.<n>$". The eight of
// the sort and merges, then those of the copies of the two inputs (always number 1).
constexpr const char* kTemporaryStems[] = {"",
                                           "mergekey1tmp",
                                           "mergekey2tmp",
                                           "mergevalue1tmp",
                                           "mergevalue2tmp",
                                           "mergevalue3tmp",
                                           "mergevalue4tmp",
                                           "mergejoin1tmp",
                                           "mergejoin2tmp",
                                           "input1tmp",
                                           "input2tmp"};
constexpr int kSortStems = 8;
constexpr int kAllStems = 10;
// The stem of input `file`'s copy.
const char* input_copy_stem(int file) { return kTemporaryStems[kSortStems + file]; }

// The process id in `name` when it is a temporary file name ("$<pid><stem>.<n>$"), else 0.
int temporary_file_process(std::string_view name) {
  if (name.size() < 4 || name.front() != '$' || name.back() != '$') return 0;
  name = name.substr(1, name.size() - 2);
  const std::string_view digits = leading_digits(name);
  const uint64_t pid = saturated_digits_value(digits);
  if (pid == 0 || pid > INT_MAX) return 0;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view number = name.substr(dot + 1);
  if (number.empty() || leading_digits(number).size() != number.size()) return 0;
  const std::string_view stem = name.substr(digits.size(), dot - digits.size());
  for (int i = 1; i <= kAllStems; ++i) {
    if (stem == kTemporaryStems[i]) return static_cast<int>(pid);
  }
  return 0;
}

// A file larger than this is printed with its first kBigFileLines lines only.
constexpr int64_t kBigFileBytes = 52428800;
// The notice in printfile spells the number 15 out, so a change here needs the same change there.
constexpr int kBigFileLines = 15;

// True when `file`, a name in the working folder, is a file named on the command line: by name,
// or as the same file under another name (another spelling of its path, a link to it, a path
// through a linked folder). A link named `file` that leads to an input is not the input.
bool is_input_file(const RunState& state, const std::string& file) {
  if (state.argv.size() < 2) return false;
  const std::string identity = file_identity(file);
  const host::FileId entry = host::entry_id(file);
  for (size_t i = 1; i < state.argv.size(); ++i) {
    if (file_identity(state.argv[i]) == identity) return true;
    if (entry.valid && host::file_id(state.argv[i]) == entry) return true;
  }
  return false;
}

// "*" stands for any run of characters; every other character for itself.
bool wildcard_matches(std::string_view pattern, std::string_view name) {
  size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  // The text before the star has to match exactly. The size test comes first because a name
  // shorter than that text cannot match.
  if (name.size() < star || name.substr(0, star) != pattern.substr(0, star)) return false;
  std::string_view rest = pattern.substr(star + 1);
  // Tries each possible end of the run the star covers, from an empty run up to the whole
  // remainder. The bound includes name.size(): for "only_in_file1_values.*" the rest after the
  // star is empty, and an empty pattern equals only the empty tail of
  // "only_in_file1_values.old.dat".
  for (size_t from = star; from <= name.size(); ++from) {
    if (wildcard_matches(rest, name.substr(from))) return true;
  }
  return false;
}

// The names of earlier results, in the order they are removed; the value and join files by
// their wildcard twins. Temporary files are not among them.
std::vector<const std::string*> old_result_names(const ResultNames& n) {
  // The files a run writes, the value and join files by their wildcard twins, then the
  // intermediate files.
  std::array<const std::string*, 29> run = run_result_files(n);
  std::vector<const std::string*> names(run.begin(), run.end());
  const std::string* twins[] = {&n.key_both_in_file1_and_file2_values_file1_files,
                                &n.key_both_in_file1_and_file2_values_file2_files,
                                &n.key_only_in_file1_values_files,
                                &n.key_only_in_file2_values_files,
                                &n.joined_key_both_in_file1_and_file2_values_files,
                                &n.joined_key_file1_leftjoin_values_files};
  // Overwrites entries 5 to 10, which in run_result_files are the six value and join names, in the
  // same order as the twins. If that array is reordered, the offset or the twins have to follow,
  // or a wrong name is replaced and an old result is left behind.
  std::copy(std::begin(twins), std::end(twins), names.begin() + 5);
  names.insert(names.end(), {
                                &n.debug_file1_merged,
                                &n.debug_file2_merged,
                                &n.debug_file1_merged_key_both_in_file1_and_file2,
                                &n.debug_file2_merged_key_both_in_file1_and_file2,
                                &n.debug_file1_merged_key_only_in_file1,
                                &n.debug_file2_merged_key_only_in_file2,
                                &n.debug_file1_merged_key_both_in_file1_and_file2_values,
                                &n.debug_file2_merged_key_both_in_file1_and_file2_values,
                                &n.debug_file1_merged_key_only_in_file1_values,
                                &n.debug_file2_merged_key_only_in_file2_values,
                                &n.debug_joined_key_both_in_file1_and_file2,
                                &n.debug_joined_key_both_in_file1_and_file2_values,
                                &n.debug_joined_key_file1_leftjoin,
                                &n.debug_joined_key_file1_leftjoin_values,
                            });
  return names;
}

// Deletes `file` after closing it if this run has it open; with `check` a file that survives
// stops the run. Old results are not removed again for that error. A file named on the
// command line is input, not an old result, and stays.
void delete_closed(RunState& state, const std::string& file, bool check) {
  if (is_input_file(state, file)) return;
  state.outputs.close(file);
  host::delete_file(file);
  if (check && host::entry_exists(file)) {
    throw EngineError(
        "ERROR: [FILE DELETE] file: " + file + " cannot be deleted, is probably read-only", false);
  }
}

void delete_temporary_files(RunState& state) {
  for (int i = 1; i <= kSortStems; ++i) {
    if (state.sort.mergefname[i].empty()) continue;
    delete_fileswildcard(state, "$" + state.sort.mergefname[i] + ".*$", false);
  }
  if (state.sort.tmppid == 0) return;
  for (int file = 1; file <= 2; ++file) {
    std::string copies(1, '$');
    copies.append(std::to_string(state.sort.tmppid)).append(input_copy_stem(file)).append(".*$");
    delete_fileswildcard(state, copies, false);
  }
}

// The extension of input `file` for the value and join names: a compressed input's own
// extension of its compression ("a.csv.gz") is passed over, as the files written hold text.
std::string input_extension(const RunState& state, int file) {
  if (state.argv.size() <= static_cast<size_t>(file)) return "txt";
  const std::string& name = state.argv[file];
  const InputCoding coding = state.input(file).coding;
  const std::string extension = path_extension(name);
  const bool compression_extension = (coding == InputCoding::kGzip && extension == "gz") ||
                                     (coding == InputCoding::kZstd && extension == "zst") ||
                                     (coding == InputCoding::kXz && extension == "xz") ||
                                     (coding == InputCoding::kBzip2 && extension == "bz2");
  if (!compression_extension) return extension;
  return path_extension(name.substr(0, name.size() - extension.size() - 1));
}

}  // namespace

std::string path_extension(const std::string& file) {
  const std::string_view base = base_part(file, host::path_separators());
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == base.size()) return "txt";
  return lower_ascii(base.substr(dot + 1));
}

void set_temporary_names(RunState& state) {
  state.sort.tmppid = host::process_id();
  const std::string pid = std::to_string(state.sort.tmppid);
  for (int i = 1; i <= kSortStems; ++i) state.sort.mergefname[i] = pid + kTemporaryStems[i];
  for (int file = 1; file <= 2; ++file) {
    state.input(file).copy = "$" + pid + input_copy_stem(file) + ".1$";
  }
}

void assign_result_names(RunState& state) {
  std::string extension1 = input_extension(state, 1);
  std::string extension2 = input_extension(state, 2);
  ResultNames& names = state.names;
  names.key_both_in_file1_and_file2_values_file1 = "file1_and_file2_values_file1." + extension1;
  names.key_both_in_file1_and_file2_values_file2 = "file1_and_file2_values_file2." + extension2;
  names.key_only_in_file1_values = "only_in_file1_values." + extension1;
  names.key_only_in_file2_values = "only_in_file2_values." + extension2;
  names.joined_key_both_in_file1_and_file2_values =
      "joined_key_both_in_file1_and_file2_values." + extension1;
  names.joined_key_file1_leftjoin_values = "joined_key_file1_leftjoin_values." + extension1;
}

void closefile_deletefile(RunState& state, const std::string& file, bool check) {
  // The entry itself: a link goes as a link, also one whose target is gone.
  if (host::entry_exists(file)) delete_closed(state, file, check);
}

void delete_fileswildcard(RunState& state, const std::string& files, bool check) {
  // find_files returns its list before the first deletion, so removing files does not disturb the
  // loop. With check set, the first file that survives ends it.
  for (const std::string& file : host::find_files(files)) delete_closed(state, file, check);
}

void delete_existing_result_files(RunState& state) {
  // The names are handled in list order and the first failure throws, so later names and the
  // temporary files then stay in place.
  for (const std::string* name : old_result_names(state.names)) {
    if (name->find('*') == std::string::npos) {
      closefile_deletefile(state, *name, true);
    } else {
      delete_fileswildcard(state, *name, true);
    }
  }
  delete_temporary_files(state);
}

void delete_stale_temporary_files(const RunState& state) {
  for (const std::string& name : host::find_files("$*$")) {
    const int pid = temporary_file_process(name);
    if (pid == 0 || pid == state.sort.tmppid || host::process_is_running(pid)) continue;
    host::delete_file(name);
  }
}

void check_input_files_are_not_results(const RunState& state) {
  // Compared as file identities: where case does not count, KEYS.TXT is keys.txt; and as files,
  // so that every name of an input (./x, sub/../x, a link to it) is refused alike.
  const std::string here = file_identity(host::current_directory_with_separator());
  const std::vector<const std::string*> results = old_result_names(state.names);
  for (size_t i = 1; i < state.argv.size(); ++i) {
    const std::string& input = state.argv[i];
    if (i <= 2 && state.input(static_cast<int>(i)).standard_input) continue;
    const std::string identity = file_identity(input);
    const host::FileId file = host::file_id(input);
    bool result = false;
    for (const std::string* name : results) {
      if (path_dirname(identity) == here &&
          wildcard_matches(path_basename(file_identity(*name)), path_basename(identity))) {
        result = true;
      } else if (file.valid && name->find('*') == std::string::npos) {
        result = host::entry_id(*name) == file;
      } else if (file.valid) {
        for (const std::string& entry : host::find_files(*name)) {
          if (host::entry_id(entry) == file) result = true;
        }
      }
      if (!result) continue;
      throw EngineError("ERROR: [WRONG USAGE] input file ARGV[" + std::to_string(i) + "]=" + input +
                        " has the name of a result file, please rename it");
    }
  }
}

void printfile(RunState& state, const std::string& file) {
  OutputFile& out = state.out();
  std::string path = file;
  std::string name = file;
  if (file == "file1" || file == "file2") {
    out.write_line("  " + file + ":");
    const InputFileState& input = file == "file1" ? state.input1 : state.input2;
    path = input.path();
    name = input.name;
  }
  // A result file of this run is printed complete.
  state.outputs.close(path);
  bool big = host::file_size(path) > kBigFileBytes;
  RecordReader reader;
  if (!reader.open(path)) {
    throw HostFailure("cannot open " + name + " for reading: " + host::last_error_text());
  }
  out.write_line("+++ content of file " + name + " +++");
  if (big) {
    out.write_line("+++ ... Printing only first 15 lines - file is too big for being printed.");
  }
  std::string_view record;
  for (int lines = 0; (!big || lines < kBigFileLines) && reader.next(&record); ++lines) {
    out.write_line(record);
  }
  reader.close();
  out.write_line("");
}

// The pointers refer to members of n, so they hold only as long as that object lives. None of
// these names is in run_result_files, which is why the two lists can be removed at different
// times.
std::array<const std::string*, 14> intermediate_files(const ResultNames& n) {
  return {&n.debug_file1_merged,
          &n.debug_file2_merged,
          &n.debug_file1_merged_key_both_in_file1_and_file2,
          &n.debug_file2_merged_key_both_in_file1_and_file2,
          &n.debug_file1_merged_key_only_in_file1,
          &n.debug_file2_merged_key_only_in_file2,
          &n.debug_file1_merged_key_both_in_file1_and_file2_values,
          &n.debug_file2_merged_key_both_in_file1_and_file2_values,
          &n.debug_joined_key_both_in_file1_and_file2,
          &n.debug_joined_key_both_in_file1_and_file2_values,
          &n.debug_joined_key_file1_leftjoin,
          &n.debug_joined_key_file1_leftjoin_values,
          &n.debug_file1_merged_key_only_in_file1_values,
          &n.debug_file2_merged_key_only_in_file2_values};
}

// Returns pointers into n. The order matters: old_result_names replaces positions 5 to 10 by
// wildcard patterns.
std::array<const std::string*, 29> run_result_files(const ResultNames& n) {
  return {&n.key_both_in_file1_and_file2,
          &n.key_only_in_file1,
          &n.key_only_in_file2,
          &n.key_file1_duplicates,
          &n.key_file2_duplicates,
          &n.key_both_in_file1_and_file2_values_file1,
          &n.key_both_in_file1_and_file2_values_file2,
          &n.key_only_in_file1_values,
          &n.key_only_in_file2_values,
          &n.joined_key_both_in_file1_and_file2_values,
          &n.joined_key_file1_leftjoin_values,
          &n.diff_values_file,
          &n.diff_fields_file,
          &n.diff_file1,
          &n.diff_file2,
          &n.debug_key_file1,
          &n.debug_key_file1_original,
          &n.debug_key_file1_adjusted,
          &n.debug_key_file1_skipped,
          &n.debug_values_file1_skipped,
          &n.debug_file1_unique_keys,
          &n.debug_key_file2,
          &n.debug_key_file2_original,
          &n.debug_key_file2_adjusted,
          &n.debug_key_file2_skipped,
          &n.debug_values_file2_skipped,
          &n.debug_file2_unique_keys,
          &n.debug_file1_or_file2,
          &n.debug_file1_xor_file2};
}

void remove_results_after_failure(RunState& state) {
  // Buffered output is dropped first, so that it is not written to files that are about to be
  // removed.
  state.outputs.discard_all();
  // Until the run has started its results, files under these names belong to an earlier run and
  // stay.
  if (!state.results_started) return;
  for (const std::string* file : run_result_files(state.names)) {
    // Uses the exact names of this run, not the wildcard twins: with a first input "a.csv",
    // "only_in_file1_values.csv" goes and an older "only_in_file1_values.dat" stays. A failed
    // deletion is not checked.
    if (!is_input_file(state, *file)) host::delete_file(*file);
  }
}

void delete_input_copies(RunState& state) {
  for (int file = 1; file <= 2; ++file) {
    const InputFileState& input = state.input(file);
    if (!input.copy.empty()) host::delete_file(input.copy);
  }
}

void end_of_run_cleanup(RunState& state) {
  if (state.debug == 2) return;
  for (const std::string* file : intermediate_files(state.names)) {
    closefile_deletefile(state, *file, true);
  }
  delete_temporary_files(state);
}

}  // namespace morvane
