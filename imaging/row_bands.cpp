#include "imaging/row_bands.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int32_t> g_forcedThreads{0};

// The machine's thread count, asked once (the call is not free on every system).
int32_t HardwareThreads() {
  static const int32_t threads =
      static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
  return threads;
}

}  // namespace

void SetRowBandThreads(int32_t threads) {
  g_forcedThreads.store(std::max(threads, 0), std::memory_order_relaxed);
}

int32_t RowBandCount(int32_t rows, uint64_t work, uint64_t minimumWork) {
  if (rows <= 0) return 0;
  const int32_t forced = g_forcedThreads.load(std::memory_order_relaxed);
  int64_t bands = forced > 0
                      ? forced
                      : std::min<int64_t>(HardwareThreads(),
                                          static_cast<int64_t>(work / std::max<uint64_t>(minimumWork, 1)));
  return static_cast<int32_t>(std::clamp<int64_t>(bands, 1, rows));
}

void RunInRowBands(int32_t rows, uint64_t work, const std::function<void(int32_t, int32_t)>& fn,
                   uint64_t minimumWork) {
  const int32_t bands = RowBandCount(rows, work, minimumWork);
  if (bands <= 0) return;
  if (bands == 1) {
    fn(0, rows);
    return;
  }
  auto bandStart = [&](int32_t k) { return static_cast<int32_t>(int64_t{rows} * k / bands); };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(bands - 1));
  int32_t k = 1;
  try {
    for (; k < bands; ++k) workers.emplace_back(fn, bandStart(k), bandStart(k + 1));
  } catch (const std::system_error&) {
    // No more threads to be had: the bands not started run here.
  }
  fn(0, bandStart(1));
  for (int32_t rest = k; rest < bands; ++rest) fn(bandStart(rest), bandStart(rest + 1));
  for (std::thread& t : workers) t.join();
}
