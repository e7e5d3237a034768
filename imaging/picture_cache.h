// The cache of recently decoded pictures that spares decoding again when the user steps back and
// forth between files.
//
// Entries are kept most recently used first. Each holds the file's name, size and modification
// time when it was decoded, the depth reported for it, and its own copy of the pixels. An entry
// whose file has changed size or time since is dropped on the next lookup. At most 100 entries and
// 15,000,000 bytes of pixels (Width × Height × 4) are kept, except that the newest entry always
// stays, however large. Names are compared as given on case-sensitive systems and in lower case
// on Windows. Process-wide (PictureCache()), unsynchronised: use it from the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "imaging/pixel_buffer.h"

struct TCacheEntry {
  std::string Name;
  int64_t Time = 0;   // modification time in the file system's own ticks
  uint64_t Size = 0;  // file size in bytes
  int Depth = 0;
  TPixelBuffer Picture;  // owned by the cache
};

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
  void Remove(const std::string& fileName);
  void Clear();

  size_t Count() const { return entries_.size(); }
  uint64_t TotalBytes() const;
  const TCacheEntry& Entry(size_t index) const { return entries_[index]; }

 private:
  std::deque<TCacheEntry> entries_;
};

TPictureCache& PictureCache();
