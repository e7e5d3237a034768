/*
 * Tests for RunInRowBands, RowBandCount and SetRowBandThreads: every call must cover each row
 * exactly once with contiguous, non-empty bands whose number matches RowBandCount. An explicit
 * thread count fixes the band count at that count capped by the row count. After
 * SetRowBandThreads(0), the tests expect one band below twice kRowBandMinimumWork, and otherwise
 * the hardware thread count capped at 64. Concurrent and nested calls must also keep the
 * once-per-row rule.
 */
#include "imaging/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(RowBands, EveryRowIsHandledOnceByContiguousBands) {
  for (int32_t threads : {0, 1, 2, 3, 7}) {
    SetRowBandThreads(threads);
    for (int32_t rows : {0, 1, 2, 5, 64, 1001}) {
      const uint64_t work = uint64_t(rows) * kRowBandMinimumWork;  // enough for every thread
      std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
      std::mutex lock;
      std::vector<std::pair<int32_t, int32_t>> bands;
      RunInRowBands(rows, work, [&](int32_t begin, int32_t end) {
        for (int32_t r = begin; r < end; ++r) ++hits[static_cast<size_t>(r)];
        // The hit counters are atomic, so bands on different threads count without the lock; it
        // guards only the shared bands vector.
        std::lock_guard<std::mutex> hold(lock);
        bands.emplace_back(begin, end);
      });
      for (int32_t r = 0; r < rows; ++r)
        EXPECT_EQ(hits[static_cast<size_t>(r)].load(), 1) << threads << " " << rows;
      EXPECT_EQ(static_cast<int32_t>(bands.size()), RowBandCount(rows, work)) << threads << " " << rows;
      // Bands finish in any order, so they are sorted by begin before checking that they chain
      // from 0 to rows, e.g. 0→2→4→5 for 5 rows in 3 bands.
      std::sort(bands.begin(), bands.end());
      int32_t next = 0;
      for (auto [begin, end] : bands) {
        EXPECT_EQ(begin, next);
        EXPECT_LT(begin, end);
        next = end;
      }
      EXPECT_EQ(next, rows);
      if (threads > 0 && rows > 0) {
        // With rows times the minimum work, each thread gets a band unless rows run out: 7 threads
        // on 5 rows give 5 bands.
        EXPECT_EQ(RowBandCount(rows, work), std::min(threads, rows));
      }
    }
  }
  // Restores the automatic thread count so later tests start from it.
  SetRowBandThreads(0);
}

TEST(RowBands, SmallWorkRunsOnTheCallingThread) {
  SetRowBandThreads(0);
  EXPECT_EQ(RowBandCount(0, uint64_t{1} << 40), 0);
  EXPECT_EQ(RowBandCount(1, uint64_t{1} << 40), 1);
  EXPECT_EQ(RowBandCount(5000, 0), 1);
  EXPECT_EQ(RowBandCount(5000, 2 * kRowBandMinimumWork - 1), 1);
  const uint32_t cores = std::max(std::thread::hardware_concurrency(), 1u);
  EXPECT_EQ(RowBandCount(5000, uint64_t{1} << 40), static_cast<int32_t>(std::min(cores, 64u)));
  const auto caller = std::this_thread::get_id();
  int calls = 0;
  // The test expects this work to stay below the two-band threshold, so the callback runs once, on
  // the calling thread, with the whole range.
  RunInRowBands(4000, 4000 * 100, [&](int32_t begin, int32_t end) {
    ++calls;
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 4000);
  });
  EXPECT_EQ(calls, 1);
}

// Calls made at once from several threads, and calls from inside a band, share the kept workers
// or run on their own thread: every call still handles each of its rows exactly once.
TEST(RowBands, ConcurrentAndNestedCallsHandleEveryRowOnce) {
  SetRowBandThreads(3);
  std::atomic<int> bad{0};
  const auto calls = [&](int seed) {
    for (int i = 0; i < 300; ++i) {
      const int32_t rows = 1 + (seed * 7919 + i * 31) % 200;
      std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
      RunInRowBands(rows, uint64_t(rows) * kRowBandMinimumWork, [&](int32_t begin, int32_t end) {
        for (int32_t r = begin; r < end; ++r) ++hits[static_cast<size_t>(r)];
        // Every fifth outer iteration starts a nested RunInRowBands from inside each band, while
        // outer bands may still occupy the kept workers.
        if (i % 5 != 0) return;
        std::vector<std::atomic<int>> inner(50);
        RunInRowBands(50, 50 * kRowBandMinimumWork, [&](int32_t b, int32_t e) {
          for (int32_t r = b; r < e; ++r) ++inner[static_cast<size_t>(r)];
        });
        for (const auto& h : inner) bad += h.load() != 1;
      });
      for (const auto& h : hits) bad += h.load() != 1;
    }
  };
  std::vector<std::thread> others;
  // Three extra threads and the calling thread run the loop at once; distinct seeds give them
  // different row counts.
  for (int t = 1; t <= 3; ++t) others.emplace_back(calls, t);
  calls(0);
  for (std::thread& t : others) t.join();
  EXPECT_EQ(bad.load(), 0);
  SetRowBandThreads(0);
}

}  // namespace
