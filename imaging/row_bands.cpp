#include "imaging/row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

// One call's bands: claimed one at a time by the calling thread and the workers that joined.
struct TBandJob {
  const std::function<void(int32_t, int32_t)>* Fn = nullptr;
  int32_t Rows = 0, Bands = 0;
  std::atomic<int32_t> Next{0};
  int32_t Joined = 0;  // workers inside the job (under the pool's lock)

  int32_t Start(int32_t k) const { return static_cast<int32_t>(int64_t{Rows} * k / Bands); }
  void ClaimAndRun() {
    for (int32_t k = Next.fetch_add(1); k < Bands; k = Next.fetch_add(1)) (*Fn)(Start(k), Start(k + 1));
  }
};

// Worker threads kept from one call to the next: starting a thread for every call cost tens of
// microseconds at best and, on a busy machine, the wait until the new thread got a processor, which
// the caller spent idle in join. A job is offered to the sleeping workers and the caller claims
// bands too; once it has claimed the last one it closes the job and waits only for the workers
// that joined, so a worker that wakes late finds nothing and costs nothing.
//
// One job at a time: a call while another runs (from another thread, or from inside a band) runs
// all its bands on its own thread. The pool is never destroyed; its workers sleep until the
// process ends.
class TBandPool {
 public:
  void Run(int32_t rows, int32_t bands, const std::function<void(int32_t, int32_t)>& fn) {
    TBandJob job;
    job.Fn = &fn;
    job.Rows = rows;
    job.Bands = bands;
    std::unique_lock<std::mutex> hold(lock_);
    if (job_ != nullptr) {
      hold.unlock();
      job.ClaimAndRun();
      return;
    }
    Grow(bands - 1);
    job_ = &job;
    ++offer_;
    hold.unlock();
    wake_.notify_all();
    // The job lives on this stack: it is closed and its workers waited for however the bands end.
    struct TClose {
      TBandPool& Pool;
      TBandJob& Job;
      ~TClose() {
        std::unique_lock<std::mutex> again(Pool.lock_);
        Pool.job_ = nullptr;
        Pool.left_.wait(again, [this] { return Job.Joined == 0; });
      }
    } close{*this, job};
    job.ClaimAndRun();
  }

 private:
  void Grow(int32_t wanted) {
    wanted = std::min(wanted, 63);
    try {
      while (static_cast<int32_t>(workers_) < wanted) {
        std::thread([this] { Work(); }).detach();
        ++workers_;
      }
    } catch (const std::system_error&) {
      // No more threads to be had: the caller claims the bands the missing ones would have.
    }
  }

  void Work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return job_ != nullptr && offer_ != seen; });
      seen = offer_;
      TBandJob* job = job_;
      ++job->Joined;
      hold.unlock();
      job->ClaimAndRun();
      hold.lock();
      if (--job->Joined == 0) left_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, left_;
  TBandJob* job_ = nullptr;
  uint64_t offer_ = 0;
  size_t workers_ = 0;
};

TBandPool& Pool() {
  static TBandPool* pool = new TBandPool;  // never destroyed: its workers may still sleep at exit
  return *pool;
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
  Pool().Run(rows, bands, fn);
}
