// Folder and base name of a path, by a given set of separator characters: "/" on POSIX, "\" and
// "/" on Windows (host::path_separators()). Pure, so both platforms' rules are testable anywhere.
#pragma once

#include <string_view>

namespace morvane {

// `name` up to and including its last separator; empty when it has none, and when that part is
// "." and a separator (the working folder written out).
std::string_view folder_part(std::string_view name, std::string_view separators);
// The text after the last separator (the whole text when there is none).
std::string_view base_part(std::string_view name, std::string_view separators);

}  // namespace morvane
