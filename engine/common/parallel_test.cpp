/*
 * Checks the parallel helpers by results that must not depend on thread timing: how often each
 * item ran, the order of the pieces, which failure comes out, and equality with std::sort. Apart
 * from the last test, each loops over thread or helper counts, including the case where the
 * calling thread does everything. Work on other threads records into atomics, while plain vectors
 * of results are filled on the calling thread. The last test changes the process-wide thread count
 * and resets it.
 */
#include "engine/common/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
namespace {

TEST(Parallel, EveryItemRunsOnceAndTheFirstFailureInOrderIsTheOneRethrown) {
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    std::vector<std::atomic<int>> runs(1000);
    parallel_for(
        runs.size(), [&](size_t i) { ++runs[i]; }, threads);
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads";

    // Items 300 and 700 fail: whichever thread meets its failure first, 300's is the one.
    try {
      // Indexes are claimed in order and a claimed item always runs, so 300 has been claimed
      // before 700 can be, and its failure is recorded even if 700 fails sooner.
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

TEST(Parallel, BackgroundJobRunsBesideTheCallerWhoFinishesWhatIsLeft) {
  for (unsigned helpers : {0u, 1u, 3u}) {
    std::vector<std::atomic<int>> runs(500);
    std::atomic<bool> caller_went_on{false};
    BackgroundJob job;
    // The items wait for the caller to go on: helpers never keep the caller waiting.
    job.start(
        runs.size(),
        [&](size_t i) {
          while (!caller_went_on.load()) std::this_thread::yield();
          ++runs[i];
        },
        helpers);
    EXPECT_TRUE(job.started());
    // Must come before finish(), which runs items on this thread too: they would spin forever on a
    // flag nobody else sets. With 0 helpers, all 500 items run there.
    caller_went_on = true;
    job.finish();
    EXPECT_FALSE(job.started());
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << helpers << " helpers";

    // Started again, failing at items 10 and 20: 10's failure comes out of finish().
    job.start(
        100,
        [](size_t i) {
          if (i == 10 || i == 20) throw std::runtime_error(std::to_string(i));
        },
        helpers);
    try {
      job.finish();
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "10") << helpers << " helpers";
    }
  }
  // Dropped unfinished: the items in progress end, the others are not begun.
  std::atomic<int> begun{0};
  {
    // The job's destructor at the end of this block stops the claiming and joins the helpers, so
    // the counter, declared outside, is final when read. Two helpers sleeping 1 ms an item would
    // need about half a second for all 1000.
    BackgroundJob job;
    job.start(
        1000,
        [&](size_t) {
          ++begun;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        2);
  }
  EXPECT_LT(begun.load(), 1000);
}

TEST(Parallel, PiecesAreTakenInOrderEachFromItsSlotUntouched) {
  for (unsigned threads : {1u, 2u, 4u}) {
    for (size_t slots : {1u, 2u, 5u, 8u}) {
      std::vector<std::atomic<size_t>> held(slots);
      std::vector<size_t> taken;
      // With 5 slots, piece 7 is made in slot 2, which piece 12 may reuse only after 7 is taken;
      // an early reuse would show as a wrong number in take.
      pieces_in_order(
          100, slots, [&](size_t piece, size_t slot) { held[slot] = piece; },
          [&](size_t piece, size_t slot) {
            EXPECT_EQ(held[slot].load(), piece);
            taken.push_back(piece);
          },
          threads);
      ASSERT_EQ(taken.size(), 100u) << threads << " threads, " << slots << " slots";
      for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], i);

      // A piece that cannot be made ends the work: the pieces before it are taken, it is not.
      taken.clear();
      try {
        pieces_in_order(
            100, slots,
            [&](size_t piece, size_t) {
              if (piece == 37) throw std::runtime_error("37");
            },
            [&](size_t piece, size_t) { taken.push_back(piece); }, threads);
        FAIL() << "no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "37");
      }
      EXPECT_LE(taken.size(), 37u);
      for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], i);
    }
  }
}

TEST(Parallel, SortGivesWhatOneSortGives) {
  std::mt19937_64 random(3);
  // 65535 and 65536 lie on either side of the size from which parts are sorted separately and
  // merged.
  for (size_t count : {0, 1, 1000, 65535, 65536, 100003, 300000}) {
    std::vector<uint64_t> items(count);
    // The + 1 keeps the divisor above zero for a count of 1. Equal integers are indistinguishable,
    // so their order cannot make the comparison fail.
    for (uint64_t& item : items) item = random() % (count / 3 + 1);  // many equal items
    std::vector<uint64_t> expected = items;
    std::sort(expected.begin(), expected.end());
    // 3 and 5 parts leave one without a partner in some merge rounds. 2, 5 and 8 parts take an odd
    // number of rounds, so the result must be copied back from the spare array; 3 parts take two
    // rounds and end in place.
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
  // Also keeps the 3 from reaching later callers in this process. The number read next depends on
  // the machine, so only its lower bound is checked.
  set_worker_threads(0);
  EXPECT_GE(worker_threads(), 1u);
}

}  // namespace
}  // namespace morvane
