// TPicturePrefetcher: decodes the pictures the viewer is likely to show next on one worker thread,
// into the picture cache as held entries, so that stepping to them takes the decoded picture
// instead of waiting for a decoder.
//
//   TPicturePrefetcher ahead;                      // the worker starts idle
//   if (!ahead.Obtain(path, pic, &depth)) LoadPicture(path, pic);
//   ahead.Want({{next, type, true}, {previous, type, true}});
//
// Want() replaces the wish list: a decode of a file no longer wanted is cancelled and its result
// dropped; held pictures no longer wanted go back to the cache's ordinary rules. Obtain() takes a
// held picture without copying, waiting when the worker is decoding that very file right now.
// Only types that decode without process-wide state are decoded ahead (CanDecodeOffThread).
// The destructor cancels, joins the worker and releases what it still holds. All members are
// called from one thread (the UI thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/picture_cache.h"
#include "imaging/pixel_buffer.h"

struct TPrefetchJob {
  std::string FileName;
  int Type = 0;  // PictureTypeIndex, taken on the UI thread
  bool BestQuality = true;
};

class TPicturePrefetcher {
 public:
  // Decodes one file fully; false when it could not (or was cancelled).
  using TDecode = std::function<bool(const TPrefetchJob& job, const std::atomic<bool>* cancel,
                                     TPixelBuffer& out, int* depth)>;
  explicit TPicturePrefetcher(TPictureCache& cache = PictureCache(), TDecode decode = {});
  ~TPicturePrefetcher();
  TPicturePrefetcher(const TPicturePrefetcher&) = delete;
  TPicturePrefetcher& operator=(const TPicturePrefetcher&) = delete;

  void Want(std::vector<TPrefetchJob> jobs);
  bool Obtain(const std::string& fileName, TPixelBuffer& out, int* depth = nullptr);
  // Blocks until the worker has nothing left to do (tests, benchmarks).
  void WaitIdle();

 private:
  void Run();
  bool Wanted(const std::string& fileName) const;  // mutex_ held

  TPictureCache& cache_;
  TDecode decode_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the worker waits for work or the end
  std::condition_variable done_;  // the UI thread waits for a decode to finish
  std::vector<TPrefetchJob> wanted_;
  std::vector<std::string> held_;  // files this prefetcher put into the cache as held
  std::string decoding_;           // the file being decoded now, empty when none
  std::atomic<bool> cancel_{false};
  bool stop_ = false;
  std::thread worker_;
};
