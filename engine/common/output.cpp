/*
 * Collects output in memory and passes it to the host handle in large blocks, turning line feeds
 * into CR LF on the way. The text writers split their input at line feeds, and they and the raw
 * writer all end in append_bytes, which opens the file when needed and flushes before the buffer
 * would pass its limit. That a file was created is remembered across closing, so reopening
 * continues it. The registry at the end keeps one writer for each path.
 */
#include "engine/common/output.h"

#include <cstring>

namespace morvane {
namespace {
constexpr size_t kBufferSize = 1 << 20;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  // flush() can throw, and an exception leaving a destructor would end the program.
  try {
    flush();
  } catch (...) {
  }
}

OutputFile& OutputFile::standard_output() {
  static OutputFile out("standard output");
  if (!out.is_standard_output_) {
    out.is_standard_output_ = true;
    out.created_ = true;
    out.handle_.attach_standard_output();
  }
  return out;
}

void OutputFile::open_for_writing() {
  handle_.open(path_, created_);
  // Set only once open() has returned: when it throws on the first write, a retry still counts as
  // the creating one.
  created_ = true;
  if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
}

void OutputFile::append_bytes(const char* data, size_t size) {
  if (!handle_.is_open()) open_for_writing();
  // With 1,048,000 bytes held, 1,002 more would make 1,049,002, above 1,048,576, so the held bytes
  // go out first.
  if (buffer_.size() + size > kBufferSize) {
    flush();
    // The buffer is empty by now, so writing a large piece directly keeps the byte order.
    if (size >= kBufferSize) {
      handle_.write_all(data, size);
      return;
    }
  }
  buffer_.append(data, size);
}

void OutputFile::write_text(std::string_view text) {
  // Needed for empty text, which never enters the loop but still creates the file.
  if (!handle_.is_open()) open_for_writing();
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      append_bytes(text.data(), text.size());
      return;
    }
    size_t n = static_cast<const char*>(lf) - text.data();
    append_bytes(text.data(), n);
    append_bytes("\r\n", 2);
    text.remove_prefix(n + 1);
  }
}

void OutputFile::end_line() { append_bytes("\r\n", 2); }

void append_line(std::string* lines, std::string_view text) {
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    // Leaves the loop instead of returning, so the rest, even an empty one, gets its line end:
    // "a\n" gives "a\r\n\r\n".
    if (lf == nullptr) break;
    size_t n = static_cast<const char*>(lf) - text.data();
    lines->append(text.data(), n);
    lines->append("\r\n", 2);
    text.remove_prefix(n + 1);
  }
  lines->append(text.data(), text.size());
  lines->append("\r\n", 2);
}

void OutputFile::write_raw(std::string_view bytes) {
  if (!handle_.is_open()) open_for_writing();
  append_bytes(bytes.data(), bytes.size());
}

void OutputFile::write_line(std::string_view text) {
  write_text(text);
  end_line();
}

void OutputFile::flush() {
  if (!buffer_.empty() && handle_.is_open()) {
    try {
      handle_.write_all(buffer_.data(), buffer_.size());
    } catch (...) {
      buffer_.clear();
      throw;
    }
    buffer_.clear();
  }
}

void OutputFile::discard() {
  buffer_.clear();
  if (is_standard_output_) return;
  try {
    handle_.close();
  } catch (...) {
  }
}

void OutputFile::close() {
  // When this throws, the handle stays open; discard() can still close it.
  flush();
  if (!is_standard_output_) handle_.close();
}

OutputFile& OutputFiles::get(const std::string& path) {
  auto& slot = files_[path];
  if (!slot) slot = std::make_unique<OutputFile>(path);
  return *slot;
}

void OutputFiles::close(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) it->second->close();
}

bool OutputFiles::is_open(const std::string& path) const {
  auto it = files_.find(path);
  return it != files_.end() && it->second->is_open();
}

void OutputFiles::close_all() {
  for (auto& [path, file] : files_) file->close();
}

void OutputFiles::discard_all() {
  for (auto& [path, file] : files_) file->discard();
}

}  // namespace morvane
