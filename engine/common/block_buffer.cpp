/*
 * Moves a window of bytes over a file. fill() shifts the bytes not taken to the front and appends
 * more, while seek() moves inside the window or drops it. A file held whole sets eof_ at once, so
 * fill() stops before reading and seek() does all the movement.
 */
#include "engine/common/block_buffer.h"

#include <algorithm>
#include <cstring>

namespace morvane {

bool BlockBuffer::open(const std::string& path) {
  close();
  if (!file_.open(path)) return false;
  // A small file (a chunk of a few keys) gets a buffer of its size, not a whole block.
  const size_t wanted = static_cast<size_t>(
      std::min<uint64_t>(block_size_, std::max<uint64_t>(file_.size() + 1, kSeekReadSize)));
  // A buffer left from an earlier file is used again when large enough. The extra byte in the
  // wanted size keeps the fill() that finds the end from doubling the buffer: 1000 bytes get 1001.
  if (capacity_ < wanted) grow(wanted);
  return true;
}

void BlockBuffer::close() {
  file_.close();
  mapped_ = nullptr;
  begin_ = end_ = 0;
  read_size_ = block_size_;
  offset_ = 0;
  eof_ = false;
}

bool BlockBuffer::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    size_t unread = end_ - begin_;
    std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
    // Advancing by the bytes dropped keeps position() unchanged while begin_ returns to 0.
    offset_ += begin_;
    end_ = unread;
    begin_ = 0;
  }
  if (end_ == capacity_) grow(capacity_ * 2);
  size_t wanted = std::min(capacity_ - end_, read_size_);
  const uint64_t at = offset_ + end_;
  if (read_end_ != UINT64_MAX) wanted = at >= read_end_ ? 0 : std::min<uint64_t>(wanted, read_end_ - at);
  size_t n = wanted == 0 ? 0 : file_.read(buffer_.get() + end_, wanted);
  read_size_ = block_size_;
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

void BlockBuffer::seek(uint64_t offset) {
  // An offset just behind the last byte read counts as inside, since the next fill() continues
  // there anyway.
  if (offset >= offset_ && offset - offset_ <= end_) {
    begin_ = static_cast<size_t>(offset - offset_);
    return;
  }
  if (mapped_ != nullptr) {  // behind the end of the file
    begin_ = end_;
    return;
  }
  file_.seek(offset);
  offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  read_size_ = kSeekReadSize;
}

void BlockBuffer::grow(size_t size) {
  std::unique_ptr<char[]> grown(new char[size]);
  if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
  buffer_ = std::move(grown);
  capacity_ = size;
}

void BlockBuffer::view_whole_file_of(const BlockBuffer& holder) {
  close();
  mapped_ = holder.data();
  end_ = holder.end();
  eof_ = true;
}

bool BlockBuffer::hold_whole_file(uint64_t size_hint, bool may_read) {
  offset_ = 0;
  begin_ = end_ = 0;
  eof_ = true;
  read_size_ = block_size_;
  uint64_t size = 0;
  mapped_ = file_.map_whole(&size);
  if (mapped_ != nullptr) {
    end_ = static_cast<size_t>(size);
    return true;
  }
  if (!may_read) {
    file_.seek(0);
    eof_ = false;
    return false;
  }
  file_.seek(0);
  if (capacity_ < size_hint + 1) grow(static_cast<size_t>(size_hint) + 1);
  for (;;) {
    // A full buffer would ask for zero bytes, and the zero returned would pass for the end of the
    // file.
    if (end_ == capacity_) grow(capacity_ * 2);
    size_t n = file_.read(buffer_.get() + end_, capacity_ - end_);
    if (n == 0) break;
    end_ += n;
  }
  return true;
}

}  // namespace morvane
