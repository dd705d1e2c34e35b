// The regular-expression dialect: translation to RE2, compiling, and the searches the Engine
// makes with a pattern (a test, successive leftmost-longest matches as a field separator splits,
// groups as replace and match take them). A match must lie inside the searched text.
// Input: [flags][pattern]\n[subject]; flags bit 0: letters of either case, bit 1: the pattern
// also splits the subject as a field separator.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/regex.h"
#include "engine/records/fields.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_inside(std::string_view match, std::string_view text) {
  if (match.data() == nullptr) return;
  if (match.data() < text.data() || match.data() + match.size() > text.data() + text.size()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const morvane::fuzz::ForgetPatterns forget_patterns;
  const morvane::fuzz::Input input = morvane::fuzz::split_input(data, size);
  const bool case_insensitive = (input.flags & 1) != 0;
  std::string translated, error;
  const bool translated_ok =
      morvane::translate_pattern(input.head, case_insensitive, &translated, &error);

  const morvane::Regex regex(input.head, case_insensitive);
  (void)morvane::invalid_pattern_message(regex, "--fs1");
  if (!translated_ok && regex.ok()) __builtin_trap();  // a refused pattern never compiles
  if (!regex.ok()) {
    if (regex.matches(input.rest)) __builtin_trap();  // a broken pattern matches nothing
    return 0;
  }
  const std::string_view subject = input.rest;
  (void)regex.matches(subject);
  std::string_view match;
  size_t from = 0;
  for (int steps = 0; steps < 256 && from <= subject.size(); ++steps) {
    if (!regex.find(subject, from, &match)) break;
    check_inside(match, subject);
    if (static_cast<size_t>(match.data() - subject.data()) < from) __builtin_trap();
    from = static_cast<size_t>(match.data() - subject.data()) + std::max<size_t>(match.size(), 1);
  }
  const int slots = std::min(regex.group_count() + 1, 10);
  std::vector<std::string_view> groups(static_cast<size_t>(slots));
  if (regex.find_groups(subject, 0, groups.data(), slots)) {
    for (std::string_view group : groups) check_inside(group, subject);
  }
  if (input.flags & 2) {
    const morvane::Separator separator = morvane::Separator::make(input.head);
    std::vector<std::string_view> fields;
    morvane::split_fields(subject, separator, &fields);
    if (morvane::count_fields(subject, separator) != fields.size()) __builtin_trap();
  }
  return 0;
}
