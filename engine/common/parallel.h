// Work spread over the CPUs the Engine may run on. Whatever runs in parallel produces pieces
// that the caller joins in a fixed order (by index), never in the order they finish, so that a
// run on many CPUs writes the same bytes as a run on one.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/common/host.h"

namespace morvane {

// The threads the Engine uses: as many as the CPUs this process may run on (its affinity), or
// the number MORVANE_THREADS gives (a whole number from 1 on, for tests and benchmarks; anything
// else is ignored). Read once.
unsigned worker_threads();
// For tests: from now on worker_threads() answers `threads` (0: as read from the system again).
void set_worker_threads(unsigned threads);

// Items of work handed to other threads while the calling thread goes on: start() has
// work(i) called for every i in [0, count), taken in index order by up to `helpers` new threads;
// finish() has the calling thread take the items not begun yet, waits for the others and, when
// calls failed, rethrows the failure of the lowest index (items not begun by then are left
// undone). Where no thread can be started, finish() does every item. A job is finished before it
// is started again; one dropped unfinished stops after the items in progress.
class BackgroundJob {
 public:
  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  ~BackgroundJob();

  void start(size_t count, std::function<void(size_t)> work, unsigned helpers);
  void finish();
  bool started() const { return started_; }

 private:
  void run(size_t slot);

  std::function<void(size_t)> work_;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::vector<std::exception_ptr> errors_;
  std::vector<size_t> error_index_;
  std::vector<std::jthread> helpers_;
  bool started_ = false;
};

// Calls work(i) for every i in [0, count), on up to `threads` threads (the calling one among
// them); returns when all are done. The items are taken in index order, each by the next free
// thread. When calls fail, the failure of the lowest index is rethrown once all threads have
// stopped; items not begun by then are left undone. Where no thread can be started, the calling
// thread does the rest alone.
template <typename Work>
void parallel_for(size_t count, Work&& work, unsigned threads = worker_threads()) {
  if (count == 0) return;
  if (threads <= 1 || count == 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  BackgroundJob job;
  job.start(count, std::ref(work), static_cast<unsigned>(std::min<size_t>(threads, count) - 1));
  job.finish();
}

// Makes pieces 0 to count - 1 with make(piece, slot) on up to `threads` threads and hands each
// to take(piece, slot) on the calling thread, in piece order; a piece's slot (below `slots`)
// holds what make() made until take() has it. Other threads make the pieces in order, piece p
// once piece p - slots has been taken, while the calling thread takes them; waiting for the
// next piece, the calling thread makes one itself. With fewer than two slots, or one thread,
// each piece is made and taken in turn. A failure of make() or take() ends the work and is
// rethrown: the first one that taking the pieces in order meets.
void pieces_in_order(size_t count, size_t slots, const std::function<void(size_t, size_t)>& make,
                     const std::function<void(size_t, size_t)>& take, unsigned threads);

// Sorts items[0, count) by `less` on up to `threads` threads: parts sorted side by side, then
// merged in rounds. Where items that are equal under `less` are alike in every byte (a total
// order), the result is the one std::sort gives.
template <typename T, typename Less>
void parallel_sort(T* items, size_t count, Less less, unsigned threads = worker_threads()) {
  constexpr size_t kSideBySideFrom = size_t{1} << 16;
  if (threads <= 1 || count < kSideBySideFrom) {
    std::sort(items, items + count, less);
    return;
  }
  const size_t parts = threads;
  auto bound = [&](size_t part) { return count * std::min(part, parts) / parts; };
  parallel_for(
      parts, [&](size_t p) { std::sort(items + bound(p), items + bound(p + 1), less); }, threads);
  std::unique_ptr<T[]> room(new T[count]);
  T* from = items;
  T* to = room.get();
  for (size_t width = 1; width < parts; width *= 2) {
    parallel_for((parts + 2 * width - 1) / (2 * width),
                 [&](size_t m) {
                   size_t low = bound(2 * m * width), middle = bound((2 * m + 1) * width),
                          high = bound((2 * m + 2) * width);
                   std::merge(from + low, from + middle, from + middle, from + high, to + low,
                              less);
                 },
                 threads);
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + count, items);
}

}  // namespace morvane
