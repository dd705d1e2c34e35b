// What the field difference report compares, fixed before the first record block: the options
// and field lists of --difa, the field pairs they give, and the INFORMATION section that tells
// the report's reader about them (test_for_same_fields).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct RunState;
class OutputFile;
class Record;

// The rules of a function file (--difa_fun), applied to the two values of a field pair that
// still differ after the case and trim steps. They may change both values in place; the pair
// differs afterwards when the two values are unequal as text.
class DifferenceFunctions {
 public:
  virtual ~DifferenceFunctions() = default;
  virtual void function_values_execute(std::string_view fieldname1, std::string* vgl_value1,
                                       std::string_view fieldname2, std::string* vgl_value2) = 0;
  // The file's name as the INFORMATION section shows it (after the last path separator,
  // lower-cased).
  virtual const std::string& shown_name() const = 0;
};

// The report's settings, made once by the report's setup.
struct FieldDifferenceSettings {
  std::set<int> EXCLUDE_FIELDS;                 // --dife: file-1 field numbers left out
  std::map<int, std::set<int>> INCLUDE_FIELDS;  // --difi: file-1 field -> file-2 fields
  size_t include_found = 0;                     // 0: fields are paired by name
  bool difi_keys = false;                       // --difi=keys
  std::vector<int> INFO_FIELDS1, INFO_FIELDS2;  // info items in order; 0 is the whole record
  bool difa_seq = false;
  bool difa_ofd = false;
  bool difa_ci = false;
  bool difa_tr = false;
  int level = 0;                                   // --difa_level, 0 to 9
  std::unique_ptr<DifferenceFunctions> functions;  // the function file in use, if any
};

// One compared field pair. `mapped`: it comes from --difi.
struct ComparedField {
  int field1 = 0;
  int field2 = 0;
  bool mapped = false;
};

// The field pairs the report compares, by file-1 and then file-2 field number: without a
// mapping each file-1 field whose name occurs in file 2 (a repeated name only at the field
// it resolves to) with its namesake; with one, the mapped pairs. Excluded fields are left out
// and, when `excluded` is given, their file-1 numbers listed there.
std::vector<ComparedField> compared_field_pairs(const RunState& state,
                                                const FieldDifferenceSettings& settings,
                                                std::vector<int>* excluded = nullptr);

// The key text of the section: `key_option` (field names already turned into numbers) with
// each field number at its start or right after a "+" or a double quote replaced by that
// field's name in `FIELDNUMBER`, the text before it kept; everything else dropped.
std::string key_field_text(std::string_view key_option,
                           const std::map<int, std::string>& FIELDNUMBER);

// Writes the INFORMATION section into `report` and returns no_common_fields (no name in
// common and no mapping). `difa_array1` is the first compared file-1 record (its values are
// shown with --difa_seq); null when there is none.
bool test_for_same_fields(const RunState& state, const FieldDifferenceSettings& settings,
                          const Record* difa_array1, OutputFile& report);

}  // namespace morvane
