/*
 * Turns the host services into POSIX calls: path queries, whole-file creation, reading and writing
 * through descriptors, growable memory and signal handling. A failed query gives a plain false,
 * -1, 0 or invalid value, while the stream classes throw HostFailure with the text of errno, which
 * must be read before another call changes it. Mapped input and signals meet in mapped_files:
 * map_whole enters a block, close takes it out, and handle_signal looks a fault address up there
 * to name the file. That handler is in place only once on_interrupt has run.
 */
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/common/errors.h"
#include "engine/common/host.h"

namespace morvane::host {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

int process_id() { return static_cast<int>(getpid()); }

unsigned usable_cpu_count() {
#ifdef CPU_COUNT
  // The affinity mask is asked first: a process pinned to 2 of 16 CPUs gets 2 here, where the
  // online count below would say 16.
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return static_cast<unsigned>(CPU_COUNT(&cpus));
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Only folders are excluded, so a FIFO or a device counts as a file; links are followed.
bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool entry_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

namespace {
// Sets `valid`, which the FileId{} of a failed lookup leaves false, so two failed lookups never
// compare equal.
FileId id_of(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}
}  // namespace

FileId file_id(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? id_of(st) : FileId{};
}

FileId entry_id(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? id_of(st) : FileId{};
}

bool is_device(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    return false;
  }
  // st_rdev is the device a node stands for, so a null device node under another name or in
  // another folder is recognised too.
  struct stat null_device;
  if (stat("/dev/null", &null_device) == 0 && st.st_rdev == null_device.st_rdev) return false;
  // O_NONBLOCK keeps the open from waiting on a device that is not ready, and O_NOCTTY keeps a
  // terminal from becoming this process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return true;
  const bool terminal = isatty(fd) != 0;
  ::close(fd);
  return !terminal;
}

bool standard_input_is_device() {
  struct stat st;
  if (fstat(0, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return false;
  struct stat null_device;
  if (stat("/dev/null", &null_device) == 0 && st.st_rdev == null_device.st_rdev) return false;
  return isatty(0) == 0;
}

bool process_is_running(int pid) {
  // kill takes 0 and negative numbers as process groups, so they would not answer for a single
  // process.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only checks; EPERM means the process exists but may not be
  // signalled by this user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string host_name() {
  // The zeroed array and the size one byte short keep the name terminated even when it is cut.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

namespace {
// Writes `content` into a new file `path` (no entry there before); -1 with errno set on failure.
int write_new_file(const std::string& path, std::string_view content) {
  // O_EXCL makes the check and the creation one step: of two processes creating the same name, one
  // succeeds and the other gets EEXIST.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // close stands first in the condition so that the descriptor is released after a failed write
  // too; an incomplete file is removed.
  if (::close(fd) != 0 || !written) {
    unlink(path.c_str());
    return -1;
  }
  return 0;
}
}  // namespace

CreateResult create_file_whole(const std::string& path, std::string_view content) {
  // For "job.lock" in process 4711 this is "job.lock.4711", in the same folder because a hard link
  // cannot cross file systems.
  const std::string own = path + "." + std::to_string(getpid());
  // A leftover of an earlier process with the same number would make the exclusive creation fail.
  unlink(own.c_str());
  if (write_new_file(own, content) != 0) return CreateResult::kFailed;
  // link fails with EEXIST when the name is taken, where rename would replace the entry.
  const int linked = ::link(own.c_str(), path.c_str());
  // Kept at once, since the unlink that follows may change errno.
  const int link_error = errno;
  unlink(own.c_str());
  if (linked == 0) return CreateResult::kCreated;
  if (link_error == EEXIST) return CreateResult::kExists;
  // No hard links here: created in place (a reader may then find it still empty).
  if (write_new_file(path, content) == 0) return CreateResult::kCreated;
  return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
}

bool read_small_file(const std::string& path, size_t limit, std::string* content, FileId* id) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok) *id = id_of(st);
  content->assign(limit, '\0');
  // A file longer than `limit` is cut to its first `limit` bytes and still counts as read.
  const ssize_t n = ok ? ::read(fd, content->data(), limit) : -1;
  ::close(fd);
  if (n < 0) return false;
  content->resize(static_cast<size_t>(n));
  return true;
}

int64_t file_size(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool delete_file(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  return !file_exists(path);
}

// unlink may be called in a signal handler, and a plain pointer spares building a string, which
// could allocate.
void delete_file_quietly(const char* path) { unlink(path); }

bool rename_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> find_files(const std::string& wildcard) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    // Skipped by hand because "*" also matches names that begin with a dot.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // FNM_NOESCAPE makes a backslash in the pattern an ordinary character.
    if (fnmatch(wildcard.c_str(), entry->d_name, FNM_NOESCAPE) == 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  return names;
}

std::string current_directory_with_separator() {
  std::string dir(4096, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) return "./";
  dir.resize(std::strlen(dir.c_str()));
  // "/tmp" becomes "/tmp/", while the root "/" stays as it is.
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

char path_separator() { return '/'; }

std::string_view path_separators() { return "/"; }

bool file_names_ignore_case() { return false; }

std::string last_error_text() { return std::strerror(errno); }

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY);
  path_ = path;
  position_ = 0;
  return fd_ >= 0;
}

namespace {
// The files mapped now, for the fault handler: a mapped file that shrinks faults on the bytes
// that went, and the handler names the file by the address of the fault.
struct MappedFile {
  const char* begin = nullptr;
  const char* end = nullptr;
  char name[1024];
};
// A fixed table, so the signal handler can search it without allocating. With four files mapped, a
// fifth is not entered, and a fault in it gets the message without a name.
MappedFile mapped_files[4];

void note_mapped(const void* block, uint64_t size, const std::string& path) {
  for (MappedFile& file : mapped_files) {
    if (file.begin != nullptr) continue;
    size_t length = std::min(path.size(), sizeof file.name - 1);
    std::memcpy(file.name, path.data(), length);
    file.name[length] = '\0';
    file.end = static_cast<const char*>(block) + size;
    // A non-null `begin` marks the slot as taken, so it is set after the name and the end.
    file.begin = static_cast<const char*>(block);
    return;
  }
}

void forget_mapped(const void* block) {
  for (MappedFile& file : mapped_files) {
    if (file.begin == block) file.begin = file.end = nullptr;
  }
}

// The name of the mapped file that holds `address`, or null.
const char* mapped_file_at(const void* address) {
  const char* at = static_cast<const char*>(address);
  for (const MappedFile& file : mapped_files) {
    // The end is exclusive: a block of 100 bytes at 0x1000 covers 0x1000 to 0x1063.
    if (file.begin != nullptr && at >= file.begin && at < file.end) return file.name;
  }
  return nullptr;
}
}  // namespace

void InputFile::close() {
  if (mapped_ != nullptr) {
    // Taken out before the unmapping, since a later mapping may get the same addresses and a fault
    // there would name the wrong file.
    forget_mapped(mapped_);
    munmap(mapped_, mapped_size_);
  }
  mapped_ = nullptr;
  mapped_size_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

const char* InputFile::map_whole(uint64_t* size) {
  // A repeated call returns the same block with the size found at the first mapping.
  if (mapped_ == nullptr) {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
      return nullptr;
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    mapped_ = p;
    mapped_size_ = static_cast<uint64_t>(st.st_size);
    note_mapped(mapped_, mapped_size_, path_);
  }
  *size = mapped_size_;
  return static_cast<const char*>(mapped_);
}

// Reads at the file's own position with pread, so that a seek costs no system call (records
// fetched again by offset seek once per record).
size_t InputFile::read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(position_));
    if (n >= 0) {
      // With 150 bytes in the file and position 100, a request for 4096 returns 50 and moves to
      // 150; the next returns 0.
      position_ += static_cast<uint64_t>(n);
      return static_cast<size_t>(n);
    }
    if (errno == EINTR) continue;
    throw HostFailure("cannot read " + path_ + ": " + last_error_text());
  }
}

