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
        std::lock_guard<std::mutex> hold(lock);
        bands.emplace_back(begin, end);
      });
      for (int32_t r = 0; r < rows; ++r)
        EXPECT_EQ(hits[static_cast<size_t>(r)].load(), 1) << threads << " " << rows;
      EXPECT_EQ(static_cast<int32_t>(bands.size()), RowBandCount(rows, work)) << threads << " " << rows;
      std::sort(bands.begin(), bands.end());
      int32_t next = 0;
      for (auto [begin, end] : bands) {
        EXPECT_EQ(begin, next);
        EXPECT_LT(begin, end);
        next = end;
      }
      EXPECT_EQ(next, rows);
      if (threads > 0 && rows > 0) {
        EXPECT_EQ(RowBandCount(rows, work), std::min(threads, rows));
      }
    }
  }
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
  RunInRowBands(4000, 4000 * 100, [&](int32_t begin, int32_t end) {
    ++calls;
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 4000);
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
