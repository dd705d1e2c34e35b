// CSV records: re-splitting a record with double-quote rules, where a quoted field still open
// at the end of a line takes the next line; quoting a field for CSV output; the UTF-8 byte
// order mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records/fields.h"
#include "engine/records/record_reader.h"

namespace morvane {

// Re-splits `record` (already split by `fs`) as CSV. When a quoted field is open at the end
// of a line, continuation lines are read from `reader` (at the end of the file the field ends
// with what was read). Afterwards the record's fields are the unquoted CSV fields and its text
// is them joined by fs.output; the record owns that text, so it stays valid after `reader`
// moves on. When `raw` is not null it receives the record as read, its lines joined by a line
// feed. Returns true when a quoted field was still open at the end of a line (the record
// continued on the next line, or would have but the file ended); `*open_at_end`, when given,
// is set when the file ended with the field still open.
bool csvsplitline(RecordReader& reader, Record& record, const Separator& fs, std::string* raw,
                  bool* open_at_end = nullptr);

// `text` quoted for CSV output: every double quote doubled, the whole enclosed in double quotes
// when it contains `separator`, a double quote or a line feed, or when `always_quote` is set.
std::string csvenquote(std::string_view text, std::string_view separator, bool always_quote);
// The same, appended to `*out`.
void csvenquote(std::string_view text, std::string_view separator, bool always_quote,
                std::string* out);

// Removes a leading UTF-8 byte order mark from `text`; true when one was removed.
bool remove_utf8bom(std::string_view& text);

// The raw text of the record that starts at `offset` (a CSV record with all its lines, joined
// by a line feed when `csv` is set), read again through `reader`.
std::string read_raw_record_at(RecordReader& reader, uint64_t offset, bool csv,
                               const Separator& fs);
// The same into `*raw`, with `*scratch` as working record (no allocation once warmed up);
// false, with `*raw` empty, when no record starts at `offset`.
bool read_raw_record_at(RecordReader& reader, uint64_t offset, bool csv, const Separator& fs,
                        Record* scratch, std::string* raw);

}  // namespace morvane
