// Folder and base name of a path, by a given set of separator characters: "/" on POSIX, "\" and
// "/" on Windows (host::path_separators()). Pure, so both platforms' rules are testable anywhere.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// `name` up to and including its last separator; empty when it has none, and when that part is
// "." and a separator (the working folder written out).
std::string_view folder_part(std::string_view name, std::string_view separators);
// The text after the last separator (the whole text when there is none).
std::string_view base_part(std::string_view name, std::string_view separators);

// By this host's separators: folder of `file` up to and including its last path separator; the
// working folder (with a separator at its end) for a bare name or one in "./".
std::string path_dirname(const std::string& file);
// The text after the last path separator (the whole text when there is none).
std::string path_basename(const std::string& file);
// What makes two names one file: folder and base name, lower-cased where the file system
// ignores case ("B.TXT" and ".\b.txt" are one file on Windows).
std::string file_identity(const std::string& file);

}  // namespace morvane
