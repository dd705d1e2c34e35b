// The Engine's regular-expression dialect: every byte is one character, "." matches any byte
// (a line feed too), the match found is the leftmost and, among those, the longest. Patterns
// are translated to RE2 once and kept for the whole run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace morvane {

class Regex {
 public:
  // The compiled form of `pattern`, made once per run and cached. Never fails: a pattern that
  // does not compile gives an object whose ok() is false and which matches nothing.
  static const Regex& get(std::string_view pattern, bool case_insensitive = false);
  // Drops every pattern made by get(); what get() gave before is gone. For a process that
  // runs many independent parses (the fuzz targets), so that the cache does not grow forever.
  static void forget_all();

  explicit Regex(std::string_view pattern, bool case_insensitive = false);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& pattern() const { return pattern_; }
  // Number of parenthesised groups.
  int group_count() const;

  // True when the pattern matches somewhere in `text`.
  bool matches(std::string_view text) const;
  // Leftmost-longest match starting the search at `from`; "^" matches only at the start of
  // `text`. On success `*match` views the matched bytes inside `text`.
  bool find(std::string_view text, size_t from, std::string_view* match) const;
  // As find, also giving groups: groups[0] is the whole match, groups[i] group i for
  // i < group_slots; a group that took no part has a null data().
  bool find_groups(std::string_view text, size_t from, std::string_view* groups,
                   int group_slots) const;

 private:
  std::string pattern_;
  std::string error_;
  std::unique_ptr<re2::RE2> re_;
};

// How the run reports a pattern that did not compile, used in option `option`: "ERROR: [WRONG
// USAGE] invalid regular expression \"<pattern>\" in <option>: <reason>". Empty when `regex`
// compiled. Every pattern a user gives is checked through here.
std::string invalid_pattern_message(const Regex& regex, std::string_view option);

// Translates a pattern of the dialect into RE2 syntax. Returns false and sets `*error` when
// the pattern is not valid in the dialect (for example a descending range).
bool translate_pattern(std::string_view pattern, std::string* re2_pattern, std::string* error);
// As above; with `case_insensitive` every ASCII letter also matches its other case (bytes of
// 128 and above never do).
bool translate_pattern(std::string_view pattern, bool case_insensitive, std::string* re2_pattern,
                       std::string* error);

}  // namespace morvane
