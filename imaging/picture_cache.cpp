#include "imaging/picture_cache.h"

#include <filesystem>
#include <system_error>

namespace {

std::string CacheKey(const std::string& fileName) {
#ifdef _WIN32
  std::string key = fileName;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
#else
  return fileName;
#endif
}

bool FileStamp(const std::string& fileName, int64_t& time, uint64_t& size) {
  std::error_code ec;
  const std::filesystem::path path(fileName);
  const auto s = std::filesystem::file_size(path, ec);
  if (ec) return false;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  size = s;
  time = static_cast<int64_t>(t.time_since_epoch().count());
  return true;
}

uint64_t PictureBytes(const TPixelBuffer& b) { return static_cast<uint64_t>(b.Width) * b.Height * 4; }

}  // namespace

TPictureCache::~TPictureCache() { Clear(); }

bool TPictureCache::Fetch(const std::string& fileName, TPixelBuffer& out, int* depth) {
  const std::string key = CacheKey(fileName);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name != key) continue;
    int64_t time = 0;
    uint64_t size = 0;
    if (!FileStamp(fileName, time, size) || time != it->Time || size != it->Size || it->Picture.Empty()) {
      FreePixelBuffer(it->Picture);
      entries_.erase(it);
      return false;
    }
    if (!DuplicateBuffer(it->Picture, out)) return false;
    if (depth) *depth = it->Depth;
    if (it != entries_.begin()) {
      TCacheEntry entry = std::move(*it);
      entries_.erase(it);
      entries_.push_front(std::move(entry));
    }
    return true;
  }
  return false;
}

void TPictureCache::Insert(const std::string& fileName, const TPixelBuffer& picture, int depth) {
  if (fileName.empty() || picture.Empty() || picture.Width == 0 || picture.Height == 0) return;
  TCacheEntry entry;
  if (!FileStamp(fileName, entry.Time, entry.Size)) return;
  entry.Name = CacheKey(fileName);
  entry.Depth = depth;
  Remove(fileName);
  if (!DuplicateBuffer(picture, entry.Picture)) return;
  entries_.push_front(std::move(entry));
  uint64_t total = TotalBytes();
  while (entries_.size() >= 2 && (entries_.size() > kMaxEntries || total > kMaxBytes)) {
    total -= PictureBytes(entries_.back().Picture);
    FreePixelBuffer(entries_.back().Picture);
    entries_.pop_back();
  }
}

void TPictureCache::Remove(const std::string& fileName) {
  const std::string key = CacheKey(fileName);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name == key) {
      FreePixelBuffer(it->Picture);
      entries_.erase(it);
      return;
    }
  }
}

void TPictureCache::Clear() {
  for (auto& e : entries_) FreePixelBuffer(e.Picture);
  entries_.clear();
}

uint64_t TPictureCache::TotalBytes() const {
  uint64_t total = 0;
  for (const auto& e : entries_) total += PictureBytes(e.Picture);
  return total;
}

TPictureCache& PictureCache() {
  static TPictureCache cache;
  return cache;
}
