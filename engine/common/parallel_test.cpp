#include "engine/common/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvane {
namespace {

TEST(Parallel, EveryItemRunsOnceAndTheFirstFailureInOrderIsTheOneRethrown) {
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    std::vector<std::atomic<int>> runs(1000);
    parallel_for(runs.size(), [&](size_t i) { ++runs[i]; }, threads);
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads";

    // Items 300 and 700 fail: whichever thread meets its failure first, 300's is the one.
    try {
      parallel_for(
          1000,
          [&](size_t i) {
            if (i == 300 || i == 700) throw std::runtime_error(std::to_string(i));
          },
          threads);
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "300") << threads << " threads";
    }
  }
}

TEST(Parallel, SortGivesWhatOneSortGives) {
  std::mt19937_64 random(3);
  for (size_t count : {0, 1, 1000, 65535, 65536, 100003, 300000}) {
    std::vector<uint64_t> items(count);
    for (uint64_t& item : items) item = random() % (count / 3 + 1);  // many equal items
    std::vector<uint64_t> expected = items;
    std::sort(expected.begin(), expected.end());
    for (unsigned threads : {1u, 2u, 3u, 5u, 8u}) {
      std::vector<uint64_t> sorted = items;
      parallel_sort(sorted.data(), sorted.size(), std::less<uint64_t>(), threads);
      ASSERT_EQ(sorted, expected) << count << " items, " << threads << " threads";
    }
  }
}

TEST(Parallel, ThreadsCanBeSetForTests) {
  set_worker_threads(3);
  EXPECT_EQ(worker_threads(), 3u);
  set_worker_threads(0);
  EXPECT_GE(worker_threads(), 1u);
}

}  // namespace
}  // namespace morvane
