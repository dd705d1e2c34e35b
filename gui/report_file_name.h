// A file name taken from text the user selected in the Engine's report. The report names the
// input files as "ARGV[1]=name", may put a count in parentheses behind a result file's name, and
// ends some error lines with "for file name"; what is left when those frames are removed is the
// name.
#pragma once

#include <QString>

namespace morvane {

// `selection` is the selected text, already trimmed. Removes the first "ARGV[1]=" and the first
// "ARGV[2]="; then, for a name without a folder, a trailing " (digits text)"; then every
// "ERROR: [WRONG USAGE]... for file ".
QString file_name_from_selection(const QString& selection);

}  // namespace morvane
