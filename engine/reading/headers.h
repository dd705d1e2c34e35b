// Separators and header lines of the input files. Before any record is compared, the separator
// options are decoded, the header lines of each file are read, its field names recorded, field
// names in the key, condition and dif options replaced by field numbers, and every field
// number those options use checked against the first data record.
#pragma once

#include <string>

namespace morvane {

struct RunState;

// Decodes the separator options (--fs1/--fs2: backslash-t, then backslash-n) in the option
// store and makes FS1/FS2 with their output separators; turns backquote-backslash-n into a
// line feed in the key, value and join options.
void prepare_separators(RunState& state);

// Reads the header of input `file` (1 or 2) with its separator: fills HEADERARGV, FIELDBYNAME,
// FIELDNUMBER and headernumber, resolves field names in its key, condition and dif options
// (rewritten in the option store), checks their field numbers against the first data record.
// Returns the field count of the first data record (headernf), 1 when it has no field.
// Refusals (a file without data record, unknown names, numbers out of range) throw EngineError.
int headerparse(RunState& state, int file);

// Replaces every "fname=" / "fname~" reference in `option_text` by the field number it names
// in input `file`, as headerparse does for the key, condition and dif options; prints the hint
// for names found by a regular expression.
// `option` (the option's name) is named when a pattern does not compile.
void resolve_field_names(RunState& state, int file, std::string& option_text,
                         std::string_view option = "");

// Checks the field numbers used by an option against `field_count`: the whole text when it is
// a number, else every number at the start or right after a "+" (not escaped) or a double
// quote; in a condition only the number at its start (the rest belongs to the tests).
void check_field_numbers(const RunState& state, int file, const std::string& option_text,
                         bool is_condition, int field_count);

}  // namespace morvane
