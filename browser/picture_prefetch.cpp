#include "browser/picture_prefetch.h"

#include <algorithm>

#include "imaging/picture_io.h"

TPicturePrefetcher::TPicturePrefetcher(TPictureCache& cache, TDecode decode)
    : cache_(cache), decode_(std::move(decode)) {
  if (!decode_) {
    decode_ = [](const TPrefetchJob& job, const std::atomic<bool>* cancel, TPixelBuffer& out, int* depth) {
      return DecodePictureFile(job.FileName, job.Type, job.BestQuality, cancel, out, depth);
    };
  }
  worker_ = std::thread([this] { Run(); });
}

TPicturePrefetcher::~TPicturePrefetcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wanted_.clear();
    cancel_ = true;
  }
  wake_.notify_all();
  worker_.join();
  // Pictures decoded ahead and never taken are not kept beyond the cache's ordinary bounds.
  for (const std::string& name : held_) cache_.Release(name);
}

bool TPicturePrefetcher::Wanted(const std::string& fileName) const {
  return std::any_of(wanted_.begin(), wanted_.end(),
                     [&](const TPrefetchJob& j) { return j.FileName == fileName; });
}

void TPicturePrefetcher::Want(std::vector<TPrefetchJob> jobs) {
  std::vector<std::string> release;
  {
    std::lock_guard lock(mutex_);
    wanted_.clear();
    for (auto& j : jobs)
      if (!j.FileName.empty() && CanDecodeOffThread(j.Type) && !Wanted(j.FileName))
        wanted_.push_back(std::move(j));
    if (!decoding_.empty() && !Wanted(decoding_)) cancel_ = true;
    for (auto it = held_.begin(); it != held_.end();) {
      if (Wanted(*it)) {
        ++it;
      } else {
        release.push_back(*it);
        it = held_.erase(it);
      }
    }
  }
  for (const std::string& name : release) cache_.Release(name);
  wake_.notify_all();
}

bool TPicturePrefetcher::Obtain(const std::string& fileName, TPixelBuffer& out, int* depth) {
  out = TPixelBuffer{};
  {
    std::unique_lock lock(mutex_);
    // The worker is on this very file: waiting for it beats starting again.
    done_.wait(lock, [&] { return decoding_ != fileName; });
    held_.erase(std::remove(held_.begin(), held_.end(), fileName), held_.end());
    wanted_.erase(std::remove_if(wanted_.begin(), wanted_.end(),
                                 [&](const TPrefetchJob& j) { return j.FileName == fileName; }),
                  wanted_.end());
  }
  return cache_.Take(fileName, out, depth);
}

void TPicturePrefetcher::WaitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] {
    if (!decoding_.empty()) return false;
    for (const auto& j : wanted_)
      if (std::find(held_.begin(), held_.end(), j.FileName) == held_.end()) return false;
    return true;
  });
}

void TPicturePrefetcher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The first wanted file that is neither held nor already decoded by someone else.
    const TPrefetchJob* next = nullptr;
    wake_.wait(lock, [&] {
      if (stop_) return true;
      for (const auto& j : wanted_) {
        if (std::find(held_.begin(), held_.end(), j.FileName) != held_.end()) continue;
        next = &j;
        return true;
      }
      return false;
    });
    if (stop_) break;
    const TPrefetchJob job = *next;
    decoding_ = job.FileName;
    cancel_ = false;
    lock.unlock();

    TPixelBuffer picture;
    int depth = 0;
    bool ok = false;
    try {
      ok = decode_(job, &cancel_, picture, &depth);
    } catch (...) {
      ok = false;
    }

    lock.lock();
    if (ok && !stop_ && !cancel_ && Wanted(job.FileName)) {
      // InsertHeld takes the pixels over (or frees them when the file has gone meanwhile).
      if (cache_.InsertHeld(job.FileName, picture, depth)) {
        held_.push_back(job.FileName);
      }
    } else {
      // Nobody wants this result any more, or there is none: drop it.
      FreePixelBuffer(picture);
      // A file that cannot be decoded is not tried again until it is wanted anew.
      if (!ok && !cancel_)
        wanted_.erase(std::remove_if(wanted_.begin(), wanted_.end(),
                                     [&](const TPrefetchJob& j) { return j.FileName == job.FileName; }),
                      wanted_.end());
    }
    decoding_.clear();
    cancel_ = false;
    done_.notify_all();
  }
  decoding_.clear();
  done_.notify_all();
}
