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

}  // namespace morvane
