#include "engine/results/record_fetch.h"

#include <algorithm>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/reading/input_version.h"
#include "engine/records/csv.h"
#include "engine/run/run_state.h"

namespace morvane {

RecordFetcher::RecordFetcher(const RunState& state, int file, Access access)
    : file_(file),
      fs_(file == 1 ? state.input1.FS : state.input2.FS),
      csv_(file == 1 ? state.input1.csv : state.input2.csv) {
  const InputFileState& input = file == 1 ? state.input1 : state.input2;
  name_ = input.name;
  headernumber_ = input.headernumber > 0 ? static_cast<uint64_t>(input.headernumber) : 0;
  if (!reader_.open(input.path())) {
    throw HostFailure("cannot open " + input.name + " for reading: " + host::last_error_text());
  }
  // The size of the file opened (the version's, taken from the open file), checked for shrinking
  // first: that failure has its own words.
  const host::FileVersion opened = reader_.version();
  size_ = static_cast<uint64_t>(std::max<int64_t>(opened.size, 0));
  read_end_ = input.bytes_read;
  if (size_ < read_end_) throw_shorter();
  check_same_input(input, opened);
  if (access == Access::kByOffset) {
    // A mapped file costs no memory of the Engine's own; one that cannot be mapped is read into
    // memory only when it fits half the budget.
    reader_.hold_whole_file(size_, size_ <= state.sort.maxbuffer / 2);
  }
}

RecordFetcher::RecordFetcher(const RecordFetcher& holder, SameBytes)
    : file_(holder.file_),
      name_(holder.name_),
      fs_(holder.fs_),
      csv_(holder.csv_),
      headernumber_(holder.headernumber_),
      size_(holder.size_),
      read_end_(holder.read_end_) {
  reader_.view_whole_file_of(holder.reader_);
}

void RecordFetcher::throw_shorter() const {
  throw HostFailure("cannot read " + name_ + " again: the file became shorter after it was read");
}

void RecordFetcher::take(std::string_view text, bool split_now) {
  raw_view_ = text;
  split_ = false;
  if (csv_) {
    record_.assign(text, fs_);
    csvsplitline(reader_, record_, fs_, &raw_);
    raw_view_ = raw_;
    split_ = true;
  } else if (split_now) {
    split();
  }
}

void RecordFetcher::split() const {
  record_.assign(raw_view_, fs_);
  split_ = true;
}

const Record& RecordFetcher::fetch(uint64_t offset) {
  read_at(offset);
  return record();
}

void RecordFetcher::read_at(uint64_t offset) {
  reader_.seek(offset);
  std::string_view text;
  if (!reader_.next(&text)) {
    // Only a first record that held nothing but a byte order mark starts at the end of its
    // file; any other record missing there means the input changed during the run.
    if (offset != 3 || size_ != 3) {
      throw HostFailure("cannot read the record at offset " + std::to_string(offset) + " of " +
                        name_ + " again: the file ends before it");
    }
    text = std::string_view();
  }
  offset_ = offset;
  take(text, false);
}

void RecordFetcher::start_in_order_at(uint64_t offset, uint64_t records_before) {
  reader_.seek(offset);
  record_number_ = records_before;
}

bool RecordFetcher::next_data_record() {
  std::string_view text;
  for (;;) {
    if (!reader_.next(&text)) {
      if (reader_.position() < read_end_) throw_shorter();
      return false;
    }
    ++record_number_;
    offset_ = reader_.record_start();
    if (record_number_ == 1 && remove_utf8bom(text)) offset_ = 3;
    if (record_number_ > headernumber_) break;
  }
  take(text, false);
  return true;
}

}  // namespace morvane
