/*
 * Splits a name at its last separator, which stays with the folder, so folder and base together
 * give the name back unless "./" was dropped.
 */
#include "engine/common/path_parts.h"

namespace morvane {

std::string_view folder_part(std::string_view name, std::string_view separators) {
  const size_t last = name.find_last_of(separators);
  if (last == std::string_view::npos) return {};
  // Only a leading "./" matches: in "../name" the separator is at 2.
  if (last == 1 && name[0] == '.') return {};
  return name.substr(0, last + 1);
}

std::string_view base_part(std::string_view name, std::string_view separators) {
  const size_t last = name.find_last_of(separators);
  return last == std::string_view::npos ? name : name.substr(last + 1);
}

}  // namespace morvane
