/*
 * Builds the two input separators from the options, reads the header lines of one input into name
 * and number tables, and uses them to turn field names in the options into field numbers.
 * prepare_separators has to run before headerparse, which splits records with the FS built there.
 * headerparse resolves names once the last header line is recorded and checks numbers on the
 * record after it; both steps go through the option store, so the check sees the rewritten texts.
 * A refused option leaves as EngineError, a file that cannot be opened as HostFailure.
 */
#include "engine/reading/headers.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/regex.h"
#include "engine/records/csv.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

// Continues behind each match, so text put in by a replacement is not searched again within the
// same call. `from` must not be empty: the search would then match at `done` for ever.
std::string replace_all(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t done = 0;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, done)) {
    out.append(text, done, pos - done);
    out.append(to);
    done = pos + from.size();
  }
  out.append(text, done, std::string::npos);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Looser than find_reference: a bare "fname=" counts too, so that resolve_field_names gets to
// refuse it instead of the option passing unnoticed.
bool names_fields(std::string_view text) {
  return text.find("fname=") != std::string_view::npos ||
         text.find("fname~") != std::string_view::npos;
}

// A name ends at ":", "+" or ","; a backquote before one of them makes it part of the name.
bool ends_name(char c) { return c == ':' || c == '+' || c == ','; }

// "fname", the operator, and a name of at least one character.
struct FieldReference {
  size_t begin = 0;
  size_t end = 0;
  char op = '=';
  std::string name;  // escapes removed
};

// Looks for the first reference at or after `from`. In "1+fname=a`,b:upper" it begins at 2, its
// name is "a,b" and `end` is the index of the ":". When false is returned, `ref` may still hold
// the op and the emptied name of a rejected candidate.
bool find_reference(std::string_view text, size_t from, FieldReference* ref) {
  for (size_t at = text.find("fname", from); at != std::string_view::npos;
       at = text.find("fname", at + 1)) {
    size_t pos = at + 5;
    if (pos >= text.size() || (text[pos] != '=' && text[pos] != '~')) continue;
    ref->op = text[pos++];
    ref->name.clear();
    while (pos < text.size()) {
      char c = text[pos];
      if (c == '`' && pos + 1 < text.size() && ends_name(text[pos + 1])) {
        ref->name.push_back(text[pos + 1]);
        pos += 2;
      } else if (ends_name(c)) {
        break;
      } else {
        ref->name.push_back(c);
        ++pos;
      }
    }
    if (ref->name.empty()) continue;
    ref->begin = at;
    ref->end = pos;
    return true;
  }
  return false;
}

// A name pattern holding a bracket expression is matched with case, any other without.
bool has_bracket_expression(std::string_view pattern) {
  size_t open = pattern.find('[');
  return open != std::string_view::npos && pattern.find(']', open + 1) != std::string_view::npos;
}

// The exact form is a table lookup. The pattern form takes the first matching name in the table's
// order, which goes by name, not by column: with id 1, name 2 and city 3, the pattern "i" finds
// city and returns 3.
int find_field(RunState& state, int file, const FieldReference& ref,
               std::string_view reference_text, std::string_view option) {
  const InputFileState& input = state.input(file);
  if (ref.op == '=') {
    auto it = input.FIELDBYNAME.find(ref.name);
    if (it != input.FIELDBYNAME.end()) return it->second;
  } else {
    const Regex& pattern = Regex::get(ref.name, !has_bracket_expression(ref.name));
    if (!pattern.ok()) throw EngineError(invalid_pattern_message(pattern, option));
    for (const auto& [name, number] : input.FIELDBYNAME) {
      if (!pattern.matches(name)) continue;
      OutputFile& out = state.out();
      out.write_line("Hint: field name searched with regular expression for file " +
                     std::to_string(file) + " =>");
      out.write_line("The following field name was found: " + name);
      out.write_line("");
      return number;
    }
  }
  throw EngineError("ERROR: [WRONG USAGE] " + quoted_in_message(reference_text) +
                    " not found for file " + input.name);
}

// The number of a run of digits, compared with `limit` without overflow.
bool exceeds(std::string_view digits, int limit) {
  // Without leading zeros a longer number is a larger one, and equal lengths compare as text: "05"
  // against 4 becomes "5" > "4". All zeros, or no digits at all, never exceed.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  digits.remove_prefix(first);
  std::string limit_text = std::to_string(limit);
  if (digits.size() != limit_text.size()) return digits.size() > limit_text.size();
  return digits > limit_text;
}

