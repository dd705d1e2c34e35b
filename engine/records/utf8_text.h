// Small text functions over UTF-8 and bytes. A UTF-8 character starts at every byte that is
// not a continuation byte (10xxxxxx); invalid UTF-8 is never rejected.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Number of characters of `text`.
size_t utf8_length(std::string_view text);
// Number of characters among the bytes `starting_index`..`ending_index` (1-based, inclusive).
size_t utf8_length(std::string_view text, long long starting_index, long long ending_index);
// `length` characters from character `start_position` (a length of 0 or less gives ""; a start
// before the first character counts from the first one, as byte substrings do).
std::string_view utf8_substr(std::string_view text, long long start_position, long long length);
// The rest of the text from character `start_position`.
std::string_view utf8_substr(std::string_view text, long long start_position);

// `sign` put before (leftpad) or after (rightpad) `text` as many times as its byte length is
// below `length`; a longer text stays whole. The _utf8 forms count characters. The result is
// written to `*out`.
void leftpad(std::string_view text, long long length, std::string_view sign, std::string* out);
void rightpad(std::string_view text, long long length, std::string_view sign, std::string* out);
void leftpad_utf8(std::string_view text, long long length, std::string_view sign, std::string* out);
void rightpad_utf8(std::string_view text, long long length, std::string_view sign,
                   std::string* out);

}  // namespace morvane
