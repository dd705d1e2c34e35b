/*
 * Splits a text into fields that are views into its bytes, so the bytes must outlive the fields.
 * Separator::make picks the cheapest way of matching once, and split_fields, count_fields and the
 * leading-field functions then branch on that choice for each text. White space yields no empty
 * fields, while the other separators yield one field more than they have matches, so an empty text
 * has one empty field. A Record holds such views, or rebuilds its own text through begin_rebuild,
 * end_rebuild_field for each field and finish_rebuild, in that order.
 */
#include "engine/records/fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/common/regex.h"

namespace morvane {
namespace {

constexpr std::array<bool, 256> make_white_space_table() {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kWhiteSpace = make_white_space_table();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool is_white_space(char c) { return kWhiteSpace[static_cast<unsigned char>(c)]; }

// The one text a pattern can match when it is a plain word without any character that has a
// meaning in patterns, or a bracket expression of a single ordinary character ("[ ]", "[|]").
// Empty when the pattern may match anything else.
std::string fixed_match_of(std::string_view pattern) {
  // "[^]", "[]]", "[\]" and "[[]" have the same shape but a special middle character, so they are
  // left to the regex.
  if (pattern.size() == 3 && pattern[0] == '[' && pattern[2] == ']' && pattern[1] != '^' &&
      pattern[1] != ']' && pattern[1] != '\\' && pattern[1] != '[') {
    return std::string(1, pattern[1]);
  }
  static constexpr std::string_view kSpecial = ".[]()|*+?{}^$\\";
  if (pattern.find_first_of(kSpecial) != std::string_view::npos) return std::string();
  return std::string(pattern);
}

// True when `pattern` is one bracket expression: "[", an optional "^", an optional "]" taken
// literally, then anything up to the first "]" that is not escaped, which ends the pattern.
bool is_bracket_expression(std::string_view pattern) {
  if (pattern.size() < 3 || pattern.front() != '[') return false;
  size_t i = 1;
  if (pattern[i] == '^') ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;
  while (i < pattern.size() && pattern[i] != ']') i += pattern[i] == '\\' ? 2 : 1;
  // "[,;]" stops at index 3, its last, and passes. "[a]b" stops at 2 of 3 and fails, as does
  // "[[:alpha:]]", which stops at its first "]" and is then split by the regex. An escape at the
  // very end carries i past the last index, which fails too.
  return i == pattern.size() - 1;
}

void split_one_of(const char* p, const char* end, const std::array<bool, 256>& one_of,
                  std::vector<std::string_view>* fields) {
  const char* start = p;
  for (; p < end; ++p) {
    if (!one_of[static_cast<unsigned char>(*p)]) continue;
    fields->emplace_back(start, static_cast<size_t>(p - start));
    start = p + 1;
  }
  fields->emplace_back(start, static_cast<size_t>(end - start));
}

void split_white_space(const char* p, const char* end, std::vector<std::string_view>* fields) {
  for (;;) {
    while (p < end && is_white_space(*p)) ++p;
    // Checked after the blanks are skipped, so trailing blanks or an all-blank text add no field.
    if (p == end) return;
    const char* start = p;
    while (p < end && !is_white_space(*p)) ++p;
    fields->emplace_back(start, static_cast<size_t>(p - start));
  }
}

// Calls each(position) for every `separator` byte in [p, end), in order. Eight bytes are
// looked at a time (most fields are short: a call to find each one costs more than its bytes).
template <typename Each>
void for_each_separator(const char* p, const char* end, char separator, Each&& each) {
  // On a big-endian machine the lowest set bit would belong to the last byte in memory and the
  // hits would come out of order, so the byte loop below does all the work there.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // Separator bytes become zero. Adding 0x7F to the low seven bits then sets the top bit of
      // every byte that is not zero: for ",", an "a" gives 0x61 ^ 0x2C = 0x4D and 0x4D + 0x7F =
      // 0xCC, while a "," gives 0x7F and counts as a hit.
      word ^= pattern;
      // The top bit of every byte that was the separator (exact: no carry between bytes).
      uint64_t hits = ~(((word & kLow7) + kLow7) | word) & ~kLow7;
      // A hit in byte k is bit 8k + 7, so shifting right by 3 gives k: bit 23 is byte 2. Clearing
      // the lowest set bit moves on to the next hit.
      for (; hits != 0; hits &= hits - 1) each(p + (std::countr_zero(hits) >> 3));
    }
  }
  for (; p < end; ++p) {
    if (*p == separator) each(p);
  }
}

void split_character(const char* p, const char* end, char separator,
                     std::vector<std::string_view>* fields) {
  const char* start = p;
  for_each_separator(p, end, separator, [&](const char* at) {
    fields->emplace_back(start, static_cast<size_t>(at - start));
    start = at + 1;
  });
  fields->emplace_back(start, static_cast<size_t>(end - start));
}

// The literal must not be empty: find would then hit at the same place forever. Matches do not
// overlap, so "a;;;b" split by ";;" gives "a" and ";b".
void split_literal(std::string_view text, std::string_view literal,
                   std::vector<std::string_view>* fields) {
  size_t from = 0;
  for (;;) {
    size_t hit = text.find(literal, from);
    if (hit == std::string_view::npos) {
      fields->push_back(text.substr(from));
      return;
    }
    fields->push_back(text.substr(from, hit - from));
    from = hit + literal.size();
  }
}

void split_pattern(std::string_view text, const Regex& pattern,
                   std::vector<std::string_view>* fields) {
  // The search position and the start of the open field are kept apart, because an empty match
  // moves only the first; the bytes stepped over stay in the field.
  size_t from = 0;
  size_t field_start = 0;
  std::string_view match;
  while (from <= text.size() && pattern.find(text, from, &match)) {
    size_t match_begin = static_cast<size_t>(match.data() - text.data());
    if (match.empty()) {
      // An empty match separates nothing; look further.
      from = match_begin + 1;
      continue;
    }
    fields->push_back(text.substr(field_start, match_begin - field_start));
    field_start = from = match_begin + match.size();
  }
  fields->push_back(text.substr(field_start));
}

}  // namespace