void check_number(const RunState& state, int file, std::string_view digits, int field_count) {
  if (!exceeds(digits, field_count)) return;
  const std::string& name = file == 1 ? state.input1.name : state.input2.name;
  throw EngineError("ERROR: [WRONG USAGE] field number (" + std::string(digits) +
                    ") out of range (max " + std::to_string(field_count) + ") for file " + name);
}

size_t digits_end(const std::string& text, size_t from) {
  while (from < text.size() && is_digit(text[from])) ++from;
  return from;
}

// The join separators hint: joins of files with different separators write the file-2 side
// with file 1's separator.
void join_separators_hint(RunState& state) {
  bool joins = state.option_is("--join", "1") || state.option_is("--joinleft", "1");
  if (!joins || state.option("--fs1") == state.option("--fs2") || state.dif_join_seps) return;
  state.dif_join_seps = true;
  state.out().write_line("Hint: join used with different field separators =>");
  state.out().write_line("The field separator of the first file will be used.");
  state.out().write_line("");
}

}  // namespace

void prepare_separators(RunState& state) {
  for (const char* key : {"--fs1", "--fs2"}) {
    if (!state.OPTION_VALUES.has(key)) continue;
    // The tab pass takes a backslash followed by t even after another backslash: two backslashes
    // and a t become one backslash and a tab.
    std::string value = replace_all(state.option(key), "\\t", "\t");
    state.OPTION_VALUES.set(key, replace_all(value, "\\n", "\n"));
  }
  for (int file = 1; file <= 2; ++file) {
    std::string key = "--fs" + std::to_string(file);
    Separator& fs = state.input(file).FS;
    fs = Separator::make(state.OPTION_VALUES.has(key) ? state.option(key) : " ");
    if (fs.pattern != nullptr && !fs.pattern->ok()) {
      throw EngineError(invalid_pattern_message(*fs.pattern, key));
    }
  }
  for (const char* key : {"--key1", "--key2", "--value1", "--value2", "--join1", "--join2"}) {
    if (!state.OPTION_VALUES.has(key)) continue;
    state.OPTION_VALUES.set(key, replace_all(state.option(key), "`\\n", "\n"));
  }
}

// Works in two passes. The first gives each later "+" part its own prefix, the second replaces
// references from left to right: "fname=id+city" becomes "fname=id+fname=city", then "1+3". A
// refusal in the second pass leaves `text` partly rewritten.
void resolve_field_names(RunState& state, int file, std::string& text, std::string_view option) {
  FieldReference ref;
  if (!find_reference(text, 0, &ref)) {
    throw EngineError("ERROR: [WRONG USAGE] " + quoted_in_message(text) + " not allowed for file " +
                      state.input(file).name);
  }
  // Every "+"-joined part after the first reference names a field too, with the operator of
  // the first reference unless it carries its own.
  std::string joined = text.substr(0, ref.begin);
  for (size_t i = ref.begin; i < text.size(); ++i) {
    joined.push_back(text[i]);
    // The scan starts on the "f" of the reference, so text[i - 1] is read only when i is above 0.
    // It runs past ":" and "," as well, which is why a literal plus there needs its backquote.
    if (text[i] != '+' || text[i - 1] == '`') continue;
    std::string_view after = std::string_view(text).substr(i + 1);
    if (after.substr(0, 6) == "fname=" || after.substr(0, 6) == "fname~") continue;
    joined += "fname";
    joined.push_back(ref.op);
  }
  text = std::move(joined);

  size_t from = 0;
  while (find_reference(text, from, &ref)) {
    std::string_view reference_text = std::string_view(text).substr(ref.begin, ref.end - ref.begin);
    // reference_text points into `text`, so the lookup has to be finished before the replacement
    // below changes it.
    std::string number = std::to_string(find_field(state, file, ref, reference_text, option));
    text.replace(ref.begin, ref.end - ref.begin, number);
    from = ref.begin + number.size();
  }
}

void check_field_numbers(const RunState& state, int file, const std::string& text,
                         bool is_condition, int field_count) {
  if (is_condition) {
    check_number(state, file, std::string_view(text).substr(0, digits_end(text, 0)), field_count);
    return;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t end = digits_end(text, i);
    if (end == i) {
      ++i;
      continue;
    }
    // In "1:prefix,`+9" only the 1 counts, as the plus before 9 is escaped; in "3,5,2" only the 3.
    // With i at 1 a plus is the first character and cannot have a backquote before it.
    bool is_field_number =
        i == 0 || text[i - 1] == '"' || (text[i - 1] == '+' && (i < 2 || text[i - 2] != '`'));
    if (is_field_number) {
      check_number(state, file, std::string_view(text).substr(i, end - i), field_count);
    }
    i = end;
  }
}

