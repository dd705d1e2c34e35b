/*
 * Does the byte-level text work of key calls: trimming, letter case, affixes, regular-expression
 * replacing, group matching and splitting with a range selection. Work that depends only on the
 * arguments is done ahead by the Replacement constructor, parse_group_list and parse_range; apply,
 * fmatch and fsplit then run that prepared form against one value after another. Their output goes
 * into strings or vectors the caller owns, which are cleared or overwritten first and so can be
 * reused. Group numbers that the pattern cannot supply stay in the prepared form and simply
 * contribute no text.
 */
#include "engine/records/key_functions.h"

#include <algorithm>

#include "engine/common/ascii.h"
#include "engine/common/numbers.h"
#include "engine/common/regex.h"

namespace morvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Room for the views of `count` groups of a match, on the stack for up to ten groups.
class GroupViews {
 public:
  // Up to ten groups use fixed_ without an allocation; a larger count puts all of them in more_,
  // because the search fills one contiguous array.
  explicit GroupViews(int count) {
    if (count > 10) {
      more_.resize(static_cast<size_t>(count));
      views_ = more_.data();
    }
  }
  // While fixed_ is in use views_ points into the object itself, so a copy would keep writing to
  // the memory of the original.
  GroupViews(const GroupViews&) = delete;
  GroupViews& operator=(const GroupViews&) = delete;
  std::string_view* data() { return views_; }

 private:
  std::string_view fixed_[10];
  std::vector<std::string_view> more_;
  std::string_view* views_ = fixed_;
};

// The byte offset of `piece` inside `text` (piece views text).
size_t offset_in(std::string_view text, std::string_view piece) {
  return static_cast<size_t>(piece.data() - text.data());
}

}  // namespace

std::string_view trim(std::string_view str) { return rtrim(ltrim(str)); }

std::string_view ltrim(std::string_view str) {
  size_t start = str.find_first_not_of(' ');
  // All-blank text gives an empty view at the end of `str` rather than a default one, so the
  // result still points into the caller's text.
  return start == std::string_view::npos ? std::string_view(str.data() + str.size(), 0)
                                         : str.substr(start);
}

std::string_view rtrim(std::string_view str) {
  size_t last = str.find_last_not_of(' ');
  return last == std::string_view::npos ? str.substr(0, 0) : str.substr(0, last + 1);
}

void lower_in_place(std::string* str) { lower_ascii_in_place(*str); }

