// The two ways a run stops early. Both travel up to the main flow, which prints, cleans up
// exactly once and chooses the exit status; no phase calls exit.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane {

// A fatal check of the Engine ("ERROR: [...]"). `text` is printed on standard output as it
// stands (it may hold several lines, a leading "\n" gives the empty line before "ERROR:").
// When `remove_old_results` is set, the result files of earlier runs are removed first.
// The run ends with exit status 2.
class EngineError : public std::runtime_error {
 public:
  explicit EngineError(std::string text, bool remove_old_results = true)
      : std::runtime_error(text), text_(std::move(text)), remove_old_results_(remove_old_results) {}
  const std::string& text() const { return text_; }
  bool remove_old_results() const { return remove_old_results_; }

 private:
  std::string text_;
  bool remove_old_results_;
};

// A text of the user's (a pattern, a field reference) as a message quotes it: cut after 256
// bytes, at the start of a UTF-8 character, and followed by "..." when it is longer, so that
// an error line stays readable whatever the pattern.
inline std::string quoted_in_message(std::string_view text) {
  constexpr size_t kLongest = 256;
  if (text.size() <= kLongest) return std::string(text);
  size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

// A failure of the host (a write, flush, close or rename that failed, memory, file limits).
// Reported as "morvane: fatal error: " + text on standard error; exit status 2.
class HostFailure : public std::runtime_error {
 public:
  explicit HostFailure(const std::string& text) : std::runtime_error(text) {}
};

// The run ends early without an error (help, version, usage text, the input-file printing
// shortcut): the end-of-run clean-up still runs, then the process exits with `status`.
class RunStop {
 public:
  explicit RunStop(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace morvane
