#include "engine/common/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "engine/common/host.h"
#include "engine/common/numbers.h"

namespace morvane {
namespace {

// More threads than this gain nothing on the Engine's work (memory bandwidth is the limit).
constexpr unsigned kMostThreads = 64;

unsigned threads_from_system() {
  unsigned threads = host::usable_cpu_count();
  if (threads == 0) threads = 1;
  if (const char* cap = std::getenv("MORVANE_THREADS")) {
    std::string_view text(cap);
    std::string_view digits = leading_digits(text);
    if (!digits.empty() && digits.size() == text.size()) {
      uint64_t value = saturated_digits_value(digits);
      if (value >= 1) threads = static_cast<unsigned>(std::min<uint64_t>(value, kMostThreads));
    }
  }
  return std::min(threads, kMostThreads);
}

std::atomic<unsigned> chosen_threads{0};

}  // namespace

unsigned worker_threads() {
  unsigned threads = chosen_threads.load(std::memory_order_relaxed);
  if (threads == 0) {
    threads = threads_from_system();
    chosen_threads.store(threads, std::memory_order_relaxed);
  }
  return threads;
}

void set_worker_threads(unsigned threads) {
  chosen_threads.store(threads, std::memory_order_relaxed);
}

BackgroundJob::~BackgroundJob() {
  failed_.store(true, std::memory_order_relaxed);
  helpers_.clear();  // joined
}

void BackgroundJob::start(size_t count, std::function<void(size_t)> work, unsigned helpers) {
  work_ = std::move(work);
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  const size_t slots = 1 + std::min<size_t>(helpers, count);
  errors_.assign(slots, nullptr);
  error_index_.assign(slots, count);
  started_ = true;
  helpers_.reserve(slots - 1);
  for (size_t slot = 1; slot < slots; ++slot) {
    try {
      helpers_.emplace_back([this, slot] {
        host::leave_interrupts_to_main_thread();
        run(slot);
      });
    } catch (const std::system_error&) {
      break;  // the threads started so far and the finishing one do the work
    }
  }
}

void BackgroundJob::run(size_t slot) {
  for (;;) {
    if (failed_.load(std::memory_order_relaxed)) return;
    size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      work_(i);
    } catch (...) {
      errors_[slot] = std::current_exception();
      error_index_[slot] = i;
      failed_.store(true, std::memory_order_relaxed);
      return;
    }
  }
}

void BackgroundJob::finish() {
  if (!started_) return;
  started_ = false;
  run(0);
  helpers_.clear();  // joined
  size_t first = 0;
  for (size_t slot = 1; slot < errors_.size(); ++slot) {
    if (error_index_[slot] < error_index_[first]) first = slot;
  }
  std::exception_ptr error = errors_[first];
  errors_.clear();
  work_ = nullptr;
  if (error) std::rethrow_exception(error);
}

void pieces_in_order(size_t count, size_t slots, const std::function<void(size_t, size_t)>& make,
                     const std::function<void(size_t, size_t)>& take, unsigned threads) {
  if (threads <= 1 || slots < 2 || count < 2) {
    for (size_t piece = 0; piece < count; ++piece) {
      make(piece, 0);
      take(piece, 0);
    }
    return;
  }
  // Pieces are claimed in order; piece p is made into slot p % slots once piece p - slots has
  // been taken. What a slot holds (kNone, or the piece made there) and its failure are seen
  // under the lock.
  constexpr size_t kNone = SIZE_MAX;
  std::mutex mutex;
  std::condition_variable room;   // a slot came free, or the work ends
  std::condition_variable ready;  // a piece was made
  size_t next = 0;                // the next piece to claim
  size_t taken = 0;               // the pieces taken so far
  bool stop = false;              // claim no more pieces
  std::vector<size_t> made(slots, kNone);
  std::vector<std::exception_ptr> errors(slots);
  // Claims the next piece where its slot is free; kNone where there is none to claim now.
  auto claim = [&]() -> size_t {
    if (stop || next >= count || next >= taken + slots) return kNone;
    return next++;
  };
  // Makes `piece` with the lock released; a failure stops the claiming.
  auto make_piece = [&](std::unique_lock<std::mutex>& lock, size_t piece) {
    lock.unlock();
    std::exception_ptr error;
    try {
      make(piece, piece % slots);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      errors[piece % slots] = error;
      stop = true;
      room.notify_all();
    }
    made[piece % slots] = piece;
    ready.notify_one();
  };
  std::vector<std::jthread> helpers;
  const size_t helper_count = std::min<size_t>(threads - 1, slots - 1);
  helpers.reserve(helper_count);
  auto stop_all = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    room.notify_all();
    helpers.clear();  // joined
  };
  for (size_t h = 0; h < helper_count; ++h) {
    try {
      helpers.emplace_back([&] {
        host::leave_interrupts_to_main_thread();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
          if (stop || next >= count) return;
          size_t piece = claim();
          if (piece == kNone) {
            room.wait(lock);
            continue;
          }
          make_piece(lock, piece);
        }
      });
    } catch (const std::system_error&) {
      break;  // the helpers started so far and the calling thread make the pieces
    }
  }
  for (size_t piece = 0; piece < count; ++piece) {
    const size_t slot = piece % slots;
    std::unique_lock<std::mutex> lock(mutex);
    // Waiting for the piece, the calling thread makes the next one it may claim.
    while (made[slot] != piece) {
      size_t other = claim();
      if (other != kNone) {
        make_piece(lock, other);
      } else {
        ready.wait(lock);
      }
    }
    if (errors[slot]) {
      std::exception_ptr error = errors[slot];
      lock.unlock();
      stop_all();
      std::rethrow_exception(error);
    }
    lock.unlock();
    try {
      take(piece, slot);
    } catch (...) {
      stop_all();
      throw;
    }
    lock.lock();
    made[slot] = kNone;
    taken = piece + 1;
    room.notify_all();
  }
  helpers.clear();  // joined
}

}  // namespace morvane
