// The host services on Windows. Names are UTF-8 inside the Engine and UTF-16 at the system's
// interface. Files are handles of the system, read and written as bytes (binary mode), so the
// CR LF the Engine writes reaches a file once; the C library's standard streams are switched to
// binary mode at start for the same reason. Files are opened with delete sharing: a result file
// that an interrupt removes while the Engine still holds it goes when the process ends.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The C library's descriptors over system handles (after windows.h).
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/common/command_line_split.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"

namespace morvane::host {
namespace {

// The system error of the last host call that failed, kept for last_error_text(): the caller
// builds its message after other calls that may reset the system's own value.
thread_local DWORD saved_error = 0;

void save_error() { saved_error = GetLastError(); }

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), count);
  return out;
}

std::string utf8(const wchar_t* text, size_t size) {
  if (size == 0) return {};
  const int length = static_cast<int>(size);
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), count, nullptr, nullptr);
  return out;
}

std::string utf8(const wchar_t* text) { return utf8(text, std::wcslen(text)); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor of the C library that owns `handle` (closing it closes the handle); -1 when none
// can be made, and the handle is closed.
int descriptor_for(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    saved_error = ERROR_TOO_MANY_OPEN_FILES;
  }
  return fd;
}

// Reads and writes are made in pieces the system's 32-bit counts can hold.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// Standard input, output and error carry bytes: the text the Engine writes on them already
// ends its lines with CR LF.
struct BinaryStandardStreams {
  BinaryStandardStreams() {
    for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  }
} binary_standard_streams;

}  // namespace

std::vector<std::string> command_line_arguments(int /*argc*/, char** /*argv*/) {
  return split_windows_process_command_line(utf8(GetCommandLineW()));
}

int process_id() { return static_cast<int>(GetCurrentProcessId()); }

unsigned usable_cpu_count() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

bool file_exists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_file(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The attributes of the entry itself: a symbolic link or junction is not followed.
bool entry_exists(const std::string& path) { return file_exists(path); }

namespace {
// The identity of what `path` names; with `follow` false a reparse point is the point itself.
FileId id_of(const std::string& path, bool follow) {
  if (path.empty()) return {};
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return {};
  return FileId{info.dwVolumeSerialNumber,
                (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}
}  // namespace

FileId file_id(const std::string& path) { return id_of(path, true); }

FileId entry_id(const std::string& path) { return id_of(path, false); }

// Devices of Windows (NUL, CON, COM1, ...) are the null device, the console or ports that the
// user names on purpose; none of them is refused.
bool is_device(const std::string& /*path*/) { return false; }

bool standard_input_is_device() { return false; }

bool process_is_running(int pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

std::string host_name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "localhost";
  return utf8(name, size);
}

CreateResult create_file_whole(const std::string& path, std::string_view content) {
  HANDLE handle =
      CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::kExists
                                                                       : CreateResult::kFailed;
  }
  DWORD written = 0;
  const bool ok = WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written,
                            nullptr) != 0 &&
                  written == content.size();
  CloseHandle(handle);
  if (!ok) {
    DeleteFileW(wide(path).c_str());
    return CreateResult::kFailed;
  }
  return CreateResult::kCreated;
}

bool read_small_file(const std::string& path, size_t limit, std::string* content, FileId* id) {
  HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    *id = FileId{info.dwVolumeSerialNumber,
                 (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
  }
  content->assign(limit, '\0');
  DWORD n = 0;
  const bool ok = ReadFile(handle, content->data(), static_cast<DWORD>(limit), &n, nullptr) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  content->resize(n);
  return true;
}

int64_t file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return -1;
  }
  return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool delete_file(const std::string& path) {
  if (DeleteFileW(wide(path).c_str())) return true;
  save_error();
  return !file_exists(path);
}

// Runs on the console's event thread during an interrupt: the name is converted on the stack,
// nothing is allocated.
void delete_file_quietly(const char* path) {
  wchar_t name[2048];
  const int count = MultiByteToWideChar(CP_UTF8, 0, path, -1, name, std::size(name));
  if (count > 0) DeleteFileW(name);
}

bool rename_file(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  save_error();
  return false;
}

// The system's own file search: its wildcard rules are the ones a Windows user expects.
std::vector<std::string> find_files(const std::string& wildcard) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(wildcard).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
      continue;
    }
    names.push_back(utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string current_directory_with_separator() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return ".\\";
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return ".\\";
  std::string text = utf8(folder.data(), length);
  if (text.back() != '\\' && text.back() != '/') text += '\\';
  return text;
}