void InputFile::seek(uint64_t offset) { position_ = offset; }

uint64_t InputFile::tell() const { return position_; }

FileVersion InputFile::version() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  // Seconds and nanoseconds are joined in one number: 5 s and 7 ns give 5000000007.
  return FileVersion{id_of(st), static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

uint64_t InputFile::size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

namespace {
InputStream::Kind kind_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return InputStream::Kind::kOther;
  if (S_ISREG(st.st_mode)) return InputStream::Kind::kFile;
  // Block devices and folders are in neither group and fall through to kOther.
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)) {
    return InputStream::Kind::kOnce;
  }
  return InputStream::Kind::kOther;
}
}  // namespace

InputStream::~InputStream() { close(); }

bool InputStream::open(const std::string& path) {
  close();
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return false;
  owned_ = true;
  name_ = path;
  kind_ = kind_of(fd_);
  interactive_ = isatty(fd_) != 0;
  return true;
}

void InputStream::open_standard_input() {
  close();
  fd_ = 0;
  owned_ = false;
  name_ = "standard input";
  kind_ = kind_of(fd_);
  interactive_ = isatty(fd_) != 0;
}

size_t InputStream::read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    throw HostFailure("cannot read " + name_ + ": " + last_error_text());
  }
}

void InputStream::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

