// A whole run of the Engine on two small files: options, separators, header lines, field lists,
// reading, keys, conditions, the comparison and every writer. Whatever the run reports (usage
// errors, host failures) is its own business; a crash or a sanitizer report is a finding. Unless
// the options choose the memory budget or debug files, the run is made again on the merge path
// (--largefiles=1b) and must end with the same status and the same result files. One order is
// allowed to differ: a file-1 record with both kinds of left-join lines (key lists) gets its line
// without partner last in memory and first on the merge path, so the left-join file is compared
// as a set of lines.
// With a line "#compressed" among the options the run is made once more on the two files
// compressed (by the compressions the input's length picks) under the same names, and must give
// the same status and result files, as long as neither file reads as anything but plain text.
// Input: option arguments one per line (lines not starting with "-" are dropped), then
// sections opened by a line "=== file": file 1, file 2 and the function file "rules.txt".
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cli/main_flow.h"
#include "engine/records/input_decoding.h"
#include "engine/records/test_compression.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Outcome {
  int status = 0;
  std::map<std::string, std::string> files;  // every file of the folder after the run
  bool operator==(const Outcome&) const = default;
};

// Runs the Engine in a fresh folder `name` holding the input files.
Outcome run_in(const std::string& name, const std::vector<std::string_view>& inputs,
               const std::vector<std::string>& args) {
  static const char* const kFiles[] = {"a.txt", "b.txt", "rules.txt"};
  std::error_code ignored;
  std::filesystem::remove_all(name, ignored);
  std::filesystem::create_directory(name);
  std::filesystem::current_path(name);
  for (size_t i = 0; i < inputs.size(); ++i)
    morvane::fuzz::write_scratch_file(kFiles[i], inputs[i]);
  Outcome outcome;
  outcome.status = morvane::run_engine(args);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string file = entry.path().filename().string();
    std::string text = bytes.str();
    if (file.rfind("joined_key_file1_leftjoin_values", 0) == 0) {
      std::vector<std::string_view> lines = morvane::fuzz::lines_of(text, text.size() + 1);
      std::sort(lines.begin(), lines.end());
      std::string sorted;
      for (std::string_view line : lines) sorted.append(line).push_back('\n');
      text = sorted;
    }
    outcome.files[file] = text;
  }
  std::filesystem::current_path("..");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const morvane::fuzz::ForgetPatterns forget_patterns;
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
  std::vector<std::string> args{"morvane", "a.txt", "b.txt"};
  bool same_on_merge_path = true;
  bool compressed_too = false;
  for (std::string_view line : morvane::fuzz::lines_of(parts[0], 32)) {
    if (line == "#compressed") compressed_too = true;
    if (line.empty() || line.front() != '-') continue;
    args.emplace_back(line);
    std::string name(line);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.find("largefiles") != std::string::npos || name.find("debug") != std::string::npos) {
      same_on_merge_path = false;
    }
  }
  const std::vector<std::string_view> inputs(parts.begin() + 1, parts.end());
  const Outcome in_memory = run_in("memory", inputs, args);
#if MORVANE_DECOMPRESSION
  bool plain = inputs.size() >= 2;
  for (size_t i = 0; plain && i < 2; ++i) {
    plain = morvane::recognise_coding(inputs[i].substr(0, morvane::kCodingHeaderBytes)) ==
            morvane::InputCoding::kPlain;
  }
  if (compressed_too && plain) {
    const auto& compressions = morvane::test_compression::compressions();
    std::vector<std::string> packed;
    for (size_t i = 0; i < inputs.size(); ++i) {
      packed.emplace_back(i < 2 ? morvane::test_compression::compress(
                                      compressions[(size >> (2 * i)) % 4], inputs[i])
                                : std::string(inputs[i]));
    }
    Outcome compressed = run_in("compressed", {packed.begin(), packed.end()}, args);
    // The inputs themselves differ, of course.
    Outcome expected = in_memory;
    for (const char* name : {"a.txt", "b.txt"}) {
      expected.files.erase(name);
      compressed.files.erase(name);
    }
    if (!(compressed == expected)) __builtin_trap();
  }
#endif
  if (same_on_merge_path) {
    args.emplace_back("--largefiles=1b");
    if (!(run_in("merge", inputs, args) == in_memory)) __builtin_trap();
  }
  return 0;
}
