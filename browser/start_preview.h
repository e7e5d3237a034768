// TStartPreview: while the program's start waits for its one-shot timer, the preview of the
// picture a user looks at first in the start folder is decoded on a worker thread into the
// picture cache, so that selecting it shows it without a decode.
//
//   TStartPreview ahead;
//   ahead.Start({folder, sortKey, descending, showAllFiles, needed});
//   ...
//   ahead.Settle(path);  // before the preview of `path` is decoded
//   LoadPictureForView(path, …);  // takes the cached reduced picture when it is good enough
//
// The worker lists the folder as the browser does (filter and sort from the same settings) and
// takes its first picture; when that is a JPEG (a type that decodes off the UI thread), it
// decodes it reduced to `Needed` and puts the result into the cache as a held entry (no copy,
// counted against the budget, dropped first), which the view of that file takes without a copy.
// Nothing else is decoded: a first picture of another type ends the job, since the user sees that
// one first.
//
// Settle(path) waits for the worker when it is decoding that very file (waiting costs less than
// decoding it again beside it) and otherwise cancels it, so that it takes no processor time from
// what the user asked for. A held picture is for the first view after the worker ends: Settle for
// any other file, a new Start and the destructor make it an ordinary cache entry. The destructor
// cancels and joins. All members are called from one thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "browser/folder_listing.h"
#include "imaging/jpeg_codec.h"

struct TStartPreviewJob {
  std::string Folder;  // ends with a separator
  FileList Listing;    // empty, with the sort and filter settings the browser lists by
  TNeededSize Needed;  // called on the worker thread: must not touch windows
  bool BestQuality = true;
};

class TStartPreview {
 public:
  TStartPreview() = default;
  ~TStartPreview();
  TStartPreview(const TStartPreview&) = delete;
  TStartPreview& operator=(const TStartPreview&) = delete;

  // Starts the worker (after cancelling and joining any earlier one).
  void Start(TStartPreviewJob job);
  void Settle(const std::string& fileName);
  // Blocks until the worker has finished (tests).
  void Wait();
  // The file the worker took, empty before it chose or when the folder has no picture.
  std::string Chosen() const;

 private:
  void Run(TStartPreviewJob job);
  void Join();
  void ReleaseHeld();

  mutable std::mutex mutex_;
  std::string chosen_;
  std::string held_;  // the file whose picture the worker may have left held (UI thread only)
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  std::thread worker_;
};