Separator Separator::make(std::string_view fs) {
  Separator s;
  s.text = std::string(fs);
  s.output = fs == "[ ]" ? std::string(" ") : s.text;
  if (fs == " ") {
    s.kind = Kind::kWhiteSpace;
  } else if (fs.size() == 1) {
    s.kind = Kind::kCharacter;
    s.character = fs[0];
  } else {
    s.kind = Kind::kPattern;
    // Only a pointer is kept, so the Regex must outlive the separator.
    s.pattern = &Regex::get(fs);
    s.literal = fixed_match_of(fs);
    if (s.literal.empty() && s.pattern->ok() && is_bracket_expression(fs)) {
      // A bracket expression matches exactly one byte: ask the pattern which ones.
      s.is_one_of = true;
      // Asking the regex about every byte keeps ranges, negation and escapes in step with what it
      // would match itself. The counter is an int because an unsigned char would never reach 256.
      for (int c = 0; c < 256; ++c) {
        char byte = static_cast<char>(c);
        s.one_of[static_cast<size_t>(c)] = s.pattern->matches(std::string_view(&byte, 1));
      }
    }
  }
  return s;
}

// Must agree with the size of the list split_fields makes, but avoids building it where counting
// separators or field starts is enough.
size_t count_fields(std::string_view text, const Separator& separator) {
  char single = 0;
  if (separator.kind == Separator::Kind::kCharacter) {
    single = separator.character;
  } else if (separator.kind == Separator::Kind::kPattern && separator.literal.size() == 1) {
    single = separator.literal[0];
  }
  // The second test is for a separator that is itself the zero byte, which `single` alone cannot
  // tell from "none".
  if (single != 0 || separator.kind == Separator::Kind::kCharacter) {
    size_t count = 1;
    for_each_separator(text.data(), text.data() + text.size(), single,
                       [&](const char*) { ++count; });
    return count;
  }
  if (separator.kind == Separator::Kind::kWhiteSpace) {
    size_t count = 0;
    bool in_field = false;
    for (char c : text) {
      bool white = is_white_space(c);
      if (!white && !in_field) ++count;
      in_field = !white;
    }
    return count;
  }
  std::vector<std::string_view> fields;
  split_fields(text, separator, &fields);
  return fields.size();
}

