#include "engine/common/block_buffer.h"

#include <algorithm>
#include <cstring>

namespace morvane {

bool BlockBuffer::open(const std::string& path) {
  close();
  if (!file_.open(path)) return false;
  if (buffer_.size() < kBlockSize) buffer_.resize(kBlockSize);
  return true;
}

void BlockBuffer::close() {
  file_.close();
  begin_ = end_ = 0;
  read_size_ = kBlockSize;
  offset_ = 0;
  eof_ = false;
}

bool BlockBuffer::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    size_t unread = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
    offset_ += begin_;
    end_ = unread;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t n = file_.read(buffer_.data() + end_, std::min(buffer_.size() - end_, read_size_));
  read_size_ = kBlockSize;
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

void BlockBuffer::seek(uint64_t offset) {
  if (offset >= offset_ && offset - offset_ <= end_) {
    begin_ = static_cast<size_t>(offset - offset_);
    return;
  }
  file_.seek(offset);
  offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  read_size_ = kSeekReadSize;
}

void BlockBuffer::read_whole_file(uint64_t size_hint) {
  file_.seek(0);
  offset_ = 0;
  begin_ = end_ = 0;
  if (buffer_.size() < size_hint + 1) buffer_.resize(static_cast<size_t>(size_hint) + 1);
  for (;;) {
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    size_t n = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) break;
    end_ += n;
  }
  eof_ = true;
  read_size_ = kBlockSize;
}

}  // namespace morvane
