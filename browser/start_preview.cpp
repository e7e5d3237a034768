#include "browser/start_preview.h"

#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"

TStartPreview::~TStartPreview() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void TStartPreview::Start(TStartPreviewJob job) {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    chosen_.clear();
  }
  cancel_ = false;
  running_ = true;
  worker_ = std::thread([this, job = std::move(job)]() mutable { Run(std::move(job)); });
}

void TStartPreview::Settle(const std::string& fileName) {
  if (!worker_.joinable()) return;
  if (running_ && Chosen() == fileName) {
    worker_.join();
    return;
  }
  cancel_ = true;
  if (!running_) worker_.join();
}

void TStartPreview::Wait() {
  if (worker_.joinable()) worker_.join();
}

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
  if (LoadJpegScaled(path, picture, options, &info) && !cancel_)
    PictureCache().InsertScaled(path, picture, info.Depth, info.Scale, info.TrueWidth, info.TrueHeight);
  FreePixelBuffer(picture);
}
