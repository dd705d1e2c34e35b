#include "engine/common/regex.h"

#include <re2/re2.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace morvane {

bool translate_pattern(std::string_view pattern, std::string* re2_pattern, std::string* error) {
  // TODO(dialect): escapes and bracket rules of the dialect.
  (void)error;
  re2_pattern->assign(pattern);
  return true;
}

const Regex& Regex::get(std::string_view pattern, bool case_insensitive) {
  static std::unordered_map<std::string, std::unique_ptr<Regex>> cache;
  std::string key;
  key.reserve(pattern.size() + 1);
  key.push_back(case_insensitive ? 'i' : 's');
  key.append(pattern);
  auto& slot = cache[key];
  if (!slot) slot = std::make_unique<Regex>(pattern, case_insensitive);
  return *slot;
}

Regex::Regex(std::string_view pattern, bool case_insensitive) : pattern_(pattern) {
  std::string translated;
  if (!translate_pattern(pattern, &translated, &error_)) {
    if (error_.empty()) error_ = "invalid pattern";
    return;
  }
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_longest_match(true);
  options.set_dot_nl(true);
  options.set_case_sensitive(!case_insensitive);
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);
  re_ = std::make_unique<RE2>(translated, options);
  if (!re_->ok()) {
    error_ = re_->error();
    re_.reset();
  }
}

Regex::~Regex() = default;

int Regex::group_count() const { return re_ ? re_->NumberOfCapturingGroups() : 0; }

bool Regex::matches(std::string_view text) const {
  if (!re_) return false;
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
}

bool Regex::find(std::string_view text, size_t from, std::string_view* match) const {
  return find_groups(text, from, match, 1);
}

bool Regex::find_groups(std::string_view text, size_t from, std::string_view* groups,
                        int group_slots) const {
  if (!re_ || from > text.size()) return false;
  // RE2 refuses more slots than the pattern has groups; the rest stay null.
  int slots = std::min(std::max(group_slots, 1), 1 + re_->NumberOfCapturingGroups());
  re2::StringPiece fixed[10];
  std::vector<re2::StringPiece> more;
  re2::StringPiece* pieces = fixed;
  if (slots > 10) {
    more.resize(static_cast<size_t>(slots));
    pieces = more.data();
  }
  re2::StringPiece input(text.data(), text.size());
  if (!re_->Match(input, from, text.size(), RE2::UNANCHORED, pieces, slots)) return false;
  for (int i = 0; i < group_slots; ++i) {
    groups[i] = i >= slots || pieces[i].data() == nullptr
                    ? std::string_view()
                    : std::string_view(pieces[i].data(), pieces[i].size());
  }
  return true;
}

}  // namespace morvane
