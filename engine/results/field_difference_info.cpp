/*
 * Works out which fields of the two inputs are compared and writes the INFORMATION text that says
 * so. Pairing and text both start from the header maps of the run state: field number to name, and
 * name to field number. The text builder surveys the names in both directions, turns the key
 * options into field names, and takes its pair list and excluded fields from the pairing function.
 * The report's constructor calls that same function, so the listed pairs match the compared ones
 * as long as state and settings stay unchanged between the calls.
 */
#include "engine/results/field_difference_info.h"

#include <climits>

#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/records/fields.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using NameSet = std::set<std::string, NaturalLess>;

// An unknown number gives an empty name rather than an exception. The static string keeps the
// returned reference valid after the call.
const std::string& name_of(const std::map<int, std::string>& FIELDNUMBER, int field) {
  static const std::string kNone;
  auto it = FIELDNUMBER.find(field);
  return it == FIELDNUMBER.end() ? kNone : it->second;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename Names>
void append_joined(const Names& names, std::string* out) {
  bool first = true;
  for (const std::string& name : names) {
    if (!first) out->append(", ");
    out->append(name);
    first = false;
  }
}

// The names of a file's fields that do not occur in the other file's header, and the names
// its header repeats; file 1's common names in field order.
struct NameSurvey {
  // As sets, these two show a repeated name once, in natural order. The vector below keeps one
  // entry per field, so a repeated common name appears there repeatedly.
  NameSet not_in_other;
  NameSet duplicates;
  std::vector<std::string> common;
};

NameSurvey survey_names(const InputFileState& input, const InputFileState& other) {
  NameSurvey survey;
  std::map<std::string, int, NaturalLess> repeats;
  for (const auto& [field, name] : input.FIELDNUMBER) {
    // Testing for exactly 2 records the name at its second occurrence; a third or later one adds
    // nothing. Names that FIELDBYNAME does not hold are not counted.
    if (input.FIELDBYNAME.count(name) != 0 && ++repeats[name] == 2) {
      survey.duplicates.insert(name);
    }
    if (other.FIELDBYNAME.count(name) != 0) {
      survey.common.push_back(name);
    } else {
      survey.not_in_other.insert(name);
    }
  }
  return survey;
}

}  // namespace

std::vector<ComparedField> compared_field_pairs(const RunState& state,
                                                const FieldDifferenceSettings& settings,
                                                std::vector<int>* excluded) {
  const InputFileState& input1 = state.input1;
  const InputFileState& input2 = state.input2;
  // A mapping replaces pairing by name altogether: an unmapped file-1 field is skipped even if
  // file 2 has its namesake.
  const bool mapping = settings.include_found > 0;
  std::vector<ComparedField> pairs;
  for (const auto& [field1, name] : input1.FIELDNUMBER) {
    auto mapped = settings.INCLUDE_FIELDS.find(field1);
    auto namesake = input2.FIELDBYNAME.find(name);
    if (mapping ? mapped == settings.INCLUDE_FIELDS.end() : namesake == input2.FIELDBYNAME.end()) {
      continue;
    }
    // This check comes after the one above, so `excluded` receives only fields that had a partner,
    // not each number given with --dife.
    if (settings.EXCLUDE_FIELDS.count(field1) != 0) {
      if (excluded != nullptr) excluded->push_back(field1);
      continue;
    }
    if (mapping) {
      // One file-1 field can give several pairs: field 2 mapped to {1, 4} yields 2-1 and 2-4,
      // ascending because the targets are a set.
      for (int field2 : mapped->second) pairs.push_back({field1, field2, true});
      continue;
    }
    // A repeated name is compared at the field it resolves to only.
    auto own = input1.FIELDBYNAME.find(name);
    // If "name" heads fields 2 and 3 and FIELDBYNAME holds 3, field 2 is skipped and only field 3
    // is paired.
    if (own == input1.FIELDBYNAME.end() || own->second != field1) continue;
    pairs.push_back({field1, namesake->second, false});
  }
  return pairs;
}

