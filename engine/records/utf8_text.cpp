#include "engine/records/utf8_text.h"

namespace morvane {

// TODO(utf8): character rules.
size_t utf8_length(std::string_view text) { return text.size(); }
size_t utf8_length(std::string_view text, long long, long long) { return text.size(); }
long long utf8_position(std::string_view, long long position) { return position; }
std::string_view utf8_substr(std::string_view text, long long, long long) { return text; }
std::string_view utf8_substr(std::string_view text, long long) { return text; }
void leftpad(std::string_view text, long long, std::string_view, std::string* out) {
  out->assign(text);
}
void rightpad(std::string_view text, long long, std::string_view, std::string* out) {
  out->assign(text);
}
void leftpad_utf8(std::string_view text, long long, std::string_view, std::string* out) {
  out->assign(text);
}
void rightpad_utf8(std::string_view text, long long, std::string_view, std::string* out) {
  out->assign(text);
}

}  // namespace morvane
