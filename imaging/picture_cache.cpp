/*
 * Implements the process-wide picture cache over a deque kept most recently used first. The public
 * methods lock mutex_ before touching the deque, while FindValid, the Locked helpers, Trim and
 * TrimToBudget expect it already held. Lookups go through FindValid, which checks the file's
 * current size and write time against each entry's stamp, erases stale entries and then picks a
 * match; a hit is moved to the front. Inserts replace any entry of the same name and scale, push
 * to the front, then trim: first to the count and byte bounds over ordinary entries, then to the
 * budget, which also counts shown_. A dropped entry's pixels are freed with FreePixelBuffer,
 * except where Take or FetchForView hand the buffer itself to the caller.
 */
#include "imaging/picture_cache.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace {

// On Windows only ASCII A to Z are lowered, so "Pic.JPG" and "pic.jpg" share entries while other
// characters are compared as given.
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

// Writes time and size only when both queries succeed; on error the outputs stay untouched and
// false makes FindValid treat the file as stale and the inserts refuse it. The time is the file
// clock's raw tick count, so it is only ever compared for equality.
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

// Widened to 64 bits before multiplying so large pictures cannot overflow: 1000 × 750 counts
// 3,000,000 bytes.
uint64_t PictureBytes(const TPixelBuffer& b) { return static_cast<uint64_t>(b.Width) * b.Height * 4; }

}  // namespace

TPictureCache::~TPictureCache() { Clear(); }

// Walks every entry of the key, so all stale pictures of a changed file go in one pass, stamping
// the file at most once and only if the name occurs. An index rather than an iterator is kept
// because deque erase invalidates iterators; erasures after `found` lie behind it, so the index
// stays right.
TPictureCache::TIter TPictureCache::FindValid(const std::string& fileName, int scale, bool held) {
  const std::string key = CacheKey(fileName);
  bool stamped = false, stampOk = false;
  int64_t time = 0;
  uint64_t size = 0;
  size_t found = SIZE_MAX;
  for (size_t i = 0; i < entries_.size();) {
    TCacheEntry& e = entries_[i];
    if (e.Name != key) {
      ++i;
      continue;
    }
    if (!stamped) {
      stamped = true;
      stampOk = FileStamp(fileName, time, size);
    }
    if (!stampOk || time != e.Time || size != e.Size || e.Picture.Empty()) {
      // The file changed (or cannot be examined): every picture of it is stale.
      FreePixelBuffer(e.Picture);
      // No ++i: the erase shifts the next entry into slot i.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // With held false, held entries match too.
    if (found == SIZE_MAX && e.Scale == scale && (!held || e.Held)) found = i;
    ++i;
  }
  return found == SIZE_MAX ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(found);
}

bool TPictureCache::Fetch(const std::string& fileName, TPixelBuffer& out, int* depth) {
  std::lock_guard lock(mutex_);
  auto it = FindValid(fileName, 1, false);
  if (it == entries_.end()) return false;
  if (!DuplicateBuffer(it->Picture, out)) return false;
  if (depth) *depth = it->Depth;
  // Move-out, erase and push_front keep the list in most recently used order.
  if (it != entries_.begin()) {
    TCacheEntry entry = std::move(*it);
    entries_.erase(it);
    entries_.push_front(std::move(entry));
  }
  return true;
}

bool TPictureCache::FetchForView(const std::string& fileName, const TScaleAllowed& allowed, TPixelBuffer& out,
                                 int* depth, int* scale, uint32_t* trueWidth, uint32_t* trueHeight, bool* taken) {
  if (taken) *taken = false;
  std::lock_guard lock(mutex_);
  // Called only to drop stale entries of the file; its result is not needed.
  FindValid(fileName, 1, false);  // drops stale pictures of the file
  const std::string key = CacheKey(fileName);
  TIter best = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name != key) continue;
    // Without `allowed` only full pictures qualify. The largest acceptable scale wins: with limit
    // 4 and entries at 1, 2 and 8, the 8 is skipped and the 2 is chosen.
    const int limit = allowed ? allowed(it->TrueWidth, it->TrueHeight) : 1;
    if (it->Scale > limit) continue;
    if (best == entries_.end() || it->Scale > best->Scale) best = it;
  }
  if (best == entries_.end()) return false;
  // A held reduced picture is handed over without a copy and its entry erased without freeing,
  // since the caller now owns the pixels; held full pictures are copied so Take still finds them.
  const bool take = best->Held && best->Scale != 1;
  if (take)
    out = best->Picture;
  else if (!DuplicateBuffer(best->Picture, out))
    return false;
  if (depth) *depth = best->Depth;
  if (scale) *scale = best->Scale;
  if (trueWidth) *trueWidth = best->TrueWidth;
  if (trueHeight) *trueHeight = best->TrueHeight;
  if (take) {
    entries_.erase(best);
    if (taken) *taken = true;
  } else if (best != entries_.begin()) {
    TCacheEntry entry = std::move(*best);
    entries_.erase(best);
    entries_.push_front(std::move(entry));
  }
  return true;
}

