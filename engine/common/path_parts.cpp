/*
 * Splits a path at its last separator into folder and base name, and joins the two again as a key
 * for telling whether names mean one file. The string_view functions take the separators as an
 * argument and return views into the caller's text, which must outlive them; the std::string ones
 * pass the host's separators and return copies.
 */
#include "engine/common/path_parts.h"

#include "engine/common/ascii.h"
#include "engine/common/host.h"

namespace morvane {

std::string_view folder_part(std::string_view name, std::string_view separators) {
  const size_t last = name.find_last_of(separators);
  if (last == std::string_view::npos) return {};
  // Only a lone leading "." is dropped: "./a" has its last separator at 1, while "./d/a" has it at
  // 3 and keeps "./d/".
  if (last == 1 && name[0] == '.') return {};
  return name.substr(0, last + 1);
}

std::string_view base_part(std::string_view name, std::string_view separators) {
  const size_t last = name.find_last_of(separators);
  return last == std::string_view::npos ? name : name.substr(last + 1);
}

std::string path_dirname(const std::string& file) {
  std::string_view folder = folder_part(file, host::path_separators());
  if (folder.empty()) return host::current_directory_with_separator();
  return std::string(folder);
}

std::string path_basename(const std::string& file) {
  return std::string(base_part(file, host::path_separators()));
}

std::string file_identity(const std::string& file) {
  std::string identity = path_dirname(file) + path_basename(file);
  return host::file_names_ignore_case() ? lower_ascii(identity) : identity;
}

}  // namespace morvane
