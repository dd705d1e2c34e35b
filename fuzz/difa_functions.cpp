// The function file of the field difference report: loaded from disk as the Engine loads it,
// then its rules applied to a pair of values for every pair of field names the rules name.
// A missing column or a pattern that does not compile is a usage error.
// Input: [flags][value 1 TAB value 2]\n[function file]; flags bit 0 --difa_ci, bits 1 and 2
// UTF-8 values of file 1 and 2, bits 3-4 --debug.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/common/errors.h"
#include "engine/common/output.h"
#include "engine/results/difference_functions.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const morvane::fuzz::ForgetPatterns forget_patterns;
  const morvane::fuzz::Input input = morvane::fuzz::split_input(data, size);
  morvane::DifaFunctionOptions options;
  options.difa_ci = (input.flags & 1) != 0;
  options.utf8_1 = (input.flags & 2) != 0;
  options.utf8_2 = (input.flags & 4) != 0;
  options.debug = (input.flags >> 3) % 3;
  const size_t tab = input.head.find('\t');
  const std::string value1(input.head.substr(0, tab));
  const std::string value2(tab == std::string_view::npos ? std::string_view()
                                                         : input.head.substr(tab + 1));
  morvane::fuzz::write_scratch_file("functions.txt", input.rest);
  morvane::OutputFile& trace = morvane::OutputFile::standard_output();
  try {
    std::unique_ptr<morvane::DifaFunctionFile> file = morvane::load_difa_fun_file(
        morvane::difa_fun_test_for_file("functions.txt", "input1.txt"), options, trace);
    std::set<std::pair<std::string, std::string>> names{{"f", "f"}};
    for (const morvane::DifaRule& rule : file->rules()) {
      for (const morvane::DifaRuleSide* side : {&rule.side1, &rule.side2}) {
        if ((side->kind == morvane::KeyFunctionKind::kLeftpad ||
             side->kind == morvane::KeyFunctionKind::kRightpad) &&
            side->length > morvane::fuzz::kLongestPad) {
          return 0;
        }
      }
      if (names.size() >= 16) break;
      names.emplace(rule.side1.fieldname, rule.side2.fieldname);
    }
    for (const auto& [name1, name2] : names) {
      std::string compare1 = value1, compare2 = value2;
      file->function_values_execute(name1, &compare1, name2, &compare2);
    }
  } catch (const morvane::EngineError&) {
  }
  trace.flush();
  return 0;
}