void upper_in_place(std::string* str) {
  for (char& c : *str) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string lower(std::string_view str) {
  std::string out(str);
  lower_in_place(&out);
  return out;
}

std::string upper(std::string_view str) {
  std::string out(str);
  upper_in_place(&out);
  return out;
}

std::string decode_affix(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Each pair is consumed whole, so two backslashes and a t become one backslash and a plain t,
    // not a TAB. A backslash at the very end has no partner and is copied.
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      if (text[i + 1] == 't') {
        out += '\t';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string prefix(std::string_view str, std::string_view my_prefix) {
  std::string out = decode_affix(my_prefix);
  out.append(str);
  return out;
}

std::string suffix(std::string_view str, std::string_view my_suffix) {
  std::string out(str);
  out.append(decode_affix(my_suffix));
  return out;
}

std::vector<std::string> split_escaped(std::string_view text, char separator) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // With ',' as separator, a`,b,c gives "a,b" and "c". Empty text gives one empty piece, since
    // the list starts with one.
    if (c == '`' && i + 1 < text.size() && text[i + 1] == separator) {
      pieces.back().push_back(separator);
      ++i;
    } else if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

Replacement::Replacement(std::string_view from, std::string_view to, uint64_t max_replacements)
    : to_(to), max_(max_replacements) {
  // Equal texts need no search: pattern_ stays null, so apply has to test identity_ before it
  // touches the pattern.
  if (from == to) {
    identity_ = true;
    return;
  }
  pattern_ = &Regex::get(from);
  empty_pattern_ = from.empty();
  // "$N" stands for a group only when the pattern has a parenthesised part; otherwise the
  // replacement is literal text throughout.
  size_t open = from.find('(');
  bool has_group =
      open != std::string_view::npos && from.find(')', open + 1) != std::string_view::npos;
  std::string_view text = to_;
  size_t literal_start = 0;
  // Cuts `to` into literal runs and group references, kept as offsets into to_ so that they stay
  // valid when the object is copied or moved. Digits are taken greedily: $12 is group 12, not
  // group 1 and a 2. A "$" without a digit stays in the literal run.
  for (size_t i = 0; has_group && i + 1 < text.size(); ++i) {
    if (text[i] != '$' || !is_digit(text[i + 1])) continue;
    size_t end = i + 1;
    while (end < text.size() && is_digit(text[end])) ++end;
    if (i > literal_start) segments_.push_back({literal_start, i - literal_start});
    uint64_t group = saturated_digits_value(text.substr(i + 1, end - i - 1));
    Segment reference;
    // The cap keeps the number within int and leaves room for the + 1 below.
    reference.group = static_cast<int>(std::min<uint64_t>(group, 1000000));
    segments_.push_back(reference);
    // Slot 0 is the whole match, so group N needs N + 1 slots. <$1|$1|$3> asks for 4, which a
    // pattern with two groups cuts back to 3 at the end.
    group_slots_ = std::max(group_slots_, reference.group + 1);
    literal_start = end;
    i = end - 1;
  }
  if (literal_start < text.size()) {
    segments_.push_back({literal_start, text.size() - literal_start});
  }
  // Groups the pattern does not have are empty: no need to ask for them.
  group_slots_ = std::min(group_slots_, pattern_->group_count() + 1);
}

void Replacement::apply(std::string_view value, std::string* out) const {
  // `value` must not view `*out`, which is emptied before the value is read.
  out->clear();
  if (identity_ || (empty_pattern_ && !value.empty())) {
    out->assign(value);
    return;
  }
  GroupViews views(group_slots_);
  std::string_view* groups = views.data();
  std::string_view rest = value;
  uint64_t count = 0;
  // The count test lets an empty value be searched once, so that ^$ can match it; later an empty
  // rest ends the loop.
  while (!rest.empty() || count == 0) {
    if (!pattern_->find_groups(rest, 0, groups, group_slots_)) break;
    std::string_view match = groups[0];
    size_t match_start = offset_in(rest, match);
    out->append(rest.substr(0, match_start));
    // A group without a slot and a group whose view is null because it took no part both add
    // nothing.
    for (const Segment& segment : segments_) {
      if (segment.group < 0) {
        out->append(to_, segment.start, segment.length);
      } else if (segment.group < group_slots_ && groups[segment.group].data() != nullptr) {
        out->append(groups[segment.group]);
      }
    }
    rest = rest.substr(match_start + match.size());
    ++count;
    // An empty match would not shorten `rest`, so going on would loop forever. count is at least 1
    // here, so a max_ of 0 never equals it. Replacing a by b in banana with a maximum of 2 writes
    // "bbnb" and leaves "na" for the append below.
    if (match.empty() || count == max_) break;
  }
  out->append(rest);
}

std::string replace(std::string_view my_string, std::string_view from, std::string_view to,
                    uint64_t max_replacements) {
  std::string out;
  Replacement(from, to, max_replacements).apply(my_string, &out);
  return out;
}

std::vector<int> parse_group_list(std::string_view grouping) {
  std::vector<int> groups;
  if (grouping.empty() || grouping == "0") {
    groups.push_back(0);
    return groups;
  }
  size_t start = 0;
  for (;;) {
    // "2+1" gives {2, 1}; "1+" gives {1, -1}, because the piece behind the last plus is empty.
    size_t plus = grouping.find('+', start);
    std::string_view piece = grouping.substr(
        start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    size_t digits = 0;
    while (digits < piece.size() && is_digit(piece[digits])) ++digits;
    // Anything that is not a group number selects no group.
    groups.push_back(
        digits == piece.size() && digits > 0
            ? static_cast<int>(std::min<uint64_t>(saturated_digits_value(piece), 1000000))
            : -1);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return groups;
}

void fmatch(std::string_view value, const Regex& pattern, const std::vector<int>& groups,
            std::string* out) {
  out->clear();
  int slots = 1;
  for (int group : groups) slots = std::max(slots, group + 1);
  // Asks for no more groups than the pattern has. The list itself is not cut, so the loop below
  // still tests each number against both bounds.
  slots = std::min(slots, pattern.group_count() + 1);
  GroupViews views(slots);
  std::string_view* found = views.data();
  if (!pattern.find_groups(value, 0, found, slots)) return;
  for (int group : groups) {
    if (group >= 0 && group < slots && found[group].data() != nullptr) out->append(found[group]);
  }
}

std::string fmatch(std::string_view my_string, std::string_view matchvalue,
                   std::string_view grouping) {
  std::string out;
  fmatch(my_string, Regex::get(matchvalue), parse_group_list(grouping), &out);
  return out;
}

bool parse_range(std::string_view range, std::vector<RangeItem>* items) {
  items->clear();
  size_t start = 0;
  for (;;) {
    size_t comma = range.find(',', start);
    std::string_view text = range.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    RangeItem item;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') {
      item.from_end = true;
      ++i;
    }
    size_t digits = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    // This rejects empty items, so "1," and ",1" fail, and also "--1", whose second sign is not a
    // digit. Items parsed before the bad one remain in `*items`.
    if (i == digits) return false;
    item.number1 = saturated_digits_value(text.substr(digits, i - digits));
    if (i < text.size() && text[i] == '-') {
      item.open = true;
      ++i;
    }
    // A second sign makes the end count from the last element: "2--2" is number1 2, open,
    // end_from_end and number2 2.
    if (i < text.size() && text[i] == '-') {
      item.end_from_end = true;
      ++i;
    }
    digits = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i > digits) {
      item.has_number2 = true;
      item.number2 = saturated_digits_value(text.substr(digits, i - digits));
    }
    // Text after the range form is ignored.
    items->push_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return true;
}

void select_range(const std::vector<RangeItem>& items, uint64_t last, std::vector<char>* selected) {
  selected->assign(last + 1, 0);
  // Positions as signed numbers: counting from the end can go below 1.
  auto from_end = [last](uint64_t number) {
    // With last 5, number 2 gives position 4. A number above last gives -1 instead of wrapping
    // round in the unsigned subtraction.
    return number > last ? -1LL : static_cast<long long>(last - number) + 1;
  };
  auto from_start = [last](uint64_t number) {
    return number > last ? static_cast<long long>(last) + 1 : static_cast<long long>(number);
  };
  for (const RangeItem& item : items) {
    long long start = item.from_end ? from_end(item.number1) : from_start(item.number1);
    long long end;
    if (!item.has_number2) {
      end = item.open ? static_cast<long long>(last) : start;
    } else {
      end = item.end_from_end ? from_end(item.number2) : from_start(item.number2);
    }
    // Limits are applied only after a single position was copied to `end`: "0" becomes the empty
    // run 1..0, whereas limiting first would select element 1. With last 5, "-9-" becomes 1..5.
    start = std::max(start, 1LL);
    end = std::min(end, static_cast<long long>(last));
    for (long long p = start; p <= end; ++p) (*selected)[static_cast<size_t>(p)] = 1;
  }
}

void fsplit(std::string_view value, const Record& record, const Separator& file_separator,
            std::string_view decoded_sign, const Separator& separator, bool all,
            const std::vector<RangeItem>& range, std::vector<std::string_view>* elements,
            std::vector<char>* selected) {
  // In this case `value` is not read, so whatever earlier calls did to it has no effect on the
  // elements.
  if (decoded_sign == file_separator.text) {
    elements->assign(record.fields().begin(), record.fields().end());
  } else {
    split_fields(value, separator, elements);
  }
  if (all) return;
  select_range(range, elements->size(), selected);
  size_t kept = 0;
  // Compacts in place: kept never passes i, so no element is overwritten before it is read.
  // Positions count from 1, hence i + 1.
  for (size_t i = 0; i < elements->size(); ++i) {
    if ((*selected)[i + 1]) (*elements)[kept++] = (*elements)[i];
  }
  elements->resize(kept);
}

}  // namespace morvane
