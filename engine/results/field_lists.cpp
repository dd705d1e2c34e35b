/*
 * Turns field lists given as option text into field numbers, checked against the names and numbers
 * held for each input, so those tables must be filled first. Value and join lists pass through
 * field_list_numbers into a SelectedFields, and append_selected_fields then builds the reduced
 * header lines in the same form that data records get. The lists of the difference report are
 * resolved against both inputs. An unknown name or number ends in an EngineError from one of the
 * two error helpers.
 */
#include "engine/results/field_lists.h"

#include <climits>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/reading/input_version.h"
#include "engine/records/csv.h"
#include "engine/records/fields.h"
#include "engine/records/key_functions.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

// The names of a "fnames=" list.
std::vector<std::string> field_names(std::string_view list) {
  std::vector<std::string> names =
      split_escaped(list.substr(std::min<size_t>(7, list.size())), ',');
  // A doubled comma therefore adds no name, whereas in a number list an empty piece is an error.
  std::erase_if(names, [](const std::string& name) { return name.empty(); });
  return names;
}

// A field number written as digits (saturated far above any field count); false otherwise.
bool parse_field_number(std::string_view text, int* number) {
  if (text.empty() || leading_digits(text).size() != text.size()) return false;
  *number = static_cast<int>(std::min<uint64_t>(saturated_digits_value(text), INT_MAX));
  return true;
}

[[noreturn]] void field_name_error(std::string_view name, const std::string& file) {
  throw EngineError("ERROR: [WRONG USAGE] field name \"" + std::string(name) +
                    "\" not found for file " + file);
}

[[noreturn]] void field_number_error(std::string_view piece, const std::string& file) {
  throw EngineError("ERROR: [WRONG USAGE] field number \"" + std::string(piece) +
                    "\" not found for file " + file);
}

int field_by_name(const InputFileState& input, const std::string& name) {
  auto it = input.FIELDBYNAME.find(name);
  if (it == input.FIELDBYNAME.end()) field_name_error(name, input.name);
  return it->second;
}

int existing_field_number(const InputFileState& input, std::string_view piece) {
  int number = 0;
  if (!parse_field_number(piece, &number) || !input.field_exists(number)) {
    field_number_error(piece, input.name);
  }
  return number;
}

}  // namespace

void append_selected_fields(const SelectedFields& selected, const Record& record,
                            std::string_view whole, std::string* line) {
  for (size_t i = 0; i < selected.fields.size(); ++i) {
    if (i > 0) line->append(selected.separator);
    int number = selected.fields[i];
    if (number == 0) {
      // Field 0 goes out verbatim even in CSV form: `whole` carries its own quotes, and quoting it
      // again would turn the record into a single field.
      line->append(whole);
    } else if (selected.csv_quote) {
      csvenquote(record.field(static_cast<size_t>(number)), selected.separator, false, line);
    } else {
      line->append(record.field(static_cast<size_t>(number)));
    }
  }
}

