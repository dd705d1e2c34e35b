// Output files and standard output. Every line written ends with CR LF, and a line feed inside
// a written text is written as CR LF too. A file is created (or truncated) by the first write
// of a run and appended to by later writes, also after it was closed; a file that receives
// nothing is never created. Output is buffered; a failed write, flush or close throws
// HostFailure.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/common/host.h"

namespace morvane {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // flushes quietly; call close() to see errors
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The writer of standard output (never closed).
  static OutputFile& standard_output();

  // `text` and a line end.
  void write_line(std::string_view text);
  // `text` without a line end (a line feed inside still becomes CR LF).
  void write_text(std::string_view text);
  // A line end alone.
  void end_line();
  // `bytes` exactly as they stand: no line end added, line feeds not converted (for files of
  // the Engine's own line format).
  void write_raw(std::string_view bytes);

  // Writes the buffer out; after a failed write the buffer is dropped all the same (a later
  // flush must not report the same failure again).
  void flush();
  // Flushes and closes; a later write appends.
  void close();
  // Drops what is buffered and closes without reporting anything (after a host failure).
  void discard();
  bool is_open() const { return handle_.is_open(); }
  const std::string& path() const { return path_; }

 private:
  void open_for_writing();
  void append_bytes(const char* data, size_t size);

  std::string path_;
  host::OutputHandle handle_;
  std::string buffer_;
  bool created_ = false;
  bool is_standard_output_ = false;
};

// Appends `text` and a line end to `lines` as OutputFile::write_line writes them (a line feed
// inside becomes CR LF), for lines made aside and written later with write_raw.
void append_line(std::string* lines, std::string_view text);

// The output files of a run by name, so that any phase can write to a result file and the
// clean-up can close a file before deleting it.
class OutputFiles {
 public:
  // The writer for `path`, made on first use (the file itself appears on the first write).
  OutputFile& get(const std::string& path);
  // Closes the file when this run has it open.
  void close(const std::string& path);
  bool is_open(const std::string& path) const;
  void close_all();
  // discard() for every file.
  void discard_all();

 private:
  std::map<std::string, std::unique_ptr<OutputFile>> files_;
};

}  // namespace morvane
