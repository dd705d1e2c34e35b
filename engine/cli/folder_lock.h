// One run per folder. A run that is about to remove or write files in its working folder takes
// the lock "morvane.lock" there: a file created only where none is, holding the host name and
// the process id, removed when the run ends, fails or is interrupted. A lock of this host whose
// process no longer runs is stale and taken over; a lock of another host (a shared network
// folder) never is. A folder that cannot hold the lock (read-only) is used without it, as the
// run would fail there anyway at its first removal or write.
#pragma once

#include <string>

namespace morvane {

class FolderLock {
 public:
  enum class Outcome { kHeld, kOtherRun, kUnavailable };

  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock unless this run holds it already. kOtherRun: a live run holds it, and
  // owner() says which ("process N on host H").
  Outcome take();
  bool held() const { return held_; }
  const std::string& owner() const { return owner_; }
  // Removes the lock when this run holds it.
  void release();

  // The lock's file name, and the removal an interrupt makes (no allocation: safe inside a
  // signal handler).
  static constexpr const char* kFileName = "morvane.lock";
  static void release_quietly();

 private:
  bool held_ = false;
  std::string owner_;
};

}  // namespace morvane
