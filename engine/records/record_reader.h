// Reads an input file as records: a record ends at LF, CR LF or a lone CR, and the record text
// excludes its end. Offsets are raw byte offsets in the file, so a record found once can be
// read again later by seeking to its start. Reads large blocks and carries a partial record
// over to the next block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/common/block_buffer.h"

namespace morvane {

class RecordReader {
 public:
  RecordReader();

  // False when the file cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return block_.is_open(); }
  const std::string& path() const { return block_.path(); }
  // The open file's version (which file, size, last written).
  host::FileVersion version() const { return block_.version(); }

  // The next record; false at the end of the file. The view stays valid until the next call
  // of next(), seek() or close().
  bool next(std::string_view* record);
  // Passes over the rest of the record the reader stands in, without holding it (a record
  // longer than the buffer is not gathered); the next record read is the one behind it.
  void skip_record();
  // Offset of the first byte of the record last returned.
  uint64_t record_start() const { return record_start_; }
  // Offset where the next record starts (just behind the end of the record last returned).
  uint64_t position() const { return block_.position(); }
  // The next record read starts at `offset`.
  void seek(uint64_t offset);
  // Holds the whole file in memory (mapped, or read once when `may_read`), so that reading
  // records again by their offsets costs no system call. The next record read is the first.
  // False when the file is not held (it is read in blocks as before).
  bool hold_whole_file(uint64_t size_hint, bool may_read);
  bool holds_whole_file() const { return held_; }
  // Reads as if the file ended at `offset` (UINT64_MAX: where it ends): a record cut there
  // comes out cut.
  void read_up_to(uint64_t offset) { block_.read_up_to(offset); }
  // Reads the whole file `holder` holds (as long as it holds it); opens nothing of its own.
  void view_whole_file_of(const RecordReader& holder);
  // A hint that the record at `offset` will be read soon (a file held whole loads its bytes
  // into the cache meanwhile: the cache line it starts in and the next, as most records end
  // in the line after their first).
  void prefetch(uint64_t offset) const {
    // The address is taken before the test: GCC 12 drops a prefetch whose address it selects
    // (mapped or read bytes) under the condition, and the hint would never be given.
    const char* bytes = block_.data();
    if (held_ && offset < block_.end()) {
      __builtin_prefetch(bytes + offset);
      // As an integer: the address may lie past the bytes (a hint there does nothing).
      __builtin_prefetch(
          reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(bytes) + offset + 64));
    }
  }

 private:
  // Buffer index of the first LF or CR at or after `scan`, or the end of the bytes read when
  // there is none.
  size_t find_record_end(size_t scan);

  BlockBuffer block_;
  // The CR search is remembered so that files with LF ends are scanned for CR only once, also
  // when records are read again by their offsets: no CR lies from file offset cr_from_ up to
  // cr_offset_, and when cr_found_ one sits at cr_offset_.
  uint64_t cr_from_ = 0;
  uint64_t cr_offset_ = 0;
  bool cr_found_ = false;
  uint64_t record_start_ = 0;
  // The whole file is in the buffer (hold_whole_file), and whether it holds a CR at all: records
  // fetched in any order then look for a CR only up to their LF.
  bool held_ = false;
  bool held_has_cr_ = false;
};

}  // namespace morvane
