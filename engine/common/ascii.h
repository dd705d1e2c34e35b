// ASCII letter case: only A-Z and a-z change; every other byte (UTF-8 sequences included)
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

inline char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline void lower_ascii_in_place(std::string& text) {
  for (char& c : text) c = lower_ascii(c);
}

inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  lower_ascii_in_place(out);
  return out;
}

}  // namespace morvane
