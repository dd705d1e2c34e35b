/*
 * Counts, cuts and pads text by looking at single bytes, without decoding: a character is counted
 * at its first byte. Substrings are views into the caller's text, found by walking from its front,
 * so their cost grows with the position. The four padding functions share pad() and differ only in
 * the side and in the length they hand it, bytes or characters.
 */
#include "engine/records/utf8_text.h"

#include <algorithm>
#include <new>

namespace morvane {
namespace {

bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t count_characters(const char* p, const char* end) {
  size_t count = 0;
  for (; p < end; ++p) count += starts_character(*p) ? 1 : 0;
  return count;
}

// 0-based byte index at which character `position` (1-based, at least 1) starts, or the byte
// length when the text has fewer characters.
size_t character_start(std::string_view text, long long position) {
  long long seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // In C3 A4 b c, position 2 is found at byte index 2, as A4 does not raise the count.
    if (starts_character(text[i]) && ++seen == position) return i;
  }
  return text.size();
}

void pad(std::string_view text, size_t text_length, long long length, std::string_view sign,
         bool before, std::string* out) {
  // The text and the sign are read after this, so neither may view the contents of *out.
  out->clear();
  size_t missing =
      length > static_cast<long long>(text_length) ? static_cast<size_t>(length) - text_length : 0;
  if (sign.empty()) missing = 0;
  // Divides because missing * sign.size() could wrap around; the max avoids a division by zero for
  // an empty sign.
  if (missing > (out->max_size() - text.size()) / std::max<size_t>(sign.size(), 1)) {
    throw std::bad_alloc();
  }
  out->reserve(text.size() + missing * sign.size());
  if (!before) out->append(text);
  for (size_t i = 0; i < missing; ++i) out->append(sign);
  if (before) out->append(text);
}

}  // namespace

size_t utf8_length(std::string_view text) {
  return count_characters(text.data(), text.data() + text.size());
}

size_t utf8_length(std::string_view text, long long starting_index, long long ending_index) {
  long long size = static_cast<long long>(text.size());
  long long first = std::max(starting_index, 1LL);
  long long last = std::min(ending_index, size);
  if (first > last) return 0;
  // The 1-based inclusive range becomes a half-open one: 2..4 covers the byte indexes 1 to 3.
  return count_characters(text.data() + first - 1, text.data() + last);
}

std::string_view utf8_substr(std::string_view text, long long start_position, long long length) {
  // A start before the first character counts from the first one, as byte substrings do.
  // An empty view inside the text, never a null one: keys are copied with memcpy.
  if (length <= 0) return text.substr(0, 0);
  std::string_view rest = utf8_substr(text, start_position);
  // A text never has more characters than bytes, so the whole rest fits; this also keeps length +
  // 1 from overflowing.
  if (length >= static_cast<long long>(rest.size())) return rest;
  return rest.substr(0, character_start(rest, length + 1));
}

std::string_view utf8_substr(std::string_view text, long long start_position) {
  if (start_position <= 1) return text;
  return text.substr(character_start(text, start_position));
}

void leftpad(std::string_view text, long long length, std::string_view sign, std::string* out) {
  pad(text, text.size(), length, sign, true, out);
}

void rightpad(std::string_view text, long long length, std::string_view sign, std::string* out) {
  pad(text, text.size(), length, sign, false, out);
}

void leftpad_utf8(std::string_view text, long long length, std::string_view sign,
                  std::string* out) {
  pad(text, utf8_length(text), length, sign, true, out);
}

void rightpad_utf8(std::string_view text, long long length, std::string_view sign,
                   std::string* out) {
  pad(text, utf8_length(text), length, sign, false, out);
}

}  // namespace morvane
