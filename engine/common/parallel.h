// Work spread over the CPUs the Engine may run on. Whatever runs in parallel produces pieces
// that the caller joins in a fixed order (by index), never in the order they finish, so that a
// run on many CPUs writes the same bytes as a run on one.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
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
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(std::min<size_t>(threads, count));
  std::vector<size_t> error_index(errors.size(), count);
  auto run = [&](size_t slot) {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        work(i);
      } catch (...) {
        errors[slot] = std::current_exception();
        error_index[slot] = i;
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(errors.size() - 1);
    for (size_t slot = 1; slot < errors.size(); ++slot) {
      try {
        helpers.emplace_back([&run, slot] {
          host::leave_interrupts_to_main_thread();
          run(slot);
        });
      } catch (const std::system_error&) {
        break;  // the threads started so far and this one do the work
      }
    }
    run(0);
  }  // joined
  size_t first = 0;
  for (size_t slot = 1; slot < errors.size(); ++slot) {
    if (error_index[slot] < error_index[first]) first = slot;
  }
  if (errors[first]) std::rethrow_exception(errors[first]);
}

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
    parallel_for(
        (parts + 2 * width - 1) / (2 * width),
        [&](size_t m) {
          size_t low = bound(2 * m * width), middle = bound((2 * m + 1) * width),
                 high = bound((2 * m + 2) * width);
          std::merge(from + low, from + middle, from + middle, from + high, to + low, less);
        },
        threads);
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + count, items);
}

}  // namespace morvane
