// A file read through one large buffer, for the readers that cut a file into lines: the bytes
// from begin() to end() have been read but not yet taken. fill() moves them to the front of
// the buffer, doubles the buffer when they fill it whole, and reads more behind them, so a
// line longer than a block is still held in one piece. Each reader keeps its own line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/common/host.h"

namespace morvane {

class BlockBuffer {
 public:
  // Bytes read at a time (and the size of the buffer until a line needs more; a smaller file
  // gets a buffer of its own size).
  static constexpr size_t kBlockSize = 1 << 20;
  // Bytes read by the first fill() after a seek that leaves the buffer: a line fetched again by
  // its offset needs few of them; the fills after it read whole blocks again.
  static constexpr size_t kSeekReadSize = 1 << 9;

  // Reads at most `bytes` at a time from now on (kBlockSize unless set; before open()), for
  // readers of which many are open at once.
  void set_block_size(size_t bytes) { block_size_ = read_size_ = bytes; }
  // False when the file cannot be opened. The buffer is allocated by the first open.
  bool open(const std::string& path);
  // The size of the open file.
  uint64_t file_size() const { return file_.size(); }
  // Closes the file and forgets the bytes read.
  void close();
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return file_.path(); }
  host::FileVersion version() const { return file_.version(); }

  // The buffer; indexes into it stay valid until the next fill(), seek() or close().
  const char* data() const { return mapped_ != nullptr ? mapped_ : buffer_.get(); }
  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  // Marks the bytes before `index` (at most end()) as taken; a reader may also move back
  // within the buffer to take bytes again.
  void set_begin(size_t index) { begin_ = index; }
  // File offset of data()[0], and of the first byte not taken.
  uint64_t offset() const { return offset_; }
  uint64_t position() const { return offset_ + begin_; }
  // True once a fill() found nothing more to read.
  bool at_end_of_file() const { return eof_; }

  // Keeps the bytes not taken (which move to index 0) and reads more behind them; false, with
  // nothing read, at the end of the file.
  bool fill();
  // The next byte taken is the one at file offset `offset`: within the bytes read, the buffer
  // moves back or forth without reading; elsewhere it forgets its bytes and the next fill()
  // reads from `offset`.
  void seek(uint64_t offset);
  // Holds the whole file from its start: mapped into memory, or, when it cannot be mapped and
  // `may_read` is set, read into the buffer (of about `size_hint` bytes). Every later seek()
  // then moves within the bytes held and nothing more is read. False when it is not held.
  bool hold_whole_file(uint64_t size_hint, bool may_read);
  // Reads the bytes `holder` holds whole (it must hold them as long as this one reads them);
  // nothing is opened of its own.
  void view_whole_file_of(const BlockBuffer& holder);
  // Reads as if the file ended at `offset` (UINT64_MAX: where it ends); not for a file held
  // whole.
  void read_up_to(uint64_t offset) {
    read_end_ = offset;
    eof_ = false;  // the next fill() finds out again
  }

 private:
  host::InputFile file_;
  // Grows to `size` bytes, keeping the first end_ (the new bytes are not initialised: they are
  // always read into before they are taken).
  void grow(size_t size);

  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  const char* mapped_ = nullptr;  // the whole file, mapped
  size_t begin_ = 0;              // first byte not taken
  size_t end_ = 0;                // end of the bytes read
  uint64_t offset_ = 0;           // file offset of buffer_[0]
  bool eof_ = false;
  size_t block_size_ = kBlockSize;
  size_t read_size_ = kBlockSize;  // the most the next fill() reads
  uint64_t read_end_ = UINT64_MAX;  // fill() reads nothing from this offset on
};

}  // namespace morvane
