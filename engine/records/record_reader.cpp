#include "engine/records/record_reader.h"

#include <cstring>

namespace morvane {
namespace {
constexpr size_t kBlockSize = 1 << 20;
}

RecordReader::RecordReader() = default;

bool RecordReader::open(const std::string& path) {
  close();
  if (!file_.open(path)) return false;
  if (buffer_.size() < kBlockSize) buffer_.resize(kBlockSize);
  return true;
}

void RecordReader::close() {
  file_.close();
  begin_ = end_ = 0;
  eof_ = false;
  buffer_offset_ = 0;
  record_start_ = 0;
  cr_offset_ = 0;
  cr_found_ = false;
}

void RecordReader::seek(uint64_t offset) {
  file_.seek(offset);
  buffer_offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  cr_offset_ = offset;
  cr_found_ = false;
}

bool RecordReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    size_t unread = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
    buffer_offset_ += begin_;
    end_ = unread;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t n = file_.read(buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

size_t RecordReader::find_record_end(size_t scan) {
  const char* base = buffer_.data();
  uint64_t scan_offset = buffer_offset_ + scan;
  uint64_t end_offset = buffer_offset_ + end_;
  if (cr_offset_ < scan_offset) {
    cr_offset_ = scan_offset;
    cr_found_ = false;
  }
  if (!cr_found_ && cr_offset_ < end_offset) {
    size_t from = static_cast<size_t>(cr_offset_ - buffer_offset_);
    const void* cr = std::memchr(base + from, '\r', end_ - from);
    if (cr != nullptr) {
      cr_found_ = true;
      cr_offset_ = buffer_offset_ + static_cast<size_t>(static_cast<const char*>(cr) - base);
    } else {
      cr_offset_ = end_offset;
    }
  }
  size_t cr = cr_found_ ? static_cast<size_t>(cr_offset_ - buffer_offset_) : end_;
  const void* lf = std::memchr(base + scan, '\n', cr - scan);
  return lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - base) : cr;
}

bool RecordReader::next(std::string_view* record) {
  size_t scan = begin_;
  for (;;) {
    size_t stop = find_record_end(scan);
    if (stop < end_) {
      if (buffer_[stop] == '\r' && stop + 1 == end_ && !eof_) {
        // Whether a LF follows the CR is decided by the next block.
        size_t keep = stop - begin_;
        fill();
        scan = begin_ + keep;
        continue;
      }
      record_start_ = buffer_offset_ + begin_;
      *record = std::string_view(buffer_.data() + begin_, stop - begin_);
      size_t after = stop + 1;
      if (buffer_[stop] == '\r' && after < end_ && buffer_[after] == '\n') ++after;
      begin_ = after;
      return true;
    }
    size_t keep = end_ - begin_;
    if (!fill()) {
      if (begin_ == end_) return false;
      record_start_ = buffer_offset_ + begin_;
      *record = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scan = begin_ + keep;
  }
}

}  // namespace morvane
