// The text functions behind the key functions: trimming, letter case, prefix and suffix,
// regular-expression replace, match and split, literal substitutions. Texts are bytes; letter
// case touches ASCII letters only and trimming removes blanks only (never tabs).
// Functions that return a view return a piece of their argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/fields.h"

namespace morvane {

class Regex;

// Remove the leading and trailing (trim), leading (ltrim) or trailing (rtrim) run of blanks.
std::string_view trim(std::string_view str);
std::string_view ltrim(std::string_view str);
std::string_view rtrim(std::string_view str);

// ASCII letters converted; every other byte unchanged.
std::string lower(std::string_view str);
std::string upper(std::string_view str);
void lower_in_place(std::string* str);
void upper_in_place(std::string* str);

// The argument of prefix and suffix: "\\" stands for one backslash and "\t" for a TAB; any
// other backslash stays.
std::string decode_affix(std::string_view text);
std::string prefix(std::string_view str, std::string_view my_prefix);
std::string suffix(std::string_view str, std::string_view my_suffix);

// `text` cut at every `separator` that has no backquote before it; a backquote before the
// separator is dropped (the separator stays in the piece), any other backquote stays.
std::vector<std::string> split_escaped(std::string_view text, char separator);

// A prepared regular-expression replacement: pattern `from`, replacement text `to` in which "$N"
// stands for the text of group N when `from` has a group, and a maximum count (0: no limit).
// Prepare once, apply per value.
class Replacement {
 public:
  Replacement() = default;
  Replacement(std::string_view from, std::string_view to, uint64_t max_replacements);

  // Writes `value` with the replacements made to `*out`. Each search looks at the rest of the
  // value behind the previous match as a text of its own (so "^" anchors at the start of that
  // rest). An empty match is replaced and ends the replacements, so every pattern terminates.
  // An empty `from` leaves a value that is not empty unchanged (an empty value becomes `to`).
  void apply(std::string_view value, std::string* out) const;
  // True when apply always gives the value unchanged (`from` equals `to`).
  bool is_identity() const { return identity_; }
  // The compiled search pattern; null for an identity.
  const Regex* pattern() const { return pattern_; }

 private:
  struct Segment {
    size_t start = 0;  // a piece of to_ ...
    size_t length = 0;
    int group = -1;  // ... or, when >= 0, a group reference
  };
  std::string to_;
  const Regex* pattern_ = nullptr;
  std::vector<Segment> segments_;
  int group_slots_ = 1;
  uint64_t max_ = 0;
  bool identity_ = false;
  bool empty_pattern_ = false;
};

std::string replace(std::string_view my_string, std::string_view from, std::string_view to,
                    uint64_t max_replacements);

// The group numbers of a match group list: "0" (or empty) is the whole match, otherwise the
// numbers separated by "+".
std::vector<int> parse_group_list(std::string_view grouping);
// The texts of the listed groups of the leftmost match of `pattern` in `value`, joined in list
// order into `*out`; "" when there is no match. A group that the pattern does not have, or that
// took no part, contributes nothing.
void fmatch(std::string_view value, const Regex& pattern, const std::vector<int>& groups,
            std::string* out);
std::string fmatch(std::string_view my_string, std::string_view matchvalue,
                   std::string_view grouping);

// One item of a range list: [-]number1[-[-]number2].
struct RangeItem {
  bool from_end = false;  // start counted from the last element
  uint64_t number1 = 0;
  bool open = false;  // a range sign follows number1
  bool end_from_end = false;
  bool has_number2 = false;
  uint64_t number2 = 0;
};
// Parses a range list (items separated by ","); false when an item does not start with the
// range form.
bool parse_range(std::string_view range, std::vector<RangeItem>* items);
// Marks the positions 1..last that `items` select in `*selected` (resized to last + 1; index 0
// unused). Positions outside 1..last select nothing.
void select_range(const std::vector<RangeItem>& items, uint64_t last, std::vector<char>* selected);

// Splits `value` at `separator` (field-splitting rules) into `*elements`; when `decoded_sign`
// (the separator text with backslash-t read as a TAB) equals the file's separator, the elements
// are the record's own fields instead. Then keeps the
// elements at the positions the range selects (all for "1-"), in position order.
// `selected` is scratch space.
void fsplit(std::string_view value, const Record& record, const Separator& file_separator,
            std::string_view decoded_sign, const Separator& separator, bool all,
            const std::vector<RangeItem>& range, std::vector<std::string_view>* elements,
            std::vector<char>* selected);

}  // namespace morvane
