// A whole run of the Engine on two small files: options, separators, header lines, field lists,
// reading, keys, conditions, the comparison (also on the merge path) and every writer. Whatever
// the run reports (usage errors, host failures) is its own business; a crash or a sanitizer
// report is a finding.
// Input: option arguments one per line (lines not starting with "-" are dropped), then
// sections opened by a line "=== file": file 1, file 2 and the function file "rules.txt".
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cli/main_flow.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const morvane::fuzz::ForgetPatterns forget_patterns;
  static const char* const kFiles[] = {"a.txt", "b.txt", "rules.txt"};
  constexpr std::string_view kSection = "=== file\n";
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t at; parts.size() < 3 && (at = text.find(kSection)) != std::string_view::npos;) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + kSection.size());
  }
  parts.push_back(text);

  // Pad lengths are not parsed here: inputs with "pad" and a number of more digits than the
  // longest pad are skipped (--lpadzero, leftpad and rightpad in keys and the function file).
  for (std::string_view part : parts) {
    if (part.find("pad") == std::string_view::npos) continue;
    const size_t longest_digits = std::to_string(morvane::fuzz::kLongestPad).size();
    size_t digits = 0;
    for (char c : part) {
      digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
      if (digits >= longest_digits) return 0;
    }
  }
  std::vector<std::string> args{"morvane", kFiles[0], kFiles[1]};
  for (std::string_view line : morvane::fuzz::lines_of(parts[0], 32)) {
    if (!line.empty() && line.front() == '-') args.emplace_back(line);
  }
  // A fresh folder for every run: results and chunk files of the run before are gone.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  for (size_t i = 1; i < parts.size(); ++i)
    morvane::fuzz::write_scratch_file(kFiles[i - 1], parts[i]);
  (void)morvane::run_engine(args);
  return 0;
}