void TPictureCache::RemoveLocked(const std::string& key, int scale) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Scale 0 removes every scale of the name.
    if (it->Name == key && (scale == 0 || it->Scale == scale)) {
      FreePixelBuffer(it->Picture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void TPictureCache::Trim() {
  // Held entries stay outside the bounds; the newest ordinary entry always stays.
  size_t count = 0;
  uint64_t total = 0;
  for (const auto& e : entries_) {
    if (e.Held) continue;
    ++count;
    total += PictureBytes(e.Picture);
  }
  // count >= 2 keeps the newest ordinary entry however large; each pass drops the oldest non-held
  // entry from the back, so 101 ordinary entries lose exactly one.
  while (count >= 2 && (count > kMaxEntries || total > kMaxBytes)) {
    for (auto it = entries_.end(); it != entries_.begin();) {
      --it;
      if (it->Held) continue;
      total -= PictureBytes(it->Picture);
      FreePixelBuffer(it->Picture);
      entries_.erase(it);
      --count;
      break;
    }
  }
  TrimToBudget();
}

void TPictureCache::TrimToBudget() {
  if (budget_ == 0) return;
  // Held entries count here, unlike in Trim; shown_ is never freed, so both passes may empty the
  // deque and leave total above the budget.
  uint64_t total = shown_ + TotalBytesLocked();
  // Pictures decoded ahead are only a guess at what comes next: they go before the cached ones.
  for (const bool held : {true, false}) {
    for (auto it = entries_.end(); total > budget_ && it != entries_.begin();) {
      --it;
      if (it->Held != held) continue;
      total -= PictureBytes(it->Picture);
      FreePixelBuffer(it->Picture);
      // erase returns the element after the erased one, and the next --it steps back past it to
      // the previous entry.
      it = entries_.erase(it);
    }
  }
}

void TPictureCache::SetBudget(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  budget_ = bytes;
  TrimToBudget();
}

uint64_t TPictureCache::Budget() const {
  std::lock_guard lock(mutex_);
  return budget_;
}

void TPictureCache::SetShownBytes(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  shown_ = bytes;
  TrimToBudget();
}

uint64_t TPictureCache::ShownBytes() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void TPictureCache::InsertLocked(TCacheEntry&& entry) {
  // Keeps one entry per name and scale: an older one, held or not, is freed first.
  RemoveLocked(entry.Name, entry.Scale);
  entries_.push_front(std::move(entry));
  Trim();
}

void TPictureCache::Insert(const std::string& fileName, const TPixelBuffer& picture, int depth) {
  InsertScaled(fileName, picture, depth, 1, picture.Width, picture.Height);
}

void TPictureCache::InsertScaled(const std::string& fileName, const TPixelBuffer& picture, int depth,
                                 int scale, uint32_t trueWidth, uint32_t trueHeight) {
  // Rejected before copying; the stamp and the copy are taken before locking, so the file system
  // and the pixel copy do not hold the mutex.
  if (fileName.empty() || picture.Empty() || picture.Width == 0 || picture.Height == 0) return;
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return;
  TCacheEntry entry;
  if (!FileStamp(fileName, entry.Time, entry.Size)) return;
  entry.Name = CacheKey(fileName);
  entry.Depth = depth;
  entry.Scale = scale;
  // At scale 1 the picture's own size is the true size and the arguments are ignored.
  entry.TrueWidth = scale == 1 ? picture.Width : trueWidth;
  entry.TrueHeight = scale == 1 ? picture.Height : trueHeight;
  if (!DuplicateBuffer(picture, entry.Picture)) return;
  std::lock_guard lock(mutex_);
  InsertLocked(std::move(entry));
}

bool TPictureCache::InsertHeld(const std::string& fileName, TPixelBuffer& picture, int depth, int scale,
                               uint32_t trueWidth, uint32_t trueHeight) {
  TCacheEntry entry;
  if (fileName.empty() || picture.Empty() || picture.Width == 0 || picture.Height == 0 ||
      (scale != 1 && scale != 2 && scale != 4 && scale != 8) || !FileStamp(fileName, entry.Time, entry.Size)) {
    // The caller's buffer is emptied on every path: on failure it is freed, on success the entry
    // owns it.
    FreePixelBuffer(picture);
    picture = TPixelBuffer{};
    return false;
  }
  entry.Name = CacheKey(fileName);
  entry.Depth = depth;
  entry.Scale = scale;
  entry.TrueWidth = scale == 1 ? picture.Width : trueWidth;
  entry.TrueHeight = scale == 1 ? picture.Height : trueHeight;
  entry.Held = true;
  // A shallow copy of the buffer; resetting the caller's copy keeps the pixels with a single
  // owner.
  entry.Picture = picture;  // taken over
  picture = TPixelBuffer{};
  std::lock_guard lock(mutex_);
  InsertLocked(std::move(entry));
  return true;
}

bool TPictureCache::Take(const std::string& fileName, TPixelBuffer& out, int* depth) {
  std::lock_guard lock(mutex_);
  // Only a held full picture can be taken; the pixels pass to the caller and the entry is erased
  // without freeing them.
  auto it = FindValid(fileName, 1, true);
  if (it == entries_.end()) return false;
  out = it->Picture;
  if (depth) *depth = it->Depth;
  entries_.erase(it);
  return true;
}

// The file is not stamped, so a stale entry can be reported here that a later lookup drops.
int TPictureCache::CachedScale(const std::string& fileName, int largest) const {
  std::lock_guard lock(mutex_);
  const std::string key = CacheKey(fileName);
  int best = 0;
  for (const auto& e : entries_)
    if (e.Name == key && e.Scale <= largest) best = std::max(best, e.Scale);
  return best;
}

bool TPictureCache::IsHeld(const std::string& fileName) const {
  std::lock_guard lock(mutex_);
  const std::string key = CacheKey(fileName);
  for (const auto& e : entries_)
    if (e.Name == key && e.Held) return true;
  return false;
}

void TPictureCache::Release(const std::string& fileName) {
  std::lock_guard lock(mutex_);
  const std::string key = CacheKey(fileName);
  for (auto& e : entries_)
    if (e.Name == key) e.Held = false;
  // Released entries now count against the bounds, so the trim runs at once.
  Trim();
}

void TPictureCache::Remove(const std::string& fileName) {
  std::lock_guard lock(mutex_);
  RemoveLocked(CacheKey(fileName), 0);
}

void TPictureCache::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) FreePixelBuffer(e.Picture);
  entries_.clear();
}

size_t TPictureCache::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

uint64_t TPictureCache::TotalBytesLocked() const {
  uint64_t total = 0;
  for (const auto& e : entries_) total += PictureBytes(e.Picture);
  return total;
}

uint64_t TPictureCache::TotalBytes() const {
  std::lock_guard lock(mutex_);
  return TotalBytesLocked();
}

uint64_t DefaultPictureBudget(uint64_t physicalBytes) {
  // A machine with 16 GiB gets 4 GiB; one with 512 MiB, or an unknown size (0), gets the 256 MiB
  // floor.
  return std::max(physicalBytes / 4, kMinPictureBudget);
}

uint64_t PhysicalMemoryBytes() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
#endif
  return 0;
}

// Local statics are initialised once, even with several threads, so the budget is set only on the
// first call.
TPictureCache& PictureCache() {
  static TPictureCache cache;
  static const bool budgeted = [] {
    cache.SetBudget(DefaultPictureBudget(PhysicalMemoryBytes()));
    return true;
  }();
  (void)budgeted;
  return cache;
}