int headerparse(RunState& state, int file) {
  InputFileState& input = state.input(file);
  const std::string n = std::to_string(file);
  const long long headers = input.header_records;
  const bool csv = input.csv;

  // The field options in the order they are resolved and checked.
  struct FieldOption {
    std::string key;
    bool is_condition;
    bool names_fields = false;
  };
  std::vector<FieldOption> options;
  bool any_names = false;
  for (const char* name : {"--condition", "--dif", "--key"}) {
    std::string key = name + n;
    if (!state.OPTION_VALUES.has(key) || state.option_is(key, "0")) continue;
    FieldOption option{key, key.rfind("--condition", 0) == 0};
    option.names_fields = names_fields(state.option(key));
    any_names = any_names || option.names_fields;
    options.push_back(option);
  }

  if (headers == 0) {
    if (any_names) {
      throw EngineError("ERROR: [WRONG USAGE] fname used without header option for file " +
                        input.name);
    }
    if (state.option_is("--difa", "1")) {
      throw EngineError("ERROR: [WRONG USAGE] difa used without header option for file " +
                        input.name);
    }
  }
  if (file == 1) join_separators_hint(state);

  input.FIELDBYNAME.clear();
  input.FIELDNUMBER.clear();
  input.HEADERARGV.clear();

  RecordReader reader;
  if (!reader.open(input.path())) {
    throw HostFailure("cannot open " + input.name + ": " + host::last_error_text());
  }
  input.version = reader.version();
  Record record;
  std::string raw;
  long long records_read = 0;
  long long line_feeds = 0;
  int field_count = 1;
  std::string_view text;
  while (records_read <= headers && reader.next(&text)) {
    ++records_read;
    if (records_read == 1) remove_utf8bom(text);
    if (records_read <= headers || csv) record.assign(text, input.FS);
    if (records_read <= headers) {
      if (csv) {
        // A quoted field may run over several lines, which are taken from the reader here; `raw`
        // gets the whole record.
        csvsplitline(reader, record, input.FS, &raw);
      } else {
        raw.assign(text);
      }
      line_feeds += std::count(raw.begin(), raw.end(), '\n');
      int line = static_cast<int>(records_read);
      input.HEADERARGV[line] = raw;
      for (size_t i = 1; i <= record.field_count(); ++i) {
        std::string name(record.field(i));
        // Copied before the move below empties `name`. A later header line replaces the names kept
        // by number, while the names of earlier lines stay findable; a repeated name keeps its
        // last column.
        input.FIELDNUMBER[static_cast<int>(i)] = name;
        input.FIELDBYNAME[std::move(name)] = static_cast<int>(i);
      }
      if (records_read == headers && any_names) {
        for (const FieldOption& option : options) {
          if (!option.names_fields) continue;
          // A copy, so a refusal leaves the stored option as it was.
          std::string value = state.option(option.key);
          resolve_field_names(state, file, value, option.key);
          state.OPTION_VALUES.set(option.key, std::move(value));
        }
      }
      continue;
    }
    // The first data record: only its field count matters (counted without keeping the fields
    // unless it is re-split as CSV).
    size_t fields = csv ? (csvsplitline(reader, record, input.FS, nullptr), record.field_count())
                        : count_fields(text, input.FS);
    // An empty record counts as one field here, so key 2 is refused with a maximum of 1.
    field_count = static_cast<int>(std::clamp<size_t>(fields, 1, INT_MAX));
    for (const FieldOption& option : options) {
      check_field_numbers(state, file, state.option(option.key), option.is_condition, field_count);
    }
    // Without header lines the fields have numbers but no names.
    if (headers == 0) input.unnamed_fields = static_cast<int>(std::min<size_t>(fields, INT_MAX));
  }
  reader.close();
  // The loop gets past `headers` only if a data record followed; an empty file without header
  // lines ends here too, with 0 <= 0.
  if (records_read <= headers) {
    throw EngineError("ERROR: [WRONG USAGE] header number greater than rows number for file " +
                      input.name);
  }
  // Counts physical lines: two header records holding one and two line feeds inside quotes give 2
  // + 3 = 5.
  input.headernumber = static_cast<int>(headers + line_feeds);
  return field_count;
}

}  // namespace morvane