char path_separator() { return '\\'; }

std::string_view path_separators() { return "\\/"; }

bool file_names_ignore_case() { return true; }

std::string last_error_text() {
  const DWORD code = saved_error != 0 ? saved_error : GetLastError();
  saved_error = 0;
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) {
    length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  if (length == 0) return "system error " + std::to_string(code);
  std::string message = utf8(text, length);
  LocalFree(text);
  // One line without the closing full stop, as the message is embedded in the Engine's own.
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

namespace {
// An existing file opened for reading, shared with writers and deletion; INVALID_HANDLE_VALUE,
// with the error saved, when it cannot be opened.
HANDLE open_for_reading(const std::string& path) {
  HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) save_error();
  return handle;
}
}  // namespace

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path) {
  close();
  path_ = path;
  position_ = 0;
  HANDLE handle = open_for_reading(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  fd_ = descriptor_for(handle, _O_RDONLY);
  return fd_ >= 0;
}

void InputFile::close() {
  if (mapped_ != nullptr) UnmapViewOfFile(mapped_);
  mapped_ = nullptr;
  mapped_size_ = 0;
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

// A file cannot be cut shorter while a view of it exists, so a mapped input stays whole.
const char* InputFile::map_whole(uint64_t* size) {
  if (mapped_ == nullptr) {
    if (fd_ < 0) return nullptr;
    HANDLE handle = handle_of(fd_);
    LARGE_INTEGER length;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length) ||
        length.QuadPart <= 0) {
      return nullptr;
    }
    HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view keeps the mapping
    if (view == nullptr) return nullptr;
    mapped_ = view;
    mapped_size_ = static_cast<uint64_t>(length.QuadPart);
  }
  *size = mapped_size_;
  return static_cast<const char*>(mapped_);
}

// Reads at the Engine's own position (an overlapped offset), so a seek costs no system call.
size_t InputFile::read(char* buffer, size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position_);
  at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
  if (!ReadFile(handle_of(fd_), buffer, wanted, &count, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    saved_error = error;
    throw HostFailure("cannot read " + path_ + ": " + last_error_text());
  }
  position_ += count;
  return count;
}

void InputFile::seek(uint64_t offset) { position_ = offset; }

uint64_t InputFile::tell() const { return position_; }

