/*
 * Prints the closing report of a run and derives the exit status from the files on disk.
 * print_summary() writes both row totals first, then hands the result files to SummaryPrinter,
 * which skips names that do not exist and adds counts or contents as the options ask. Counters
 * affect the text alone; the status and the warning depend on which of three key files exist, so
 * the results must be on disk before the call.
 */
#include "engine/cli/summary.h"

#include <string>

#include "engine/cli/result_files.h"
#include "engine/common/host.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

// One listed result file: its name, its counter and the text after the count.
struct ListedFile {
  // Refers to the caller's string, which has to outlive the object; the temporaries built in
  // print_summary() end with their list() call.
  const std::string& name;
  uint64_t counter;
  const char* suffix;
  bool is_difference;  // also printed with --print=2
};

// Records the main reading loop read from a file, each header record counted once however
// many physical lines it took.
uint64_t rows_of(const InputFileState& input) {
  // The subtraction is unsigned, so an fnr below headernumber is caught and gives 0 data rows
  // instead of a huge number. With fnr 12, headernumber 2 and one entry in HEADERARGV the result
  // is 10 + 1 = 11.
  uint64_t header_lines = static_cast<uint64_t>(input.headernumber);
  uint64_t data = input.fnr > header_lines ? input.fnr - header_lines : 0;
  return data + input.HEADERARGV.size();
}

class SummaryPrinter {
 public:
  explicit SummaryPrinter(RunState& state)
      : state_(state),
        count_(state.option_is("--count", "1")),
        print_all_(state.option_is("--print", "1")),
        print_differences_(state.option_is("--print", "2")) {}

  void list(const ListedFile& file) {
    if (!host::file_exists(file.name)) return;
    std::string line = "  " + file.name;
    // The suffix closes the bracket opened here: counter 3 with " items #Identical)" gives " (3
    // items #Identical)".
    if (count_) line += " (" + std::to_string(file.counter) + file.suffix;
    state_.out().write_line(line);
    if (print_all_ || (print_differences_ && file.is_difference)) printfile(state_, file.name);
  }
  void heading(const char* text) { state_.out().write_line(text); }
  void name_only(const std::string& name) {
    if (host::file_exists(name)) state_.out().write_line("  " + name);
  }

 private:
  RunState& state_;
  bool count_;
  bool print_all_;
  bool print_differences_;
};

}  // namespace

int print_summary(RunState& state) {
  const ResultNames& n = state.names;
  const ResultCounters& c = state.counters;
  OutputFile& out = state.out();
  out.write_line("*** Statistics ***");
  out.write_line("file1 (ARGV[1]: " + std::to_string(rows_of(state.input1)) +
                 " rows) and file2 (ARGV[2]: " + std::to_string(rows_of(state.input2)) +
                 " rows) successfully processed.");
  out.write_line("-> Result files:");
  out.write_line("Key files:");

  SummaryPrinter printer(state);
  printer.list({n.key_both_in_file1_and_file2, c.key_both_in_file1_and_file2_counter,
                " items #Identical)", false});
  printer.list({n.key_only_in_file1, c.key_only_in_file1_counter, " items #Deletions)", true});
  printer.list({n.key_only_in_file2, c.key_only_in_file2_counter, " items #Additions)", true});
  printer.list({n.key_file1_duplicates, c.key_file1_duplicates_counter, " items)", false});
  printer.list({n.key_file2_duplicates, c.key_file2_duplicates_counter, " items)", false});

  // The option decides about the heading alone. The list() calls below run in any case, so a file
  // that exists without the option appears under the heading printed before.
  if (state.option_is("--value", "1")) printer.heading("Value files:");
  printer.list({n.key_both_in_file1_and_file2_values_file1,
                c.key_both_in_file1_and_file2_values_file1_counter, " records)", false});
  printer.list({n.key_both_in_file1_and_file2_values_file2,
                c.key_both_in_file1_and_file2_values_file2_counter, " records)", false});
  printer.list(
      {n.key_only_in_file1_values, c.key_only_in_file1_values_counter, " records)", false});
  printer.list(
      {n.key_only_in_file2_values, c.key_only_in_file2_values_counter, " records)", false});

  if (state.option_is("--join", "1") || state.option_is("--joinleft", "1")) {
    printer.heading("Join files:");
  }
  printer.list({n.joined_key_both_in_file1_and_file2_values,
                c.joined_key_both_in_file1_and_file2_values_counter, " records)", false});
  printer.list({n.joined_key_file1_leftjoin_values, c.joined_key_file1_leftjoin_values_counter,
                " records)", false});

  if (state.option_is("--diff", "1") || state.option_is("--difa", "1")) {
    printer.heading("Difference files:");
  }
  printer.list({n.diff_values_file, c.diff_values_file_counter, " records #Modifications)", true});
  printer.list({n.diff_fields_file, c.diff_fields_file_counter, " records #Modifications)", true});
  printer.list({n.diff_file1, c.diff_file1_counter, " records)", false});
  printer.list({n.diff_file2, c.diff_file2_counter, " records)", false});

  if (state.debug != 0) {
    printer.heading("Debug files:");
    for (const std::string* name :
         {&n.debug_key_file1, &n.debug_key_file2, &n.debug_file1_or_file2, &n.debug_file1_xor_file2,
          &n.debug_values_file1_skipped, &n.debug_values_file2_skipped, &n.debug_file1_unique_keys,
          &n.debug_file2_unique_keys, &n.debug_key_file1_skipped, &n.debug_key_file2_skipped,
          &n.debug_key_file1_original, &n.debug_key_file2_original, &n.debug_key_file1_adjusted,
          &n.debug_key_file2_adjusted}) {
      printer.name_only(*name);
    }
  }

  // The exit status follows the key files that exist: 0 when only keys in both files were
  // found, 1 when some key is in one file only.
  int error_level = -1;
  // Weighs the key files: the one for common keys counts 2 and is enough alone, the other two
  // count 1 each and are enough together. With just the file1 keys present the sum is 1, so the
  // warning appears although the status is 1.
  int keys_checks = 0;
  if (host::file_exists(n.key_both_in_file1_and_file2)) {
    error_level = 0;
    keys_checks = 2;
  }
  // Tested after the common keys so that 1 replaces the 0 set above.
  if (host::file_exists(n.key_only_in_file1)) {
    error_level = 1;
    ++keys_checks;
  }
  if (host::file_exists(n.key_only_in_file2)) {
    error_level = 1;
    ++keys_checks;
  }
  if (keys_checks < 2) {
    out.write_line("WARNING: [LOGIC] missing key result files, please check your options");
  }
  // With none of the three files error_level is still -1, and the run ends with 0 after the
  // warning.
  return error_level < 0 ? 0 : error_level;
}

}  // namespace morvane
