// The state shared by the phases of one run, under the names of the run-wide tables. Each
// phase reads what the one before produced; the main flow owns the one RunState of a run.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/option_store.h"
#include "engine/common/output.h"
#include "engine/common/text_order.h"
#include "engine/records/fields.h"
#include "engine/records/input_decoding.h"
#include "engine/run/result_names.h"
#include "engine/sort/sort_state.h"

namespace morvane {

// What the run knows of one input file (the names ending in 1 or 2).
struct InputFileState {
  std::string name;  // as named on the command line (ARGV[1] / ARGV[2]); every text shows it
  bool standard_input = false;  // named "-": the input is standard input
  // This run's copy of the input, "$<pid>input<n>tmp.1$" (named at the start of the run). An
  // input that cannot be read again from its start (a pipe, standard input), or one that is
  // compressed or UTF-16 or UTF-32 text, is read once into it, decoded, and every reader reads
  // the copy: offsets and record numbers are those of the copy.
  std::string copy;
  bool read_from_copy = false;
  InputCoding coding = InputCoding::kPlain;  // what the input's first bytes said it is
  // The file the readers open.
  const std::string& path() const { return read_from_copy ? copy : name; }
  Separator FS;  // field separator; FS.output is OFS
  // The file's switches, read once after option parsing (RunState::read_switches).
  bool csv = false;              // --csv<n>=1: records are CSV
  bool utf8 = false;             // --utf8<n>=1: texts are UTF-8 characters, not bytes
  long long header_records = 0;  // --header<n>: header records before the data
  int headernumber = 0;          // physical lines of the header
  std::map<int, std::string> HEADERARGV;
  std::map<std::string, int, NaturalLess> FIELDBYNAME;
  std::map<int, std::string> FIELDNUMBER;  // named fields (files with header lines)
  int unnamed_fields = 0;  // without header lines: the fields 1..n of the first data record
  // True when field `number` exists: named in the header, or in the first data record.
  bool field_exists(int number) const {
    return FIELDNUMBER.count(number) != 0 || (number >= 1 && number <= unnamed_fields);
  }
  int headernf = 0;
  size_t length_FIELDNUMBER = 0;
  uint64_t fnr = 0;            // records read by the main reading loop, header records included
  uint64_t bytes_read = 0;     // where the main reading loop stopped: later reads must reach it
  bool multilineargv = false;  // a CSV record of this file spanned several lines
  // Where the blocks the main reading loop read side by side start (a record starts there),
  // and records about every 256 KB within them, with how many records come before each, in
  // file order; empty when the file was read record by record. Later passes over the records
  // may start there too.
  struct BlockStart {
    uint64_t offset;
    uint64_t records_before;
  };
  std::vector<BlockStart> blocks_read;
  bool csv_warning_given = false;
  // The file as its header was read, and as the main reading loop left it: a later reading of
  // another version (replaced by a rename, rewritten) is a host failure.
  host::FileVersion version;
};

struct RunState {
  // Program path and, after option parsing, the two input files.
  std::vector<std::string> argv;
  OptionStore OPTION_VALUES;
  std::string argparse_warning;

  ResultNames names;
  ResultCounters counters;
  OutputFiles outputs;

  InputFileState input1;
  InputFileState input2;
  InputFileState& input(int file) { return file == 1 ? input1 : input2; }
  const InputFileState& input(int file) const { return file == 1 ? input1 : input2; }

  // Result files whose header lines this run has written ("1"); for the field difference
  // report its three-character status marker.
  std::map<std::string, std::string> ALREADYPRINTED;

  // Set once the results of earlier runs are gone: from then on every result file is this
  // run's own (a failure or an interrupt removes them).
  bool results_started = false;
  // --debug: 0, 1 (debug files) or 2 (also debug lines; intermediate and temporary files stay
  // for inspection), read once after option parsing.
  int debug = 0;
  // --debug=2, for the interrupt handler.
  bool keep_intermediate = false;

  int not_key_line_no = 1;  // 0 when --key is line_no
  int do_count = 0;
  bool dif_join_seps = false;

  SortState sort;

  // Reads the typed switches above from the option store; the main flow calls it once the
  // options are parsed (tests that fill the store themselves call it too).
  void read_switches() {
    debug = static_cast<int>(
        std::min<uint64_t>(saturated_digits_value(leading_digits(option("--debug"))), 2));
    keep_intermediate = debug == 2;
    for (int file = 1; file <= 2; ++file) {
      const std::string n = std::to_string(file);
      InputFileState& in = input(file);
      in.csv = option_is("--csv" + n, "1");
      const std::string& utf8 = option("--utf8" + n);
      in.utf8 = !utf8.empty() && utf8 != "0";
      in.header_records = static_cast<long long>(std::min<uint64_t>(
          saturated_digits_value(leading_digits(option("--header" + n))), INT_MAX / 2));
    }
  }

  // Shorthands for the option store.
  const std::string& option(std::string_view key) const { return OPTION_VALUES.get(key); }
  bool option_is(std::string_view key, std::string_view value) const {
    return OPTION_VALUES.is(key, value);
  }
  OutputFile& out() { return OutputFile::standard_output(); }
};

}  // namespace morvane
