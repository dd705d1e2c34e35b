// Records of an input file read again after its keys were taken: by their start offsets (the
// value, join and difference writers), or one after the other from the start, numbered as the
// main reading loop numbers them (the value pass). A record comes split by the file's
// separator and, for a file read as CSV, re-split as CSV with its continuation lines; its raw
// text is the record as read (a CSV record's lines joined by a line feed), without the byte
// order mark of the first record.
//
// For fetching by offset the file is mapped into memory (or, where it cannot be mapped, read
// into memory when it fits in half the memory budget), so that fetching a record costs no system
// call; otherwise it is read through the block buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records/fields.h"
#include "engine/records/record_reader.h"

namespace morvane {

struct RunState;

class RecordFetcher {
 public:
  enum class Access { kInOrder, kByOffset };
  // Opens input `file` (1 or 2) of the run; one that cannot be opened is a HostFailure. With
  // kByOffset the file is held whole when it can be (see above).
  RecordFetcher(const RunState& state, int file, Access access);
  // A second reader of the records `holder` reads, over the bytes it holds whole (see
  // holds_whole_file), for another thread; `holder` must outlive it.
  struct SameBytes {};
  RecordFetcher(const RecordFetcher& holder, SameBytes);
  bool holds_whole_file() const { return reader_.holds_whole_file(); }

  // Reads the record that starts at `offset` and returns its fields (a caller that needs only
  // raw() may ignore them: a record that is not CSV is split only when its fields are asked for).
  // A record that cannot be read there (the input changed during the run) is a HostFailure,
  // never a missing line. The record and raw() stay valid until the next fetch() or
  // next_data_record().
  const Record& fetch(uint64_t offset);
  // The same without asking for the fields: a record that is not CSV is not split until
  // record() is called.
  void read_at(uint64_t offset);
  // Tells that the record at `offset` will be fetched soon.
  void prefetch(uint64_t offset) const { reader_.prefetch(offset); }

  // The next data record in input order (header records are passed over); false at the end.
  // A file that ends before the point its reading phase reached is a HostFailure.
  // record_number() counts header records too, and a CSV record over several lines once.
  bool next_data_record();
  // The next record in input order is the one at `offset`, where a record starts and
  // `records_before` records come before it.
  void start_in_order_at(uint64_t offset, uint64_t records_before);
  uint64_t record_number() const { return record_number_; }
  uint64_t offset() const { return offset_; }

  // The record's fields; a record read in order is split at the first call.
  const Record& record() const {
    if (!split_) split();
    return record_;
  }
  // The number of fields of the record, counted without splitting it where it is not split yet.
  size_t field_count() const {
    return split_ ? record_.field_count() : count_fields(raw_view_, fs_);
  }
  std::string_view raw() const { return raw_view_; }
  int file() const { return file_; }

 private:
  // Takes the record just read (`text`); a CSV record is re-split at once (its continuation
  // lines belong to it), any other one when `split_now` or when its fields are asked for.
  void take(std::string_view text, bool split_now);
  void split() const;
  [[noreturn]] void throw_shorter() const;

  int file_;
  std::string name_;  // the input's name, for messages (the reader may read its copy)
  const Separator& fs_;
  bool csv_;
  uint64_t headernumber_;
  uint64_t size_;
  uint64_t read_end_;  // where the reading phase stopped in this file
  RecordReader reader_;
  mutable Record record_;
  mutable bool split_ = false;
  std::string raw_;
  std::string_view raw_view_;
  uint64_t record_number_ = 0;
  uint64_t offset_ = 0;
};

}  // namespace morvane
