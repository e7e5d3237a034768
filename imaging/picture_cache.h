// The cache of recently decoded pictures that spares decoding again when the user steps back and
// forth between files.
//
// Entries are kept most recently used first. Each holds the file's name, size and modification
// time when it was decoded, the depth reported for it, and its own copy of the pixels. An entry
// whose file has changed size or time since is dropped on the next lookup. At most 100 entries and
// 15,000,000 bytes of pixels (Width × Height × 4) are kept, except that the newest entry always
// stays, however large. Names are compared as given on case-sensitive systems and in lower case
// on Windows.
//
// Reduced pictures (decoded at 1/2, 1/4 or 1/8 of their size for a preview) are kept beside full
// ones under the same name with their Scale; Fetch only ever gives full pictures, FetchForView
// also reduced ones that are large enough. Held entries are pictures decoded ahead (full ones by
// the viewer's prefetch worker, a reduced one by the start's preview): they stay outside the
// bounds until taken without copying (Take; FetchForView for a reduced one) or released.
//
// Over all of that lies one memory budget (SetBudget), which also counts the pictures a window
// shows from outside the cache (SetShownBytes: the viewer's picture, a reduced one at its own
// size). While cached, held and shown pictures together exceed it, held pictures go first (the
// oldest first), then ordinary ones (the least recently used first); shown pictures are never
// dropped, so the total may stay above a budget smaller than they are. PictureCache() starts with
// DefaultPictureBudget() of the machine's memory.
//
// Process-wide (PictureCache()). Every member locks, so the UI thread and one prefetch worker may
// use it at the same time; Entry() is for the UI thread while no worker runs (tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "imaging/pixel_buffer.h"

struct TCacheEntry {
  std::string Name;
  int64_t Time = 0;   // modification time in the file system's own ticks
  uint64_t Size = 0;  // file size in bytes
  int Depth = 0;
  TPixelBuffer Picture;  // owned by the cache
  int Scale = 1;         // Picture is the true size divided by Scale (rounded up)
  uint32_t TrueWidth = 0, TrueHeight = 0;
  bool Held = false;  // decoded ahead and waiting to be taken: outside the bounds
};

// Given a picture's true size, the largest reduction that is still good enough (1 = full only).
using TScaleAllowed = std::function<int(uint32_t trueWidth, uint32_t trueHeight)>;

class TPictureCache {
 public:
  static constexpr size_t kMaxEntries = 100;
  static constexpr uint64_t kMaxBytes = 15000000;

  TPictureCache() = default;
  ~TPictureCache();
  TPictureCache(const TPictureCache&) = delete;
  TPictureCache& operator=(const TPictureCache&) = delete;

  // When an entry for this file exists and the file's size and time still match, copies its
  // picture into `out` (a new buffer the caller frees), gives its depth, moves it to the front and
  // returns true. An entry whose file has changed (or cannot be examined) is dropped.
  bool Fetch(const std::string& fileName, TPixelBuffer& out, int* depth = nullptr);
  // Puts a copy of the picture at the front, with the file's current size and time, then trims
  // the cache to its bounds. Empty pictures, empty names and unexaminable files are not cached.
  void Insert(const std::string& fileName, const TPixelBuffer& picture, int depth);
  // Removes every entry of the file, whatever its scale.
  void Remove(const std::string& fileName);
  void Clear();

  // Puts a reduced picture (scale 2, 4 or 8; 1 is the same as Insert) of a picture whose true
  // size is given.
  void InsertScaled(const std::string& fileName, const TPixelBuffer& picture, int depth, int scale,
                    uint32_t trueWidth, uint32_t trueHeight);
  // Like Fetch, but also accepts a reduced entry whose scale is at most allowed(true size); of
  // several, the smallest good one. Gives its scale and the true size. A held reduced picture (a
  // preview decoded ahead for this very view) is moved out instead of copied, and its entry
  // dropped: `*taken` tells (the cache no longer has it then). Held full pictures are copied and
  // stay held for Take.
  bool FetchForView(const std::string& fileName, const TScaleAllowed& allowed, TPixelBuffer& out, int* depth,
                    int* scale, uint32_t* trueWidth, uint32_t* trueHeight, bool* taken = nullptr);

  // Takes over a picture decoded ahead (no copy) as a held entry at the front: a full one, or one
  // reduced by `scale` from the true size given. False (and the picture freed) when the file cannot
  // be examined or the scale is not 1, 2, 4 or 8.
  bool InsertHeld(const std::string& fileName, TPixelBuffer& picture, int depth, int scale = 1,
                  uint32_t trueWidth = 0, uint32_t trueHeight = 0);
  // Moves a held picture of this file out (no copy) and drops its entry; false when there is
  // none or its file has changed since.
  bool Take(const std::string& fileName, TPixelBuffer& out, int* depth = nullptr);
  bool IsHeld(const std::string& fileName) const;
  // A held entry becomes an ordinary one, subject to the bounds again.
  void Release(const std::string& fileName);

  // The budget in bytes (0: none beyond the bounds above); trims at once.
  void SetBudget(uint64_t bytes);
  uint64_t Budget() const;
  // Bytes of pictures shown from outside the cache, counted against the budget; trims at once.
  void SetShownBytes(uint64_t bytes);
  uint64_t ShownBytes() const;

  // The most reduced picture of the file the cache has (held ones included) whose scale is at most
  // `largest`: its scale (1 full, 2, 4 or 8), 0 when there is none. Nothing is copied, moved or
  // dropped, and the file is not examined.
  int CachedScale(const std::string& fileName, int largest) const;

  size_t Count() const;
  uint64_t TotalBytes() const;
  const TCacheEntry& Entry(size_t index) const { return entries_[index]; }

 private:
  using TIter = std::deque<TCacheEntry>::iterator;
  // The entry of this name and scale, after dropping any of this name whose file has changed.
  TIter FindValid(const std::string& fileName, int scale, bool held);
  void InsertLocked(TCacheEntry&& entry);
  void RemoveLocked(const std::string& key, int scale);
  void Trim();
  void TrimToBudget();
  uint64_t TotalBytesLocked() const;

  mutable std::mutex mutex_;
  std::deque<TCacheEntry> entries_;
  uint64_t budget_ = 0;
  uint64_t shown_ = 0;
};

// The budget a machine with this much physical memory gets: a quarter of it, at least 256 MiB
// (also when the size is unknown, 0).
constexpr uint64_t kMinPictureBudget = uint64_t{256} << 20;
uint64_t DefaultPictureBudget(uint64_t physicalBytes);
// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();

TPictureCache& PictureCache();
