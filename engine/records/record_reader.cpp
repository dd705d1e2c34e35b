/*
 * Cuts a file into records ended by LF, CR or CR LF and hands them out as views into the bytes of
 * block_. next() and skip_record() both ask find_record_end() for the next line end and call
 * fill() when the block runs out. The place of the next CR is remembered as a file offset across
 * calls, so text without CRs is not searched for them again at each record. A file held whole is
 * searched for a CR once instead.
 */
#include "engine/records/record_reader.h"

#include <cstring>

namespace morvane {

RecordReader::RecordReader() = default;

bool RecordReader::open(const std::string& path) {
  close();
  return block_.open(path);
}

void RecordReader::close() {
  block_.close();
  record_start_ = 0;
  cr_from_ = cr_offset_ = 0;
  cr_found_ = false;
  held_ = held_has_cr_ = false;
}

// What is known about CRs is kept if the target lies within the searched stretch: after a search
// from 100 to 500, a seek to 300 keeps it, while one to 50 starts anew.
void RecordReader::seek(uint64_t offset) {
  block_.seek(offset);
  if (offset < cr_from_ || offset > cr_offset_) {
    cr_from_ = cr_offset_ = offset;
    cr_found_ = false;
  }
}

bool RecordReader::hold_whole_file(uint64_t size_hint, bool may_read) {
  cr_from_ = cr_offset_ = 0;
  cr_found_ = false;
  if (!block_.hold_whole_file(size_hint, may_read)) return false;
  held_ = true;
  held_has_cr_ = std::memchr(block_.data(), '\r', block_.end()) != nullptr;
  return true;
}

// The holder must already hold its file: held_ is set without asking, and the holder's CR answer
// is taken over without a new search.
void RecordReader::view_whole_file_of(const RecordReader& holder) {
  close();
  block_.view_whole_file_of(holder.block_);
  held_ = true;
  held_has_cr_ = holder.held_has_cr_;
}

size_t RecordReader::find_record_end(size_t scan) {
  const char* base = block_.data();
  const size_t end = block_.end();
  if (held_) {
    // A search for the next CR could run to the end of the file from every record fetched.
    const void* found = std::memchr(base + scan, '\n', end - scan);
    size_t lf =
        found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - base) : end;
    if (!held_has_cr_) return lf;
    // Looking no further than the LF bounds the cost by the line; in "ab\rcd\n" the LF is at 5 and
    // the CR at 2 wins.
    found = std::memchr(base + scan, '\r', lf - scan);
    return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - base) : lf;
  }
  const uint64_t buffer_offset = block_.offset();
  uint64_t scan_offset = buffer_offset + scan;
  uint64_t end_offset = buffer_offset + end;
  if (cr_offset_ < scan_offset) {
    cr_from_ = cr_offset_ = scan_offset;
    cr_found_ = false;
  }
  // The bytes from scan up to cr_offset_ are known to hold no CR, so the search starts there and
  // covers what was read since.
  if (!cr_found_ && cr_offset_ < end_offset) {
    size_t from = static_cast<size_t>(cr_offset_ - buffer_offset);
    const void* cr = std::memchr(base + from, '\r', end - from);
    if (cr != nullptr) {
      cr_found_ = true;
      cr_offset_ = buffer_offset + static_cast<size_t>(static_cast<const char*>(cr) - base);
    } else {
      cr_offset_ = end_offset;
    }
  }
  // A CR known to lie behind the bytes read (seen before a seek back) is not in the way yet.
  size_t cr =
      cr_found_ && cr_offset_ < end_offset ? static_cast<size_t>(cr_offset_ - buffer_offset) : end;
  const void* lf = std::memchr(base + scan, '\n', cr - scan);
  return lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - base) : cr;
}

void RecordReader::skip_record() {
  for (;;) {
    const size_t stop = find_record_end(block_.begin());
    const size_t end = block_.end();
    if (stop < end) {
      const char* base = block_.data();
      if (base[stop] == '\r' && stop + 1 == end && !block_.at_end_of_file()) {
        // Whether a LF follows the CR is decided by the next block.
        block_.set_begin(stop);
        // After a successful fill the CR stands at the begin of the block and is found again at
        // once; otherwise it was the last line end.
        if (block_.fill()) continue;
        block_.set_begin(block_.end());
        return;
      }
      size_t after = stop + 1;
      if (base[stop] == '\r' && after < end && base[after] == '\n') ++after;
      block_.set_begin(after);
      return;
    }
    // The bytes are given up before fill(), so a skipped record is never kept as a whole.
    block_.set_begin(end);
    if (!block_.fill()) return;
  }
}

bool RecordReader::next(std::string_view* record) {
  size_t scan = block_.begin();
  for (;;) {
    size_t stop = find_record_end(scan);
    const char* base = block_.data();
    const size_t begin = block_.begin();
    const size_t end = block_.end();
    if (stop < end) {
      if (base[stop] == '\r' && stop + 1 == end && !block_.at_end_of_file()) {
        // Whether a LF follows the CR is decided by the next block.
        size_t keep = stop - begin;
        // fill() may move the bytes, so the CR is located again by its distance from the record's
        // begin.
        block_.fill();
        scan = block_.begin() + keep;
        continue;
      }
      record_start_ = block_.offset() + begin;
      *record = std::string_view(base + begin, stop - begin);
      // For "ab\r\n" stop is 2 and after becomes 4, so the pair ends one record and leaves no
      // empty one behind.
      size_t after = stop + 1;
      if (base[stop] == '\r' && after < end && base[after] == '\n') ++after;
      block_.set_begin(after);
      return true;
    }
    size_t keep = end - begin;
    if (!block_.fill()) {
      // The last record, without a line end; fill() may have moved it to the front.
      if (block_.begin() == block_.end()) return false;
      record_start_ = block_.position();
      *record = std::string_view(block_.data() + block_.begin(), block_.end() - block_.begin());
      block_.set_begin(block_.end());
      return true;
    }
    // Resumes behind the bytes already searched, so a long record is not scanned from its start
    // after each fill.
    scan = block_.begin() + keep;
  }
}

}  // namespace morvane