OutputHandle::~OutputHandle() {
  // A failing close goes unreported here, as a destructor must not throw; a caller that needs to
  // know calls close() first.
  if (owned_ && fd_ >= 0) ::close(fd_);
}

void OutputHandle::open(const std::string& path, bool append) {
  path_ = path;
  // Created by this open, or this run's own file again: never through a link, never a file
  // that was there before.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_EXCL);
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw HostFailure("cannot open " + path + " for writing: " + last_error_text());
  owned_ = true;
}

void OutputHandle::attach_standard_output() {
  fd_ = 1;
  owned_ = false;
  path_ = "standard output";
}

void OutputHandle::write_all(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HostFailure("cannot write " + path_ + ": " + last_error_text());
    }
    // The system may take only part: of 10000 bytes with 4096 written, the loop goes on with the
    // remaining 5904.
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void OutputHandle::close() {
  if (owned_ && fd_ >= 0) {
    int fd = fd_;
    // Cleared before closing, so that after a throw the destructor does not close a number that
    // another file may have by then.
    fd_ = -1;
    if (::close(fd) != 0) throw HostFailure("cannot close " + path_ + ": " + last_error_text());
  }
  fd_ = -1;
}

namespace {
void advise_large_pages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only advice: the result is ignored because ordinary pages serve as well.
  madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)block, (void)bytes;
#endif
}
}  // namespace

void* allocate_block(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  advise_large_pages(block, bytes);
  return block;
}

void* resize_block(void* block, size_t old_bytes, size_t new_bytes) {
// ThreadSanitizer does not follow memory that mremap moves (it would see the moved bytes as
// those of whoever used the addresses before): its builds copy.
#if defined(MREMAP_MAYMOVE) && !defined(__SANITIZE_THREAD__)
  void* moved = mremap(block, old_bytes, new_bytes, MREMAP_MAYMOVE);
  // A failed mremap leaves the old block as it was, still the caller's to free.
  if (moved == MAP_FAILED) throw std::bad_alloc();
  advise_large_pages(moved, new_bytes);
  return moved;
#else
  void* moved = allocate_block(new_bytes);
  std::memcpy(moved, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  free_block(block, old_bytes);
  return moved;
#endif
}

// `bytes` must be the block's current size, as munmap releases just the range it is told.
void free_block(void* block, size_t bytes) { munmap(block, bytes); }

namespace {
void (*interrupt_handler)() = nullptr;

void write_error(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

extern "C" void handle_signal(int signal_number, siginfo_t* info, void*) {
  // The first signal ends the run; one that strikes another thread meanwhile (threads reading
  // a file that shrank fault side by side) waits for that end.
  static std::atomic<int> claimed{0};
  // An atomic built on a lock could wait forever in a handler that interrupted the lock's holder.
  static_assert(std::atomic<int>::is_always_lock_free);
  if (claimed.exchange(1) != 0) {
    for (;;) pause();
  }
  const int saved_errno = errno;  // the interrupted call's, given back on return
  if (signal_number == SIGBUS) {
    const char* name = info != nullptr ? mapped_file_at(info->si_addr) : nullptr;
    if (name != nullptr) {
      write_error("morvane: fatal error: cannot read ");
      write_error(name);
      write_error(" again: the file became shorter after it was read\r\n");
    } else {
      write_error("morvane: fatal error: an input file changed while it was read again\r\n");
    }
  }
  // Runs inside the signal handler, so it may make only calls allowed there, such as
  // delete_file_quietly.
  if (interrupt_handler != nullptr) interrupt_handler();
  // Returning would repeat the access that faulted; _exit also skips exit handlers and static
  // destructors.
  if (signal_number == SIGBUS) _exit(2);
  // Ends by the same signal: it is blocked while this handler runs and strikes on return.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  errno = saved_errno;
}
}  // namespace

void leave_interrupts_to_main_thread() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal_number);
  // SIGBUS stays unblocked because a fault is delivered to the thread that caused it.
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

void on_interrupt(void (*handler)()) {
  // Stored before the signals are hooked, so the first one already finds it.
  interrupt_handler = handler;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = handle_signal;
  action.sa_flags = SA_SIGINFO;
  // No second of these signals interrupts the handler on its own thread (it would wait there
  // for the end the first one makes).
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGBUS}) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGBUS}) {
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace morvane::host
