#include "engine/reading/input_reading.h"

#include <charconv>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/progress.h"
#include "engine/reading/csv_issues.h"
#include "engine/reading/input_version.h"
#include "engine/records/csv.h"
#include "engine/records/key_spec.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"

namespace morvane {

void read_input_file(RunState& state, int file) { read_input_file(state, file, KeySink()); }

void read_input_file(RunState& state, int file, const KeySink& sink) {
  InputFileState& input = state.input(file);
  const std::string n = std::to_string(file);
  const Separator& fs = input.FS;
  const bool line_no_key = state.not_key_line_no == 0;
  const std::string& key_text = state.option("--key" + n);
  KeySpec fieldsdefault;
  if (!line_no_key) {
    fieldsdefault = keystringparse(key_text, state.option_is("--tabcon", "1"), "--key" + n);
  }
  const bool not_conuni = !(state.option_is("--conuni", "1") || key_text_has_split(key_text));
  const bool csv = input.csv;
  const uint64_t headernumber = input.headernumber > 0 ? input.headernumber : 0;

  // A key that is one field, with no condition and no CSV, needs only the fields up to it.
  const bool leading_fields_only =
      !csv && !line_no_key && fieldsdefault.plain && state.option_is("--condition" + n, "0");
  KeyProcess process = prepare_key_process(state, file);
  process.sink = sink;
  KeyBuilder builder;
  Record record;
  std::string csvline;
  char number_text[24];

  RecordReader reader;
  if (!reader.open(input.path())) {
    throw HostFailure("cannot open " + input.name + " for reading: " + host::last_error_text());
  }
  const host::FileVersion opened = reader.version();
  check_same_input(input, opened);
  const int64_t size_at_open = opened.size;
  uint64_t& fnr = input.fnr;
  fnr = 0;
  uint64_t lastftell = 0;
  bool multiline = false;
  std::string_view text;
  TerminalProgress& progress = terminal_progress();
  while (reader.next(&text)) {
    if (process.readcontinue == kStop) break;
    ++fnr;
    if (fnr == 1 && remove_utf8bom(text)) lastftell = 3;
    if (fnr > headernumber) {
      if (leading_fields_only) {
        record.assign_leading(text, fs, fieldsdefault.plain_field);
      } else {
        record.assign(text, fs);
      }
      CurrentRecord current{&record, text, fnr, lastftell};
      if (csv) {
        bool open_at_end = false;
        if (csvsplitline(reader, record, fs, &csvline, &open_at_end)) multiline = true;
        // The field took every line up to the end of the file with it.
        if (open_at_end) note_csv_issue(state, file);
        current.text = csvline;
      }
      if (line_no_key) {
        char* end = std::to_chars(number_text, number_text + sizeof number_text, fnr).ptr;
        argv_process(state, process, std::string_view(number_text, end - number_text), current);
      } else {
        for (std::string_view key :
             builder.keyfieldparse(fieldsdefault, record, fs, process.utf8, not_conuni)) {
          argv_process(state, process, key, current);
        }
      }
    }
    lastftell = reader.position();
    progress.bytes_read(lastftell);
  }
  const host::FileVersion at_end = reader.version();
  reader.close();
  // Reading to the end short of the size the file had when it was opened: it shrank meanwhile,
  // and the keys of the records that went are missing.
  if (process.readcontinue != kStop && size_at_open > 0 &&
      lastftell < static_cast<uint64_t>(size_at_open)) {
    throw HostFailure("cannot read " + input.name + ": the file became shorter while it was read");
  }
  // Written to while it was read: the keys are of no one version of the file.
  if (!same_input_version(input.version, at_end)) {
    throw HostFailure("cannot read " + input.name + ": the file changed while it was read");
  }
  input.bytes_read = lastftell;
  input.multilineargv = multiline;
  finish_input_file(state.sort, file);
}

}  // namespace morvane
