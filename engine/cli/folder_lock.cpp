#include "engine/cli/folder_lock.h"

#include <climits>
#include <cstdint>
#include <string_view>

#include "engine/common/host.h"
#include "engine/common/numbers.h"

namespace morvane {
namespace {

// Read by the interrupt handler: set only while this process holds the lock.
volatile bool lock_held_here = false;

struct LockText {
  std::string host;
  int pid = 0;
};

// "<host>\n<pid>\n"; false for any other text.
bool parse_lock(std::string_view text, LockText* lock) {
  const size_t line = text.find('\n');
  if (line == std::string_view::npos || line == 0) return false;
  lock->host = std::string(text.substr(0, line));
  std::string_view rest = text.substr(line + 1);
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  const std::string_view digits = leading_digits(rest);
  const uint64_t pid = saturated_digits_value(digits);
  if (digits.empty() || digits.size() != rest.size() || pid > INT_MAX) return false;
  lock->pid = static_cast<int>(pid);
  return true;
}

}  // namespace

FolderLock::Outcome FolderLock::take() {
  if (held_) return Outcome::kHeld;
  const std::string host = host::host_name();
  const int pid = host::process_id();
  const std::string text = host + "\n" + std::to_string(pid) + "\n";
  // A few rounds: a lock that goes or is taken over meanwhile is looked at again.
  for (int round = 0; round < 8; ++round) {
    switch (host::create_file_whole(kFileName, text)) {
      case host::CreateResult::kCreated:
        held_ = true;
        lock_held_here = true;
        return Outcome::kHeld;
      case host::CreateResult::kFailed:
        return Outcome::kUnavailable;
      case host::CreateResult::kExists:
        break;
    }
    std::string found;
    host::FileId found_id;
    if (!host::read_small_file(kFileName, 4096, &found, &found_id)) {
      if (!host::entry_exists(kFileName)) continue;  // gone meanwhile
      owner_ = "unknown process";
      return Outcome::kOtherRun;
    }
    LockText lock;
    if (!parse_lock(found, &lock)) {
      owner_ = "unknown process";
      return Outcome::kOtherRun;
    }
    owner_ = "process " + std::to_string(lock.pid) + " on host " + lock.host;
    const bool stale =
        lock.host == host && (lock.pid == pid || !host::process_is_running(lock.pid));
    if (!stale) return Outcome::kOtherRun;
    // Taken over: moved aside first, and removed only when what was moved is the stale lock
    // looked at (another run may have taken it over and written its own meanwhile).
    const std::string aside = std::string(kFileName) + ".stale." + std::to_string(pid);
    if (!host::rename_file(kFileName, aside)) continue;
    if (host::entry_id(aside) == found_id) {
      host::delete_file(aside);
    } else if (!host::rename_file(aside, kFileName)) {
      host::delete_file(aside);
    }
  }
  return Outcome::kOtherRun;
}

void FolderLock::release() {
  if (!held_) return;
  held_ = false;
  lock_held_here = false;
  host::delete_file(kFileName);
}

void FolderLock::release_quietly() {
  if (lock_held_here) host::delete_file_quietly(kFileName);
}

}  // namespace morvane