FileVersion InputFile::version() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (fd_ < 0 || !GetFileInformationByHandle(handle_of(fd_), &info)) return {};
  const FileId id{info.dwVolumeSerialNumber,
                  (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
  const int64_t size =
      static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  const int64_t modified = static_cast<int64_t>(
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
  return FileVersion{id, size, modified};
}

uint64_t InputFile::size() const {
  LARGE_INTEGER length;
  if (fd_ < 0 || !GetFileSizeEx(handle_of(fd_), &length) || length.QuadPart < 0) return 0;
  return static_cast<uint64_t>(length.QuadPart);
}

namespace {
// Disk files can be read again; pipes and the console only once.
InputStream::Kind kind_of(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return InputStream::Kind::kFile;
    case FILE_TYPE_PIPE:
    case FILE_TYPE_CHAR:
      return InputStream::Kind::kOnce;
    default:
      return InputStream::Kind::kOther;
  }
}
}  // namespace

InputStream::~InputStream() { close(); }

bool InputStream::open(const std::string& path) {
  close();
  HANDLE handle = open_for_reading(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  kind_ = kind_of(handle);
  DWORD mode = 0;
  interactive_ = GetConsoleMode(handle, &mode) != 0;
  fd_ = descriptor_for(handle, _O_RDONLY);
  if (fd_ < 0) return false;
  owned_ = true;
  name_ = path;
  return true;
}

void InputStream::open_standard_input() {
  close();
  fd_ = 0;
  owned_ = false;
  name_ = "standard input";
  kind_ = kind_of(handle_of(fd_));
  DWORD mode = 0;
  interactive_ = GetConsoleMode(handle_of(fd_), &mode) != 0;
}

size_t InputStream::read(char* buffer, size_t size) {
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
  if (!ReadFile(handle_of(fd_), buffer, wanted, &count, nullptr)) {
    const DWORD error = GetLastError();
    // The writer of a pipe has closed it: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    saved_error = error;
    throw HostFailure("cannot read " + name_ + ": " + last_error_text());
  }
  return count;
}

void InputStream::close() {
  if (owned_ && fd_ >= 0) _close(fd_);
  fd_ = -1;
  owned_ = false;
}

OutputHandle::~OutputHandle() {
  if (owned_ && fd_ >= 0) _close(fd_);
}

void OutputHandle::open(const std::string& path, bool append) {
  path_ = path;
  // Append access alone makes every write land at the end of the file.
  const DWORD access = append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
  // Created by this open (CREATE_NEW: nothing was there), or this run's own file again; a
  // reparse point (a link) in its place is opened as itself, never followed.
  HANDLE handle = CreateFileW(wide(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              append ? OPEN_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    save_error();
    throw HostFailure("cannot open " + path + " for writing: " + last_error_text());
  }
  fd_ = descriptor_for(handle, append ? _O_WRONLY | _O_APPEND : _O_WRONLY);
  if (fd_ < 0) throw HostFailure("cannot open " + path + " for writing: " + last_error_text());
  owned_ = true;
}

void OutputHandle::attach_standard_output() {
  fd_ = 1;
  owned_ = false;
  path_ = "standard output";
}

void OutputHandle::write_all(const char* data, size_t size) {
  HANDLE handle = handle_of(fd_);
  while (size > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size, kLargestTransfer));
    if (!WriteFile(handle, data, piece, &written, nullptr)) {
      save_error();
      throw HostFailure("cannot write " + path_ + ": " + last_error_text());
    }
    data += written;
    size -= written;
  }
}

void OutputHandle::close() {
  if (owned_ && fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    // The descriptor closes its handle; the system's error of a failing close is kept.
    if (_close(fd) != 0) {
      save_error();
      throw HostFailure("cannot close " + path_ + ": " + last_error_text());
    }
  }
  fd_ = -1;
}

// Memory for growing arrays: the system hands out zeroed pages. Large pages need a privilege
// that ordinary accounts lack, so the ordinary page size serves; a growth copies.
void* allocate_block(size_t bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* resize_block(void* block, size_t old_bytes, size_t new_bytes) {
  void* moved = allocate_block(new_bytes);
  std::memcpy(moved, block, std::min(old_bytes, new_bytes));
  free_block(block, old_bytes);
  return moved;
}

void free_block(void* block, size_t /*bytes*/) { VirtualFree(block, 0, MEM_RELEASE); }

namespace {
void (*interrupt_handler)() = nullptr;

// Ctrl+C, Ctrl+Break and closing the console window arrive on a thread of the console's own.
// The clean-up runs once; the process then ends as an interrupted console program does, with
// the status that tells a calling batch file so.
BOOL WINAPI handle_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  static LONG running = 0;
  if (InterlockedExchange(&running, 1) == 0) {
    if (interrupt_handler != nullptr) interrupt_handler();
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  }
  // A second event waits for the first to end the process.
  Sleep(INFINITE);
  return TRUE;
}
}  // namespace

void leave_interrupts_to_main_thread() {}

void on_interrupt(void (*handler)()) {
  interrupt_handler = handler;
  SetConsoleCtrlHandler(handle_console_event, TRUE);
}

}  // namespace morvane::host