// Scans runs of digits and copies text only when a run is replaced, so whatever follows the last
// replaced number is lost. For "2,1,3+1" with 1 = id and 2 = name, the 2 becomes "name", the 1 and
// 3 after commas are passed over, and the final 1 adds "+id", giving "name+id".
std::string key_field_text(std::string_view key_option,
                           const std::map<int, std::string>& FIELDNUMBER) {
  std::string text;
  size_t previous_end = 0;
  size_t i = 0;
  while (i < key_option.size()) {
    if (!is_digit(key_option[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < key_option.size() && is_digit(key_option[i])) ++i;
    if (start == 0 || key_option[start - 1] == '+' || key_option[start - 1] == '"') {
      std::string_view digits = key_option.substr(start, i - start);
      // Clamping before the cast keeps an overlong digit run from wrapping to a small number that
      // could name a real field.
      int field = static_cast<int>(std::min<uint64_t>(saturated_digits_value(digits), INT_MAX));
      text.append(key_option.substr(previous_end, start - previous_end));
      text.append(name_of(FIELDNUMBER, field));
    }
    // Advances past numbers that were not replaced as well; otherwise the ",1,3" of a piece would
    // be copied in front of the next field name.
    previous_end = i;
  }
  return text;
}

bool test_for_same_fields(const RunState& state, const FieldDifferenceSettings& settings,
                          const Record* difa_array1, OutputFile& report) {
  const InputFileState& input1 = state.input1;
  const InputFileState& input2 = state.input2;
  const bool mapping = settings.include_found > 0;
  std::string s = "\n\nINFORMATION\n" + std::string(26, '-') + "\n";

  const std::string key1 = key_field_text(state.option("--key1"), input1.FIELDNUMBER);
  const std::string key2 = key_field_text(state.option("--key2"), input2.FIELDNUMBER);
  // Equal key texts are shown once; the file labels appear only when the two differ.
  const std::string key = key1 == key2 ? key1 : key1 + " (file1), " + key2 + " (file2)";
  s += key.empty() ? "fields:\n" : "fields: key field is " + key + "\n";

  const NameSurvey names1 = survey_names(input1, input2);
  const NameSurvey names2 = survey_names(input2, input1);
  if (!names1.not_in_other.empty()) {
    s += "file 1 fields not in file 2: ";
    append_joined(names1.not_in_other, &s);
    s += "\n";
  }
  if (!names2.not_in_other.empty()) {
    s += "file 2 fields not in file 1: ";
    append_joined(names2.not_in_other, &s);
    s += "\n";
  }
  if (names1.not_in_other.empty() && names2.not_in_other.empty()) {
    s += "all field names of file 1 and file 2 are identical\n";
  }

  // Filled by the call below, in file-1 field order.
  std::vector<int> excluded;
  const std::vector<ComparedField> pairs = compared_field_pairs(state, settings, &excluded);
  if (!excluded.empty()) {
    s += "excluded fields: ";
    for (size_t i = 0; i < excluded.size(); ++i) {
      if (i > 0) s += ", ";
      s += name_of(input1.FIELDNUMBER, excluded[i]);
    }
    s += "\n";
  }
  if (!names1.duplicates.empty() || !names2.duplicates.empty()) {
    s += "notice: ";
    if (!names1.duplicates.empty()) {
      s += "file 1 duplicates: ";
      append_joined(names1.duplicates, &s);
      if (!names2.duplicates.empty()) s += ", ";
    }
    if (!names2.duplicates.empty()) {
      s += "file 2 duplicates: ";
      append_joined(names2.duplicates, &s);
    }
    s += "\n";
  }

  s += "\nused option:\n";
  if (state.OPTION_VALUES.has("--dife")) {
    s += "compare all fields with same name\nexcept fields listed with option --dife=" +
         state.option("--dife") + "\n";
  } else if (state.OPTION_VALUES.has("--difi")) {
    s += "compare only fields included in mapping\n(file 1 field no.:file 2 field no.,...)\n"
         "with field number pairs mapping option --difi=" +
         (settings.difi_keys ? std::string("keys") : state.option("--difi")) + "\n";
  } else {
    s += "compare all fields with same name\n";
  }
  if (settings.difa_seq) s += "compare sequentially with option --difa_seq\n";
  if (settings.difa_ci) s += "compare case insensitive with option --difa_ci\n";
  if (settings.difa_tr) s += "compare with trim option --difa_tr\n";
  if (settings.level != 0) {
    s += "compare with level option --difa_level=" + std::to_string(settings.level) + "\n";
  }
  if (settings.functions != nullptr) {
    s += "... applying functions file " + settings.functions->shown_name() + "\n";
  }

  s += settings.difa_seq
           ? "\ninitial fields\n(field no. \"field name\" > first field value <):\n"
           : "\ncompared fields\n"
             "(file 1 field no. \"field name\" <-> file 2 field no. \"field name\"):\n";

  bool no_common_fields = false;
  if (state.debug == 2 && !names1.common.empty()) {
    s += "common fields: ";
    append_joined(names1.common, &s);
    s += "\n";
  }
  // Depends on the names alone, not on `pairs`: when all common fields are excluded the result
  // stays false. The caller treats true as a difference in each record pair it compares, so the
  // two cases must remain distinct.
  if (names1.common.empty() && !mapping) {
    // The line break after the pairs (there are none) ends this text.
    s += "no common field names found";
    no_common_fields = true;
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const ComparedField& pair = pairs[i];
    s += std::to_string(pair.field1) + " \"" + name_of(input1.FIELDNUMBER, pair.field1) + "\"";
    // With --difa_seq both inputs are the same file, so the file-1 field and its first value are
    // enough. Without a record the value is shown empty.
    if (settings.difa_seq) {
      std::string_view value;
      if (difa_array1 != nullptr) value = difa_array1->field(static_cast<size_t>(pair.field1));
      s += " > ";
      s += value;
      s += " <";
    } else {
      s += " <-> " + std::to_string(pair.field2) + " \"" +
           name_of(input2.FIELDNUMBER, pair.field2) + "\"";
      // The comma separates pairs, so the last one goes without.
      if (i + 1 < pairs.size()) s += ",";
    }
    s += "\n";
  }
  // Ends the "no common field names found" text, or leaves an empty line when a mapping or
  // exclusions left no pair.
  if (pairs.empty()) s += "\n";
  report.write_text(s);
  return no_common_fields;
}

}  // namespace morvane
