// The function file of the field difference report (--difa_fun): a tab-separated file whose
// rules rewrite the two values of a field pair that still differ, and name pairs of values that
// count as equal. The file is found and read once at setup; every pattern in it is compiled
// then, so applying the rules to a value compiles nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/fields.h"
#include "engine/records/key_functions.h"
#include "engine/records/key_spec.h"
#include "engine/results/field_difference_info.h"

namespace morvane {

class OutputFile;
class Regex;

// One side of a rule: the field it is for ("*" for every field), the function and its
// parameter text as stored (lower-cased with --difa_ci), and what applying it needs.
struct DifaRuleSide {
  std::string fieldname;
  std::string function;
  std::string param;
  // The function; kUnknown for none, or for a name that is not a function of the file (which
  // does nothing). The key language's "split" is not one of them.
  KeyFunctionKind kind = KeyFunctionKind::kUnknown;
  std::vector<std::string> params;  // the parameters, backquote-comma read as a comma

  long long length = 0;            // leftpad, rightpad
  std::string text;                // pad text; decoded prefix or suffix
  Replacement replacement;         // replace
  const Regex* pattern = nullptr;  // match
  std::vector<int> groups;         // match
  bool split = false;              // sort: false for an empty separator (one part)
  Separator separator;             // sort

  bool applies_to(std::string_view name) const { return fieldname == name || fieldname == "*"; }
  // Parameter `n` (from 1), or `fallback` when the text has fewer.
  const std::string& parameter(size_t n, const std::string& fallback = kEmpty) const {
    return n <= params.size() ? params[n - 1] : fallback;
  }

 private:
  static const std::string kEmpty;
};

// One rule: a line of the file after the header (`line` is its line number).
struct DifaRule {
  uint64_t line = 0;
  DifaRuleSide side1, side2;
  std::string value1, value2;  // a pair of values that counts as equal
};

struct DifaFunctionOptions {
  bool difa_ci = false;  // parameters and values are stored lower-cased
  bool utf8_1 = false;   // --utf81: pads of file-1 values count UTF-8 characters
  bool utf8_2 = false;
  int debug = 0;  // 1, 2: trace lines of replace and match; 2: the SKIPPED_VALUES lines
};

// The rules of one function file, in line order.
class DifaFunctionFile : public DifferenceFunctions {
 public:
  DifaFunctionFile(std::string shown_name, std::vector<DifaRule> rules,
                   const DifaFunctionOptions& options, OutputFile& trace);

  // For each rule in line order while the two values differ: its file-1 function on value 1
  // when fieldname1 fits, its file-2 function on value 2 when fieldname2 fits, then the pair
  // of values it declares equal (value 1 becomes value 2). Changes are cumulative.
  void function_values_execute(std::string_view fieldname1, std::string* vgl_value1,
                               std::string_view fieldname2, std::string* vgl_value2) override;
  const std::string& shown_name() const override { return shown_name_; }

  // Applies one side's function to `*vgl_value` of field `fieldname` (named in trace lines).
  void function_values_test(const DifaRuleSide& side, std::string_view fieldname, bool utf8,
                            std::string* vgl_value);

  const std::vector<DifaRule>& rules() const { return rules_; }

 private:
  std::string shown_name_;
  std::vector<DifaRule> rules_;
  DifaFunctionOptions options_;
  OutputFile& trace_;
  std::string result_;  // reused for every function applied
};

// The function file named by --difa_fun: the option's folder (a name without one, or in "./",
// takes the folder of `file1`) and its base name; when that name is not there, the base name
// lower-cased. Throws EngineError "FILE NOT FOUND" when neither is a file (a folder is not).
std::string difa_fun_test_for_file(const std::string& file_fun_option, const std::string& file1);

// The rules of a function file's text (lines end at CR, LF or CR LF; the first names the
// columns). A missing mandatory column, or a pattern that does not compile (named in the
// message as in `option` with the rule's line), throws EngineError. An empty text has no rules.
std::vector<DifaRule> parse_difa_fun_text(std::string_view text, bool difa_ci,
                                          std::string_view option = "--difa_fun");

// Reads the function file `infile` (from difa_fun_test_for_file) into its rules and, with
// --debug=2, prints one SKIPPED_VALUES line per rule on `trace`. A file that cannot be read
// throws HostFailure.
std::unique_ptr<DifaFunctionFile> load_difa_fun_file(const std::string& infile,
                                                     const DifaFunctionOptions& options,
                                                     OutputFile& trace);

// The "sort" function: `value` split at `separator` (field-splitting rules: a blank splits at
// runs of white space, one other character literally, a longer text is a pattern), each
// distinct part kept once, the parts in natural order joined with the separator's text.
std::string sort_dif_a(std::string_view value, const Separator& separator);

}  // namespace morvane
