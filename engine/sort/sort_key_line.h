// Sort-key lines, the line format of every chunk and merged key file: the record number, ",",
// the record's start offset, ",", the key, CR LF. The key may hold commas, blanks and any byte;
// a line feed in a key is written as it stands, and a carriage return is written as CR
// followed by a zero byte, so that CR LF always ends a line and never occurs inside one. That
// escape keeps the byte order of keys, so escaped keys compare like the keys themselves.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/common/block_buffer.h"

namespace morvane {

class OutputFile;

// Appends the sort-key line of (record_number, offset, key) to `line` (which is not cleared).
void append_sort_key_line(std::string* line, uint64_t record_number, uint64_t offset,
                          std::string_view key);

// One parsed line; the views point into the reader's buffer (or into `key_buffer` for a key
// that needed unescaping).
struct SortKeyLine {
  std::string_view line;  // the whole line as stored, line end included
  uint64_t record_number = 0;
  uint64_t offset = 0;
  std::string_view key;  // the key as entered
  std::string key_buffer;
};

// Splits a stored line (with or without its line end); false when it is not a sort-key line.
bool parse_sort_key_line(std::string_view stored, SortKeyLine* parsed);

// The record number right-aligned in `width` characters, padded with "0" (the "%0<w>s" form
// of a record number; a wider number is not cut).
std::string format_record_number(uint64_t record_number, int width);

// Reads a file of sort-key lines line by line through a large buffer, and can go back to a
// line read before (by its start offset). A missing file is an error for open(); callers that
// accept a missing file check for it first.
class SortKeyLineReader {
 public:
  SortKeyLineReader();
  // False when the file cannot be opened.
  bool open(const std::string& path);
  void close();
  const std::string& path() const { return block_.path(); }

  // Reads the next line into `parsed`; false at the end of the file. Views stay valid until
  // the next call of next(), seek() or close(). A line that is not a sort-key line throws
  // HostFailure (the file was damaged).
  bool next(SortKeyLine* parsed);
  // The next line to be read; after next() the start offset of the line just read is
  // line_start().
  uint64_t position() const { return block_.position(); }
  uint64_t line_start() const { return line_start_; }
  // The next line read starts at `offset` (a value of position() or line_start()).
  void seek(uint64_t offset);
  // The next line read is the first that starts at or after `offset`; returns its start (the
  // size of the file where no line starts there).
  uint64_t seek_line_from(uint64_t offset);
  // Reads at most `bytes` at a time (before open()), for readers of which many are open at once.
  void set_block_size(size_t bytes) { block_.set_block_size(bytes); }
  uint64_t file_size() const { return block_.file_size(); }

 private:
  // The index in the buffer behind the end of the line at the read position (`*complete`), or
  // at the end of the file behind its last bytes, npos where none are left.
  size_t find_line_end(bool* complete);

  BlockBuffer block_;
  size_t scanned_ = 0;  // bytes not taken that were already searched for a line end
  uint64_t line_start_ = 0;
};

}  // namespace morvane
