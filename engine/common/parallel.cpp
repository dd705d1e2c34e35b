#include "engine/common/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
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
  const size_t per_round = slots / 2;
  if (threads <= 1 || per_round == 0) {
    for (size_t piece = 0; piece < count; ++piece) {
      make(piece, 0);
      take(piece, 0);
    }
    return;
  }
  const size_t rounds = (count + per_round - 1) / per_round;
  auto in_round = [&](size_t r) { return std::min(per_round, count - r * per_round); };
  BackgroundJob job;
  for (size_t r = 0; r <= rounds; ++r) {
    if (r < rounds) {
      job.start(
          in_round(r), [&, r](size_t i) { make(r * per_round + i, (r % 2) * per_round + i); },
          threads - 1);
    }
    if (r > 0) {
      for (size_t i = 0; i < in_round(r - 1); ++i) {
        take((r - 1) * per_round + i, ((r - 1) % 2) * per_round + i);
      }
    }
    if (r < rounds) job.finish();
  }
}

}  // namespace morvane
