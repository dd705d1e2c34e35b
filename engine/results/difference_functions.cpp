/*
 * Rules from a tab-separated configuration file change pairs of field values so that differences
 * the user accepts compare as equal. load_difa_fun_file() reads the file, parse_difa_fun_text()
 * makes one rule per line, and prepare_side() does the costly work, such as compiling patterns,
 * once per rule. function_values_execute() then runs a pair through the rules in file order, each
 * rule seeing what the earlier ones left. The functions build their results in the shared member
 * result_, so one object handles one call at a time.
 */
#include "engine/results/difference_functions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/common/path_parts.h"
#include "engine/common/regex.h"
#include "engine/common/text_order.h"
#include "engine/records/utf8_text.h"

namespace morvane {

const std::string DifaRuleSide::kEmpty;

namespace {

const std::string kZero = "0";

// The mandatory columns, in the order they are checked.
constexpr const char* kMandatoryColumns[] = {"comment",   "fieldname1", "fieldname2",
                                             "function1", "function2",  "param1",
                                             "param2",    "value1",     "value2"};

// Names match exactly, letter case included. Any other name, also an empty one, gives kUnknown,
// which later leaves the value as it is instead of stopping the run.
KeyFunctionKind function_kind(std::string_view name) {
  static const std::map<std::string_view, KeyFunctionKind> kinds = {
      {"leftpad", KeyFunctionKind::kLeftpad}, {"rightpad", KeyFunctionKind::kRightpad},
      {"replace", KeyFunctionKind::kReplace}, {"match", KeyFunctionKind::kMatch},
      {"trim", KeyFunctionKind::kTrim},       {"ltrim", KeyFunctionKind::kLtrim},
      {"rtrim", KeyFunctionKind::kRtrim},     {"lower", KeyFunctionKind::kLower},
      {"upper", KeyFunctionKind::kUpper},     {"prefix", KeyFunctionKind::kPrefix},
      {"suffix", KeyFunctionKind::kSuffix},   {"sort", KeyFunctionKind::kSort},
  };
  auto it = kinds.find(name);
  return it == kinds.end() ? KeyFunctionKind::kUnknown : it->second;
}

// The integer part of the number at the start of `text`, kept within a safe range.
long long integer_parameter(std::string_view text) {
  double value = number_value(text);
  // NaN has to go first: clamp would pass it through, and converting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  // Both limits fit in a long long, so infinities and huge numbers convert too. The cast drops the
  // fraction: 3.9 gives 3 and -3.9 gives -3.
  return static_cast<long long>(std::clamp(value, -1e18, 1e18));
}

// Prepares what applying the side's function needs; a pattern that does not compile stops the
// run here, when the file is loaded.
void prepare_side(DifaRuleSide* side, std::string_view option) {
  side->kind = function_kind(side->function);
  // The split comes before the switch, whose cases ask for single parameters.
  side->params = split_escaped(side->param, ',');
  const Regex* compiled = nullptr;
  switch (side->kind) {
    case KeyFunctionKind::kLeftpad:
    case KeyFunctionKind::kRightpad:
      side->length = integer_parameter(side->parameter(1));
      side->text = side->parameter(2);
      break;
    case KeyFunctionKind::kReplace:
      // A negative limit is raised to 0 first, as -1 converted directly to uint64_t would become
      // 18446744073709551615.
      side->replacement =
          Replacement(side->parameter(1), side->parameter(2),
                      static_cast<uint64_t>(std::max(0LL, integer_parameter(side->parameter(3)))));
      compiled = side->replacement.pattern();
      break;
    case KeyFunctionKind::kMatch:
      // The side keeps a pointer to the pattern, not a copy, so the Regex must live as long as the
      // rule.
      side->pattern = &Regex::get(side->parameter(1));
      side->groups = parse_group_list(side->parameter(2, kZero));
      compiled = side->pattern;
      break;
    case KeyFunctionKind::kPrefix:
    case KeyFunctionKind::kSuffix:
      side->text = decode_affix(side->parameter(1));
      break;
    case KeyFunctionKind::kSort:
      // Without a separator there is nothing to split at, and the function later leaves the value
      // alone.
      side->split = !side->parameter(1).empty();
      if (side->split) {
        side->separator = Separator::make(side->parameter(1));
        compiled = side->separator.pattern;
      }
      break;
    default:
      break;
  }
  // Kinds that use no pattern leave `compiled` null and pass. The message carries `option`, which
  // names the line of the rule.
  if (compiled != nullptr && !compiled->ok()) {
    throw EngineError(invalid_pattern_message(*compiled, option));
  }
}

// The lines of `text`, each ending at CR, LF or CR LF; text after the last line end is a line
// of its own when it is not empty.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Empty lines are kept, so an index plus 1 is the line number in the file. The views point into
  // `text`, which must outlive them.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is stepped over as one end: in "a\r\nb" the CR is at 1 and the next line starts at 3.
    // Stepping by 1 would add an empty line and shift the later numbers.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace

// Puts the parts of a value in a fixed order without repeats, so that two values listing the same
// parts differently become equal: "b,a,b" and "a,b" both give "a,b" with a comma as separator.
std::string sort_dif_a(std::string_view value, const Separator& separator) {
  std::vector<std::string_view> parts;
  split_fields(value, separator, &parts);
  // Natural order holds only identical texts equal, so the set keeps each distinct part once.
  std::set<std::string_view, NaturalLess> distinct(parts.begin(), parts.end());
  std::string out;
  bool first = true;
  for (std::string_view part : distinct) {
    // A flag marks the first part, because an empty `out` could also mean that the first part was
    // empty.
    if (!first) out += separator.text;
    out.append(part);
    first = false;
  }
  return out;
}

// The folder comes from the option itself, else from file 1, else it is the current directory. For
// Rules.txt and the folder data/ the names tried are data/Rules.txt and then data/rules.txt.
std::string difa_fun_test_for_file(const std::string& file_fun_option, const std::string& file1) {
  const std::string_view separators = host::path_separators();
  std::string folder(folder_part(file_fun_option, separators));
  if (folder.empty()) folder = folder_part(file1, separators);
  if (folder.empty()) folder = host::current_directory_with_separator();
  const std::string base(base_part(file_fun_option, separators));
  // On a file system that tells letter cases apart the name is tried as written first; the
  // folder is never lower-cased.
  for (const std::string& name : {folder + base, folder + lower(base)}) {
    // With an empty base the name would be just the folder, so it is never accepted.
    if (!base.empty() && host::is_file(name)) return name;
  }
  throw EngineError("ERROR: [FILE NOT FOUND] difa_fun configuration file not found");
}

std::vector<DifaRule> parse_difa_fun_text(std::string_view text, bool difa_ci,
                                          std::string_view option) {
  std::vector<DifaRule> rules;
  const std::vector<std::string_view> lines = text_lines(text);
  // An empty text gives no rules and no complaint about missing columns.
  if (lines.empty()) return rules;

  // The column of each name; of two equal names the later counts.
  std::map<std::string_view, size_t> column_of;
  const Separator tab = Separator::make("\t");
  std::vector<std::string_view> header, cells;
  split_fields(lines[0], tab, &header);
  for (size_t i = 0; i < header.size(); ++i) column_of[header[i]] = i;
  // Holds where each mandatory column stands in this file, so the columns may come in any order
  // and others may lie between them.
  size_t column[std::size(kMandatoryColumns)];
  for (size_t i = 0; i < std::size(kMandatoryColumns); ++i) {
    auto it = column_of.find(kMandatoryColumns[i]);
    if (it == column_of.end()) {
      throw EngineError(std::string("ERROR: [WRONG USAGE] mandatory field \"") +
                        kMandatoryColumns[i] + "\" not found");
    }
    column[i] = it->second;
  }
  // These values index column[], so their order must stay that of kMandatoryColumns.
  enum {
    kComment,
    kFieldname1,
    kFieldname2,
    kFunction1,
    kFunction2,
    kParam1,
    kParam2,
    kValue1,
    kValue2
  };

  for (size_t n = 1; n < lines.size(); ++n) {
    split_fields(lines[n], tab, &cells);
    // A row shorter than the header gives empty texts for the cells it lacks. The cell is returned
    // as a copy, since the rule outlives the text it was read from.
    auto cell = [&](int which) {
      size_t at = column[which];
      return at < cells.size() ? std::string(cells[at]) : std::string();
    };
    // Comment rows make no rule but still count as lines, so the numbers in messages match the
    // file.
    if (cell(kComment).starts_with('#')) continue;
    DifaRule& rule = rules.emplace_back();
    rule.line = n + 1;
    rule.side1.fieldname = cell(kFieldname1);
    rule.side1.function = cell(kFunction1);
    rule.side1.param = cell(kParam1);
    rule.side2.fieldname = cell(kFieldname2);
    rule.side2.function = cell(kFunction2);
    rule.side2.param = cell(kParam2);
    rule.value1 = cell(kValue1);
    rule.value2 = cell(kValue2);
    // Parameters and values are lowered before prepare_side() runs, so patterns are compiled from
    // the lowered text. Field and function names keep their case.
    if (difa_ci) {
      for (std::string* text : {&rule.side1.param, &rule.side2.param, &rule.value1, &rule.value2}) {
        lower_in_place(text);
      }
    }
    const std::string where = std::string(option) + " line " + std::to_string(rule.line);
    prepare_side(&rule.side1, where);
    prepare_side(&rule.side2, where);
  }
  return rules;
}

std::unique_ptr<DifaFunctionFile> load_difa_fun_file(const std::string& infile,
                                                     const DifaFunctionOptions& options,
                                                     OutputFile& trace) {
  host::InputFile file;
  if (!file.open(infile)) {
    // A file that cannot be opened is a HostFailure, unlike bad content, which the parser reports
    // as an EngineError.
    throw HostFailure("cannot open " + infile + " for reading: " + host::last_error_text());
  }
  std::string text;
  char buffer[65536];
  while (size_t n = file.read(buffer, sizeof buffer)) text.append(buffer, n);
  file.close();

  std::vector<DifaRule> rules = parse_difa_fun_text(text, options.difa_ci);
  // The list is written after parsing, so it shows the rules as they will be used, with values
  // already lowered when difa_ci is set.
  if (options.debug == 2) {
    for (const DifaRule& rule : rules) {
      trace.write_line("SKIPPED_VALUES[" + std::to_string(rule.line) + "][" + rule.side1.fieldname +
                       "][" + rule.value1 + "][" + rule.side2.fieldname + "]: #" + rule.value2 +
                       "#");
    }
  }
  return std::make_unique<DifaFunctionFile>(lower(base_part(infile, host::path_separators())),
                                            std::move(rules), options, trace);
}

DifaFunctionFile::DifaFunctionFile(std::string shown_name, std::vector<DifaRule> rules,
                                   const DifaFunctionOptions& options, OutputFile& trace)
    : shown_name_(std::move(shown_name)),
      rules_(std::move(rules)),
      options_(options),
      trace_(trace) {}

// Both values may be changed in place, and the caller learns of an accepted difference by finding
// them equal. A rule with value1 "m" and value2 "male" turns that pair into "male" and "male".
void DifaFunctionFile::function_values_execute(std::string_view fieldname1, std::string* vgl_value1,
                                               std::string_view fieldname2,
                                               std::string* vgl_value2) {
  for (const DifaRule& rule : rules_) {
    // Checked before each rule, so once the values agree no later function can drive them apart
    // again.
    if (*vgl_value1 == *vgl_value2) return;
    const bool fits1 = rule.side1.applies_to(fieldname1);
    const bool fits2 = rule.side2.applies_to(fieldname2);
    // Each side is tested by itself: a function runs on its field even when the rule's other field
    // name does not fit. Its result is what the rule's values are compared with below.
    if (fits1 && !rule.side1.function.empty()) {
      function_values_test(rule.side1, fieldname1, options_.utf8_1, vgl_value1);
    }
    if (fits2 && !rule.side2.function.empty()) {
      function_values_test(rule.side2, fieldname2, options_.utf8_2, vgl_value2);
    }
    // A rule whose two values are both empty declares nothing equal.
    if (fits1 && fits2 && (!rule.value1.empty() || !rule.value2.empty()) &&
        *vgl_value1 == rule.value1 && *vgl_value2 == rule.value2) {
      *vgl_value1 = *vgl_value2;
    }
  }
}

// A case either fills result_ and breaks to the swap at the end, or leaves the value finished and
// returns. A case that works in place must not break, because the swap would replace the value
// with the empty result_.
void DifaFunctionFile::function_values_test(const DifaRuleSide& side, std::string_view fieldname,
                                            bool utf8, std::string* vgl_value) {
  std::string& value = *vgl_value;
  result_.clear();
  switch (side.kind) {
    case KeyFunctionKind::kUnknown:
    case KeyFunctionKind::kSplit:
      return;
    // The flag decides whether the length means characters or bytes. Length 5 and text "0" turn
    // "42" into "00042" either way.
    case KeyFunctionKind::kLeftpad:
      (utf8 ? leftpad_utf8 : leftpad)(value, side.length, side.text, &result_);
      break;
    case KeyFunctionKind::kRightpad:
      (utf8 ? rightpad_utf8 : rightpad)(value, side.length, side.text, &result_);
      break;
    case KeyFunctionKind::kReplace:
    case KeyFunctionKind::kMatch: {
      const bool replace = side.kind == KeyFunctionKind::kReplace;
      if (replace) {
        side.replacement.apply(value, &result_);
      } else {
        fmatch(value, *side.pattern, side.groups, &result_);
      }
      // The trace is written before the swap, while `value` still holds the text from before the
      // function.
      if (options_.debug != 0) {
        const std::string name(fieldname);
        const char* what = replace ? "replace" : "match";
        trace_.write_line(replace ? "function replace with param from: #" + side.parameter(1) +
                                        "# and to: #" + side.parameter(2) +
                                        "# and max_replacements: " + side.parameter(3, kZero)
                                  : "function match with param matchvalue: #" + side.parameter(1) +
                                        "# and grouping: " + side.parameter(2, kZero));
        trace_.write_line("field " + name + " before function " + what + ": #" + value + "#");
        trace_.write_line("field " + name + " after function " + what + ":  #" + result_ + "#");
        trace_.write_line(result_ == value ? "not changed" : "changed");
      }
      break;
    }
    case KeyFunctionKind::kTrim:
      result_.assign(trim(value));
      break;
    case KeyFunctionKind::kLtrim:
      result_.assign(ltrim(value));
      break;
    case KeyFunctionKind::kRtrim:
      result_.assign(rtrim(value));
      break;
    case KeyFunctionKind::kLower:
      lower_in_place(&value);
      return;
    case KeyFunctionKind::kUpper:
      upper_in_place(&value);
      return;
    case KeyFunctionKind::kPrefix:
      result_ = side.text;
      result_ += value;
      break;
    case KeyFunctionKind::kSuffix:
      value += side.text;
      return;
    case KeyFunctionKind::kSort:
      // The value stays unsplit and unchanged when the rule names no separator.
      if (!side.split) return;
      result_ = sort_dif_a(value, side.separator);
      break;
  }
  // Swapping moves the result over without copying. The old text stays in result_ until the next
  // call clears it.
  value.swap(result_);
}

}  // namespace morvane
