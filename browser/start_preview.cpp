#include "browser/start_preview.h"

#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"

TStartPreview::~TStartPreview() {
  cancel_ = true;
  Join();
  ReleaseHeld();
}

void TStartPreview::Join() {
  if (!worker_.joinable()) return;
  worker_.join();
  held_ = Chosen();  // what it may have left held in the cache
}

void TStartPreview::ReleaseHeld() {
  if (!held_.empty()) PictureCache().Release(held_);
  held_.clear();
}

void TStartPreview::Start(TStartPreviewJob job) {
  cancel_ = true;
  Join();
  ReleaseHeld();
  {
    std::lock_guard lock(mutex_);
    chosen_.clear();
  }
  cancel_ = false;
  running_ = true;
  worker_ = std::thread([this, job = std::move(job)]() mutable { Run(std::move(job)); });
}

void TStartPreview::Settle(const std::string& fileName) {
  if (worker_.joinable()) {
    const std::string chosen = Chosen();
    if (running_ && chosen != fileName)
      cancel_ = true;  // it ends on its own; a later Settle, Start or the destructor joins it
    else
      Join();
  }
  // A held picture waits for the first view after the worker ends, if it is of its file.
  if (held_ != fileName) ReleaseHeld();
}

void TStartPreview::Wait() { Join(); }

std::string TStartPreview::Chosen() const {
  std::lock_guard lock(mutex_);
  return chosen_;
}

void TStartPreview::Run(TStartPreviewJob job) {
  struct TDone {
    std::atomic<bool>& running;
    ~TDone() { running = false; }
  } done{running_};
  FileList& list = job.Listing;
  ListFolderAsShown(list, job.Folder);
  if (cancel_ || list.Folder.empty()) return;
  std::string path;
  for (int i = 0; i < static_cast<int>(list.Entries.size()); ++i) {
    if (EntryIsFolder(list, i) || !IsPictureFile(list.Entries[static_cast<size_t>(i)].Sr.Name)) continue;
    path = EntryPath(list, i);
    break;
  }
  if (path.empty() || !CanDecodeOffThread(PictureTypeIndex(path))) return;
  {
    std::lock_guard lock(mutex_);
    chosen_ = path;
  }
  TJpegDecodeOptions options;
  options.BestQuality = job.BestQuality;
  options.NeededSize = job.Needed;
  options.Cancel = &cancel_;
  // Started while the window thread has its last bit of the start to do before it only waits for
  // the one-shot: the machine's count of busy threads includes that thread at this moment, which
  // would keep this decode to one core for the whole wait.
  options.OnlyWithSpareCore = false;
  TJpegDecodeInfo info;
  TPixelBuffer picture;
  // Held, the picture goes into the cache without a copy, and the view that settles on it takes
  // it out without one (FetchForView).
  if (LoadJpegScaled(path, picture, options, &info) && !cancel_)
    PictureCache().InsertHeld(path, picture, info.Depth, info.Scale, info.TrueWidth, info.TrueHeight);
  FreePixelBuffer(picture);
}