std::vector<int> field_list_numbers(const InputFileState& input, std::string_view list,
                                    bool whole_record_allowed) {
  std::vector<int> fields;
  if (list.find("fnames=") != std::string_view::npos) {
    for (const std::string& name : field_names(list)) fields.push_back(field_by_name(input, name));
    return fields;
  }
  size_t from = 0;
  for (;;) {
    // For the last piece `comma` is npos; npos - from is still no less than what is left, and
    // substr stops at the end.
    size_t comma = list.find(',', from);
    std::string_view piece = list.substr(from, comma - from);
    int number = 0;
    if (whole_record_allowed && parse_field_number(piece, &number) && number == 0) {
      fields.push_back(0);
    } else {
      fields.push_back(existing_field_number(input, piece));
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return fields;
}

void select_fields(RunState& state, int argv_number, std::string_view select_option, bool join_list,
                   SelectedFields* selected) {
  const InputFileState& input = state.input(argv_number);
  selected->fields = field_list_numbers(input, select_option, true);
  selected->header.clear();

  // Only the written form switches to file 1; names, numbers, path and splitting stay with file 2,
  // whose records are still read by its own rules.
  const int form_file = argv_number == 2 && join_list && state.dif_join_seps ? 1 : argv_number;
  selected->separator = state.input(form_file).FS.output;
  selected->csv_quote = state.input(form_file).csv;

  const bool csv = input.csv;
  selected->csv_split = csv;

  const long long headers = input.header_records;
  if (headers == 0) return;
  RecordReader reader;
  if (!reader.open(input.path())) {
    throw HostFailure("cannot open " + input.name + ": " + host::last_error_text());
  }
  // The file is opened a second time for its headers, so its version is checked against the input
  // before any text is used.
  check_same_input(input, reader.version());

  Record record;
  std::string raw;
  std::string_view text;
  for (long long line = 1; line <= headers && reader.next(&text); ++line) {
    // The mark can stand only at the start of the file; left in, it would become part of the
    // header's first field.
    if (line == 1) remove_utf8bom(text);
    record.assign(text, input.FS);
    std::string_view whole = text;
    if (csv) {
      // A quoted field may hold line breaks, so the split may take more text from the reader.
      // `raw` receives the full record for field 0, and `line` counts records, not text lines.
      csvsplitline(reader, record, input.FS, &raw);
      whole = raw;
    }
    std::string& entry = selected->header[static_cast<int>(line)];
    entry.clear();
    append_selected_fields(*selected, record, whole, &entry);
  }
  reader.close();
}

void headerprint(RunState& state, const std::map<int, std::string>& HEADERARRAY,
                 const std::string& filename) {
  // The lookup creates an empty entry on first use. The mark is set even for an empty header, so a
  // later call with lines for the same file writes nothing.
  std::string& done = state.ALREADYPRINTED[filename];
  if (!done.empty()) return;
  done.push_back('1');
  if (HEADERARRAY.empty()) return;
  OutputFile& out = state.outputs.get(filename);
  for (const auto& [line, text] : HEADERARRAY) out.write_line(text);
}

void exclude_fields(RunState& state, std::set<int>* EXCLUDE_FIELDS) {
  const InputFileState& input1 = state.input1;
  const InputFileState& input2 = state.input2;
  const std::string& option = state.option("--dife");
  if (option.find("fnames=") != std::string::npos) {
    for (const std::string& name : field_names(option)) {
      int number = field_by_name(input1, name);
      // Called only for its error: the name must exist in file 2 too, but the number stored is
      // file 1's.
      field_by_name(input2, name);
      EXCLUDE_FIELDS->insert(number);
    }
    return;
  }
  for (const std::string& piece : split_escaped(option, ',')) {
    int number = existing_field_number(input1, piece);
    const std::string& name = input1.FIELDNUMBER.at(number);
    // File 2 is matched by the name behind file 1's number, so the field may stand at another
    // position there.
    if (input2.FIELDBYNAME.count(name) == 0) field_name_error(name, input2.name);
    EXCLUDE_FIELDS->insert(number);
  }
}

bool include_fields(RunState& state, std::map<int, std::set<int>>* INCLUDE_FIELDS) {
  std::string option = state.option("--difi");
  const bool keys = option == "keys";
  if (keys) option = state.option("--key1") + ":" + state.option("--key2");
  const bool by_name = option.find("fname=") != std::string::npos;
  for (const std::string& piece : split_escaped(option, ',')) {
    std::vector<std::string> sides = split_escaped(piece, ':');
    const std::string& left = sides[0];
    // A piece without ":" gets an empty right side, which the number form rejects with an error.
    const std::string right = sides.size() > 1 ? sides[1] : std::string();
    int number1 = 0;
    int number2 = 0;
    if (by_name) {
      // Six characters are the length of "fname=", which stands on both sides of the colon.
      number1 = field_by_name(state.input1, left.substr(std::min<size_t>(6, left.size())));
      number2 = field_by_name(state.input2, right.substr(std::min<size_t>(6, right.size())));
    } else {
      number1 = existing_field_number(state.input1, left);
      number2 = existing_field_number(state.input2, right);
    }
    (*INCLUDE_FIELDS)[number1].insert(number2);
  }
  return keys;
}

}  // namespace morvane
