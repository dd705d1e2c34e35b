// What the Engine's fuzz targets share: a scratch working folder (removed at exit) with standard
// output silenced, entered before the first input (the header defines LLVMFuzzerInitialize, so a
// target includes it from its one source file), inputs cut into a flags byte, a first line and
// the rest, and a few separators.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/regex.h"
#include "engine/records/fields.h"

namespace morvane::fuzz {

inline std::filesystem::path& scratch_folder() {
  static std::filesystem::path folder;
  return folder;
}

// Makes a fresh folder under /tmp the working folder and sends standard output (what the
// Engine prints) to /dev/null; libFuzzer reports on standard error.
inline void enter_scratch_folder() {
  char templ[] = "/tmp/morvane-fuzz-XXXXXX";
  if (mkdtemp(templ) == nullptr) std::abort();
  scratch_folder() = templ;
  std::filesystem::current_path(scratch_folder());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(scratch_folder(), ignored);
  });
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
  close(null);
}

// Declared first in a target's run, it drops the patterns compiled during the run when the
// run ends: the Engine keeps its patterns for the whole process, which here lasts millions of runs.
struct ForgetPatterns {
  ForgetPatterns() = default;
  ForgetPatterns(const ForgetPatterns&) = delete;
  ForgetPatterns& operator=(const ForgetPatterns&) = delete;
  ~ForgetPatterns() { Regex::forget_all(); }
};

// Padding functions are evaluated as asked: a key padded to a terabyte ends the Engine with
// "memory exhausted", but under AddressSanitizer a failed operator new is a sanitizer report,
// and padding a few megabytes per record only measures the allocator. Inputs asking for more
// than this are skipped.
constexpr long long kLongestPad = 1 << 16;

inline void write_scratch_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Field separators as the option --fs gives them (tabs already decoded): white space, single
// characters and patterns, chosen by the low three bits of a flags byte.
inline std::string_view separator_choice(uint8_t flags) {
  static constexpr std::string_view kSeparators[] = {" ", ",", ";", "\t", "|", ";;", "[,;]", ", *"};
  return kSeparators[flags & 7];
}

// An input as [flags byte][first line]\n[rest]; without a line end the rest is empty.
struct Input {
  uint8_t flags = 0;
  std::string_view head;
  std::string_view rest;
  // The field separator the low three bits of the flags choose.
  Separator separator() const { return Separator::make(separator_choice(flags)); }
};

inline Input split_input(const uint8_t* data, size_t size) {
  Input input;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.empty()) return input;
  input.flags = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);
  size_t end = text.find('\n');
  input.head = text.substr(0, end);
  if (end != std::string_view::npos) input.rest = text.substr(end + 1);
  return input;
}

// The lines of `text` split at LF (a last line without its end counts), at most `limit`.
inline std::vector<std::string_view> lines_of(std::string_view text, size_t limit) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < limit) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Every text with "`\n" read as a line feed, as the Engine prepares key and value options.
inline std::string decode_line_feeds(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "`\\n") == 0) {
      out.push_back('\n');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace morvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  morvane::fuzz::enter_scratch_folder();
  return 0;
}