void split_fields(std::string_view text, const Separator& separator,
                  std::vector<std::string_view>* fields) {
  fields->clear();
  const char* begin = text.data();
  const char* end = begin + text.size();
  switch (separator.kind) {
    case Separator::Kind::kWhiteSpace:
      split_white_space(begin, end, fields);
      return;
    case Separator::Kind::kCharacter:
      split_character(begin, end, separator.character, fields);
      return;
    case Separator::Kind::kPattern:
      // A fixed text comes first since it needs no regex; the literal's emptiness must be ruled
      // out before split_literal is called.
      if (separator.literal.size() == 1) {
        split_character(begin, end, separator.literal[0], fields);
      } else if (!separator.literal.empty()) {
        split_literal(text, separator.literal, fields);
      } else if (separator.is_one_of) {
        split_one_of(begin, end, separator.one_of, fields);
      } else if (separator.pattern != nullptr) {
        split_pattern(text, *separator.pattern, fields);
      } else {
        fields->push_back(text);
      }
      return;
  }
}

void Record::assign(std::string_view text, const Separator& separator) {
  text_ = text;
  split_fields(text_, separator, &fields_);
}

namespace {

// Calls each(field) for the first `count` fields of `text` split by a blank or one-character
// separator, as split_fields finds them.
template <typename Each>
void for_leading_fields(std::string_view text, const Separator& separator, size_t count,
                        Each&& each) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (separator.kind == Separator::Kind::kWhiteSpace) {
    for (size_t n = 0; n < count; ++n) {
      while (p < end && is_white_space(*p)) ++p;
      if (p == end) break;
      const char* start = p;
      while (p < end && !is_white_space(*p)) ++p;
      each(std::string_view(start, static_cast<size_t>(p - start)));
    }
  } else {
    for (size_t n = 0; n < count; ++n) {
      // memchr stops at the first hit, so bytes after the last wanted field are not read. The p ==
      // end test keeps a null pointer from an empty view away from it.
      const void* hit =
          p == end ? nullptr : std::memchr(p, separator.character, static_cast<size_t>(end - p));
      const char* stop = hit == nullptr ? end : static_cast<const char*>(hit);
      each(std::string_view(p, static_cast<size_t>(stop - p)));
      // Without this, p would step past the end. A separator as the last byte is still a hit, so
      // "a," gives "a" and then an empty field.
      if (hit == nullptr) break;
      p = stop + 1;
    }
  }
}

}  // namespace

// The text is kept whole, but the field count may be smaller than the record really has. Pattern
// separators are split completely and may give more than `count` fields.
void Record::assign_leading(std::string_view text, const Separator& separator, size_t count) {
  text_ = text;
  fields_.clear();
  if (separator.kind == Separator::Kind::kPattern) {
    split_fields(text_, separator, &fields_);
  } else {
    for_leading_fields(text, separator, count,
                       [this](std::string_view field) { fields_.push_back(field); });
  }
}

// Number 0 is the whole text, and a number past the last field gives an empty view. The separator
// must be white space or a single character, as for_leading_fields reads `character` for any other
// kind.
std::string_view leading_field(std::string_view text, const Separator& separator, size_t number) {
  if (number == 0) return text;
  std::string_view found("");
  size_t seen = 0;
  for_leading_fields(text, separator, number, [&](std::string_view field) {
    if (++seen == number) found = field;
  });
  return found;
}

// The current text and fields are left alone until finish_rebuild, so they can still be read while
// the new text is appended.
std::string& Record::begin_rebuild() {
  rebuild_.clear();
  rebuild_spans_.clear();
  return rebuild_;
}

// Offsets are stored instead of views because later appends may move the buffer.
void Record::end_rebuild_field(size_t start) {
  rebuild_spans_.emplace_back(start, rebuild_.size());
}

void Record::finish_rebuild() {
  // The swap must come before the views are made, since a short string's bytes lie inside the
  // string object and do not move with it. The old buffer becomes the next rebuild's storage.
  owned_.swap(rebuild_);
  text_ = owned_;
  fields_.clear();
  for (const auto& [start, stop] : rebuild_spans_) {
    fields_.emplace_back(owned_.data() + start, stop - start);
  }
}

}  // namespace morvane
