// The Engine's host services: everything the platform decides. POSIX lives in host_posix.cpp;
// a Windows build supplies the same functions. Nothing outside this layer includes a
// platform header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::host {

// The program's arguments, argument 0 first: on POSIX `argv` as the shell split it; on Windows
// the process's command line split by the Windows rules and converted to UTF-8 (file names are
// UTF-8 everywhere in the Engine).
std::vector<std::string> command_line_arguments(int argc, char** argv);

int process_id();
// The number of CPUs this process may run on (its affinity); 0 when unknown.
unsigned usable_cpu_count();

// True when `path` names an existing file or directory.
bool file_exists(const std::string& path);
// True when the folder holds an entry `path`, a link too (even one whose target is gone).
bool entry_exists(const std::string& path);

// What tells files apart on one machine: device and inode (Windows: volume serial number and
// file index). Two names with equal valid identities are one file.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool valid = false;
  bool operator==(const FileId& other) const {
    return valid && other.valid && device == other.device && inode == other.inode;
  }
};
// A file as it stands: which file, its size and the time it was last written. Two equal
// versions of an input mean it was neither replaced nor changed in between.
struct FileVersion {
  FileId id;
  int64_t size = -1;
  int64_t modified = 0;  // nanoseconds (Windows: 100-nanosecond ticks)
  bool operator==(const FileVersion& other) const {
    return id == other.id && size == other.size && modified == other.modified;
  }
};
// The file `path` leads to (links followed); invalid when there is none.
FileId file_id(const std::string& path);
// The entry `path` itself (a link is the link, not its target); invalid when there is none.
FileId entry_id(const std::string& path);
// True when `path` is a device (a character or block device, not a file): never the null
// device, which reads as an empty file, and never a terminal.
bool is_device(const std::string& path);
// True when standard input is such a device (as is_device says of a name).
bool standard_input_is_device();
// True when a process `pid` runs on this machine (also one of another user).
bool process_is_running(int pid);
// The name of this machine.
std::string host_name();
// Creates the file `path` holding `content` when no entry of that name is there, so that
// whoever finds the file finds it whole (written under a name of this process's and linked into
// place where the file system allows). kExists when an entry is there already; kFailed when the
// folder does not allow it (read-only, no room).
enum class CreateResult { kCreated, kExists, kFailed };
CreateResult create_file_whole(const std::string& path, std::string_view content);
// Up to `limit` bytes of the file `path` and its entry's identity; false when it cannot be read.
bool read_small_file(const std::string& path, size_t limit, std::string* content, FileId* id);
// True when `path` names an existing file that is not a folder.
bool is_file(const std::string& path);
// Size in bytes, or -1 when the file does not exist.
int64_t file_size(const std::string& path);
// Deletes a file; true when it is gone afterwards (also when it never existed).
bool delete_file(const std::string& path);
// Deletes a file without reporting anything; safe inside a signal handler.
void delete_file_quietly(const char* path);
// Renames a file, replacing `to`; false when `from` does not exist or the rename failed.
bool rename_file(const std::string& from, const std::string& to);
// Names of the files in the working folder that match `wildcard` ("*" any run of
// characters, "?" one character), in the order the folder yields them.
std::vector<std::string> find_files(const std::string& wildcard);
// The working folder, ending in the path separator.
std::string current_directory_with_separator();
// The path separator of the platform ("/" on POSIX, "\" on Windows).
char path_separator();
// Every character that separates folders ("/" on POSIX; "\" and "/" on Windows).
std::string_view path_separators();
// True where the file system does not tell letter cases apart (Windows): names that differ
// only in case are one file.
bool file_names_ignore_case();
// Text of the last system error (errno on POSIX, the last Win32 error on Windows).
std::string last_error_text();
// Large blocks of memory straight from the system, for arrays that grow: a block grows in place
// or moves without being copied where the system allows, and is backed by large pages where
// the system offers them (far fewer page faults on first touch). The new bytes are zero.
// Allocation failures throw std::bad_alloc.
void* allocate_block(size_t bytes);
void* resize_block(void* block, size_t old_bytes, size_t new_bytes);
void free_block(void* block, size_t bytes);

// A file opened for reading with byte offsets. Read errors throw HostFailure.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  void close();
  // Reads up to `size` bytes; returns the count, 0 at end of file.
  size_t read(char* buffer, size_t size);
  void seek(uint64_t offset);
  // The offset of the next byte read.
  uint64_t tell() const;
  // The size of the open file in bytes (0 when it cannot be told).
  uint64_t size() const;
  // The open file's version (an invalid id when it cannot be told).
  FileVersion version() const;
  const std::string& path() const { return path_; }
  // Maps the whole file into memory, read-only, until close(); null when it cannot be mapped
  // (an empty file, a pipe), and the caller reads instead. `*size` receives its length. A file
  // that shrinks while it is mapped ends the process through the fatal-signal handler.
  const char* map_whole(uint64_t* size);

 private:
  int fd_ = -1;
  uint64_t position_ = 0;
  std::string path_;
  void* mapped_ = nullptr;
  uint64_t mapped_size_ = 0;
};

// An input read once from its start to its end, as a pipe is read: a file by name, or standard
// input. Read errors throw HostFailure ("cannot read <name>: <reason>").
class InputStream {
 public:
  // kFile: a file of the file system, which can be read again from its start and by offset;
  // kOnce: a pipe, FIFO, socket, terminal or other character device, whose bytes are gone once
  // read; kOther: anything else (a folder).
  enum class Kind { kFile, kOnce, kOther };

  InputStream() = default;
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // False when `path` cannot be opened. A FIFO waits here for its writer.
  bool open(const std::string& path);
  // Standard input ("standard input" in messages), left open by close().
  void open_standard_input();
  Kind kind() const { return kind_; }
  // True when it is a terminal (the console on Windows): someone is typing it.
  bool interactive() const { return interactive_; }
  // Reads up to `size` bytes; returns the count, 0 at the end.
  size_t read(char* buffer, size_t size);
  void close();

 private:
  int fd_ = -1;
  bool owned_ = false;
  Kind kind_ = Kind::kOther;
  bool interactive_ = false;
  std::string name_;
};

// A file opened for writing. Opened first, it is created and must not exist before (no link
// is followed, none is replaced); opened again for appending, it is the file this run created
// (a link in its place is not followed). A refused open and write errors throw HostFailure.
class OutputHandle {
 public:
  OutputHandle() = default;
  ~OutputHandle();
  OutputHandle(const OutputHandle&) = delete;
  OutputHandle& operator=(const OutputHandle&) = delete;

  void open(const std::string& path, bool append);
  void attach_standard_output();
  bool is_open() const { return fd_ >= 0; }
  void write_all(const char* data, size_t size);
  void close();

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string path_;
};

// Calls `handler` once when the process receives SIGINT, SIGTERM or SIGHUP, then ends the
// process by that same signal, so that a calling shell sees the interrupt. A mapped input file
// that shrank under the Engine (SIGBUS on POSIX) prints the fatal error line on standard error,
// calls `handler` and exits with status 2. Writes beyond the file-size limit fail (EFBIG)
// instead of ending the process, so they take the host-failure path. On Windows, Ctrl+C,
// Ctrl+Break and closing the console call `handler` on the console's own thread (so it only
// deletes files, by names known already) and end the process with STATUS_CONTROL_C_EXIT.
void on_interrupt(void (*handler)());
// Called first on a thread the Engine starts: the interrupt signals go to the main thread, whose
// handler then runs where no file is being made (POSIX; nothing to do on Windows).
void leave_interrupts_to_main_thread();

}  // namespace morvane::host
