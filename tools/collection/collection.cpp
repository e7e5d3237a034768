/*
 * Keeps the process-wide collection in a fixed vector of slots, with the entry count in g_count
 * and the entries in slots 1..g_count, and implements the header's operations on it. Adding always
 * goes through Append, which makes the copy and the thumbnail and writes the slot after the last
 * entry. Deleting frees an entry's buffers and then lets DropSlot close the gap. Moves park an
 * entry in the slot after the last one. SelectOperationSet sets the InOperation flags that
 * GatherSet, EmbedCandidates, PlaceEmbedded and ReleaseSet read, so it has to run before them; it
 * also caches the set's size in g_setSize.
 */
#include "tools/collection/collection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "imaging/format_info.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/resample.h"
#include "services/language.h"
#include "services/settings.h"

namespace {

// Created once with kCollectionSlots empty slots and never resized. Slot 0 stays empty so entry
// numbers index the vector directly, and slot g_count + 1 is free for MoveCollEntry to park an
// entry in.
std::vector<colltype>& Table() {
  static std::vector<colltype> table(kCollectionSlots);
  return table;
}
// g_setSize is the set size that SelectOperationSet last counted; DeleteAllCollEntries resets it
// to 0.
uint16_t g_count = 0;
int g_setSize = 0;

bool IsEntry(int n) { return n >= 1 && n <= g_count; }

// Resetting the slot to an empty colltype after freeing leaves no freed buffer reachable from it.
// A shortcut's Picture holds no data, so it is not freed.
void FreeEntry(colltype& e) {
  FreePixelBuffer(e.Thumb);
  if (e.IsPicture) FreePixelBuffer(e.Picture);
  e = colltype{};
}

int32_t BoxWidth() { return std::max(1, Settings().ThumbWidth); }
int32_t BoxHeight() { return std::max(1, Settings().ThumbHeight); }

// The thumbnail of `source`, which shows a trueWidth × trueHeight picture (reduced or not).
bool MakeThumb(const TPixelBuffer& source, uint32_t trueWidth, uint32_t trueHeight, int32_t boxWidth,
               int32_t boxHeight, TPixelBuffer& thumb) {
  // The size is worked out for the true picture and then limited to the source buffer, because a
  // reduced source can be smaller than that size. When nothing would shrink, the source is
  // duplicated instead of resampled.
  uint32_t tw = 0, th = 0;
  ThumbSize(trueWidth, trueHeight, boxWidth, boxHeight, tw, th);
  tw = std::min(tw, source.Width);
  th = std::min(th, source.Height);
  if (tw == source.Width && th == source.Height) return DuplicateBuffer(source, thumb);
  return ShrinkTo(0, 0, static_cast<int32_t>(source.Width), static_cast<int32_t>(source.Height), source,
                  static_cast<int32_t>(tw), static_cast<int32_t>(th), thumb);
}

TAddResult Append(const TPixelBuffer& picture, bool keepCopy, uint32_t trueWidth, uint32_t trueHeight,
                  const std::string& fileName) {
  // The checks run in this order, so an empty picture gives NoPicture even when the table is full.
  if (picture.Empty() || picture.Width == 0 || picture.Height == 0) return TAddResult::NoPicture;
  if (g_count >= kCollectionCapacity) return TAddResult::Full;
  colltype e;
  if (keepCopy && !DuplicateBuffer(picture, e.Picture)) return TAddResult::NoMemory;
  // If the thumbnail fails after the copy was made, the copy is freed, so a refused add leaves
  // nothing allocated.
  if (!MakeThumb(picture, trueWidth, trueHeight, BoxWidth(), BoxHeight(), e.Thumb)) {
    if (keepCopy) FreePixelBuffer(e.Picture);
    return TAddResult::NoMemory;
  }
  // Only the low 16 bits of the true size are kept; for example, a width of 70000 is stored as
  // 4464.
  e.OrigWidth = static_cast<uint16_t>(trueWidth & 0xFFFF);
  e.OrigHeight = static_cast<uint16_t>(trueHeight & 0xFFFF);
  e.FileName = fileName;
  e.IsPicture = keepCopy ? 1 : 0;
  // The pre-increment writes the new entry to the old count + 1, which keeps the entries
  // contiguous from slot 1.
  Table()[++g_count] = std::move(e);
  return TAddResult::Added;
}

// Removes slot n from the table without freeing its buffers (they now belong elsewhere).
void DropSlot(int n) {
  auto& t = Table();
  // Each later entry moves down one slot. The freed last slot is then reset so it can serve again
  // as scratch space or for the next append.
  for (int k = n; k < g_count; ++k) t[k] = std::move(t[k + 1]);
  t[g_count] = colltype{};
  --g_count;
}

// One UTF-8 character lower-cased: ASCII and the Cyrillic capitals U+0400..U+042F.
void AppendLower(const std::string& s, size_t& i, std::string& out) {
  // Bytes of 0x80 and above that are not one of the handled Cyrillic capitals are copied one at a
  // time, so any other UTF-8 sequence passes through unchanged.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    ++i;
    return;
  }
  if (c == 0xD0 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d >= 0x80 && d <= 0x8F) {  // Ѐ..Џ → ѐ..џ
      out += '\xD1';
      out += static_cast<char>(d + 0x10);
      i += 2;
      return;
    }
    // Example: U+0410 is D0 90, and 0x90 + 0x20 = 0xB0 gives D0 B0, which is U+0430. U+0420 is D0
    // A0, and it becomes D1 80 because the lower-case half moves to the D1 lead byte.
    if (d >= 0x90 && d <= 0x9F) {  // А..П → а..п
      out += '\xD0';
      out += static_cast<char>(d + 0x20);
      i += 2;
      return;
    }
    if (d >= 0xA0 && d <= 0xAF) {  // Р..Я → р..я
      out += '\xD1';
      out += static_cast<char>(d - 0x20);
      i += 2;
      return;
    }
  }
  out += static_cast<char>(c);
  ++i;
}

}  // namespace

int CollCount() { return g_count; }

// An n outside the entries is clamped into 0..kCollectionSlots − 1 instead of being refused, so it
// returns slot 0 or an unused slot and never reaches outside the vector.
colltype& CollEntry(int n) { return Table()[static_cast<size_t>(std::clamp(n, 0, kCollectionSlots - 1))]; }

void ThumbSize(uint32_t width, uint32_t height, int32_t boxWidth, int32_t boxHeight, uint32_t& thumbWidth,
               uint32_t& thumbHeight) {
  const int64_t w = width, h = height, bw = std::max(1, boxWidth), bh = std::max(1, boxHeight);
  // A picture already inside the box, or one with a zero side, keeps its own size. Otherwise the
  // limiting side is chosen by cross-multiplying in 64 bits.
  if (w == 0 || h == 0 || (w <= bw && h <= bh)) {
    thumbWidth = width;
    thumbHeight = height;
    return;
  }
  // Example: 1000×200 into a 160×120 box compares 160·200 = 32000 with 120·1000 = 120000, so the
  // width limits and the result is 160×32. 800×600 ties at 96000, takes the height and gives
  // 160×120.
  const bool byHeight = bw * h >= bh * w;
  const int64_t l = byHeight ? bh : bw, s = byHeight ? h : w;
  thumbWidth = static_cast<uint32_t>(std::max<int64_t>(1, w * l / s));
  thumbHeight = static_cast<uint32_t>(std::max<int64_t>(1, h * l / s));
}

TAddResult AddToCollection(const TPixelBuffer& picture, bool keepCopy, const std::string& fileName) {
  return Append(picture, keepCopy, picture.Width, picture.Height, fileName);
}

TAddResult AddShortcutReduced(const TPixelBuffer& picture, uint32_t trueWidth, uint32_t trueHeight,
                              const std::string& fileName) {
  // The true size passed on is at least the decoded buffer's size on each side, so MakeThumb never
  // works from a true size smaller than the buffer it has.
  return Append(picture, false, std::max(trueWidth, picture.Width), std::max(trueHeight, picture.Height),
                fileName);
}

bool RefitThumb(int n, int32_t boxWidth, int32_t boxHeight) {
  if (!IsEntry(n)) return false;
  colltype& e = Table()[n];
  TPixelBuffer fresh;
  // There are three cases. A thumbnail wider or taller than the box is shrunk from itself. A
  // picture entry's thumbnail that is smaller than the box on both sides, and smaller than its
  // picture, is rebuilt from the picture. Anything else returns false. The old thumbnail is
  // replaced only after the new one exists.
  if (e.Thumb.Width > static_cast<uint32_t>(boxWidth) || e.Thumb.Height > static_cast<uint32_t>(boxHeight)) {
    if (!FitDown(boxWidth, boxHeight, e.Thumb, fresh)) return false;
  } else if (e.IsPicture && !e.Picture.Empty() && e.Thumb.Width < static_cast<uint32_t>(boxWidth) &&
             e.Thumb.Height < static_cast<uint32_t>(boxHeight) &&
             (e.Thumb.Width < e.Picture.Width || e.Thumb.Height < e.Picture.Height)) {
    // Only when the picture has more to give: a picture smaller than the box is its own thumbnail.
    if (!MakeThumb(e.Picture, e.Picture.Width, e.Picture.Height, boxWidth, boxHeight, fresh)) return false;
    // A rebuild that comes out at the same size changes nothing, so the new buffer is freed and
    // the old thumbnail is kept.
    if (fresh.Width == e.Thumb.Width && fresh.Height == e.Thumb.Height) {
      FreePixelBuffer(fresh);
      return false;
    }
  } else {
    return false;
  }
  FreePixelBuffer(e.Thumb);
  e.Thumb = fresh;
  return true;
}

void DeleteCollEntry(int n) {
  if (!IsEntry(n)) return;
  FreeEntry(Table()[n]);
  // The buffers are freed first because DropSlot itself frees nothing.
  DropSlot(n);
}

void DeleteAllCollEntries() {
  auto& t = Table();
  for (int n = 1; n <= g_count; ++n) FreeEntry(t[n]);
  g_count = 0;
  g_setSize = 0;
}

void MoveCollEntry(int a, int b) {
  if (g_count < 2 || !IsEntry(a) || !IsEntry(b) || b > a) return;
  auto& t = Table();
  // Example a = 5, b = 2: entry 5 is parked in slot count + 1, entries 4, 3 and 2 move to 5, 4 and
  // 3, and the parked entry lands in slot 2. The scratch slot is then reset. With a = b the entry
  // is parked and put back unchanged.
  t[g_count + 1] = std::move(t[a]);
  for (int k = a; k > b; --k) t[k] = std::move(t[k - 1]);
  t[b] = std::move(t[g_count + 1]);
  t[g_count + 1] = colltype{};
}

void SwapCollEntries(int a, int b) {
  if (!IsEntry(a) || !IsEntry(b) || a == b) return;
  std::swap(Table()[a], Table()[b]);
}

int CountMarked() {
  int marked = 0;
  for (int n = 1; n <= g_count; ++n) marked += Table()[n].Marked ? 1 : 0;
  return marked;
}

bool GetCollPicture(int n, TPixelBuffer& picture, bool& owned) {
  // The outputs are reset first, so on false the caller gets an empty buffer with owned = false.
  picture = TPixelBuffer{};
  owned = false;
  if (!IsEntry(n)) return false;
  const colltype& e = Table()[n];
  if (e.IsPicture) {
    picture = e.Picture;
    return true;
  }
  owned = true;
  LoadPicture(e.FileName, picture);
  return true;
}

uint64_t CollEntryMemory(int n) {
  if (!IsEntry(n)) return 0;
  const colltype& e = Table()[n];
  // Example: a 160×120 thumbnail counts 76800 bytes. The 64-bit products keep large pictures from
  // overflowing.
  uint64_t bytes = uint64_t{e.Thumb.Width} * e.Thumb.Height * 4;
  if (e.IsPicture) bytes += uint64_t{e.Picture.Width} * e.Picture.Height * 4;
  return bytes;
}

int SelectOperationSet(bool pictures, bool shortcuts, TOperationKeys keys, int current) {
  auto& t = Table();
  // Every flag is cleared first, so entries from an earlier set never count. With neither key, a
  // current of 0 or beyond the count gives an empty set.
  for (int n = 1; n <= g_count; ++n) t[n].InOperation = 0;
  // A picture entry is included through pictures, a shortcut entry through shortcuts.
  auto included = [&](const colltype& e) { return e.IsPicture ? pictures : shortcuts; };
  if (keys == TOperationKeys::Shift) {
    for (int n = 1; n <= g_count; ++n) t[n].InOperation = included(t[n]) ? 1 : 0;
  } else if (keys == TOperationKeys::Ctrl) {
    for (int n = 1; n <= g_count; ++n) t[n].InOperation = t[n].Marked && included(t[n]) ? 1 : 0;
  } else if (IsEntry(current)) {
    t[current].InOperation = included(t[current]) ? 1 : 0;
  }
  // The size is recounted from the flags and cached for OperationSetSize.
  g_setSize = 0;
  for (int n = 1; n <= g_count; ++n) g_setSize += t[n].InOperation ? 1 : 0;
  return g_setSize;
}

int OperationSetSize() { return g_setSize; }

std::vector<int> OperationSetEntries() {
  std::vector<int> entries;
  for (int n = 1; n <= g_count; ++n)
    if (Table()[n].InOperation) entries.push_back(n);
  return entries;
}

void GatherSet() {
  const int size = static_cast<int>(OperationSetEntries().size());
  // An empty set has nothing to move, and a set holding every entry is already at 1..size in table
  // order.
  if (g_count < 2 || size == 0 || size == g_count) return;
  int position = 1;
  // Entries are visited upward while position counts the set entries seen so far, so position ≤ n
  // and MoveCollEntry's b ≤ a holds. A move shifts only slots position..n − 1, so n + 1 is still
  // the next unvisited entry. Example: with set {2, 4}, 2 goes to 1 and then 4 goes to 2, giving
  // 2, 4, 1, 3.
  for (int n = 1; n <= g_count; ++n) {
    if (!Table()[n].InOperation) continue;
    MoveCollEntry(n, position);
    ++position;
  }
}

bool CollFileExists(const std::string& fileName) {
  // The error_code overload makes a filesystem error return false instead of throwing, and u8path
  // reads the name as UTF-8.
  if (fileName.empty() || fileName == kClipboardName) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::u8path(fileName), ec);
}

std::vector<std::string> EmbedCandidates(const TFileExists& exists) {
  std::vector<std::string> files;
  for (int n = 1; n <= g_count; ++n) {
    const colltype& e = Table()[n];
    if (e.InOperation && !e.IsPicture && exists(e.FileName)) files.push_back(e.FileName);
  }
  return files;
}

void PlaceEmbedded(int countBefore, const TFileExists& exists) {
  countBefore = std::clamp(countBefore, 0, static_cast<int>(g_count));
  auto& t = Table();
  // used holds one flag per appended entry (slots countBefore + 1..g_count), so two shortcuts with
  // the same file each take a different appended entry. The count in left ends the scan once every
  // appended entry is taken.
  std::vector<bool> used(static_cast<size_t>(g_count - countBefore), false);
  size_t left = used.size();
  std::vector<int> placed;
  for (int n = 1; n <= countBefore && left > 0; ++n) {
    colltype& e = t[n];
    if (!e.InOperation || e.IsPicture || !exists(e.FileName)) continue;
    // The appended entry made from this shortcut's file: a file the dialog could not add leaves
    // the shortcut as it is instead of giving it another file's picture.
    for (size_t k = 0; k < used.size(); ++k) {
      colltype& added = t[countBefore + 1 + static_cast<int>(k)];
      if (used[k] || added.FileName != e.FileName) continue;
      // The shortcut's thumbnail is freed and the appended entry, buffers included, takes its
      // place, with the shortcut's mark and set flag put back. The appended slot is dropped later
      // without freeing, because its buffers now belong to slot n.
      const uint8_t marked = e.Marked, inOperation = e.InOperation;
      FreePixelBuffer(e.Thumb);
      e = added;
      e.Marked = marked;
      e.InOperation = inOperation;
      used[k] = true;
      --left;
      placed.push_back(countBefore + 1 + static_cast<int>(k));
      break;
    }
  }
  // Dropping in descending order keeps the numbers of the slots still to drop valid, because each
  // drop shifts only the slots after it. Appended entries that matched no shortcut stay at the
  // end.
  std::sort(placed.rbegin(), placed.rend());
  for (int slot : placed) DropSlot(slot);
}

void ReleaseSet(const TFileExists& exists) {
  for (int n = 1; n <= g_count; ++n) {
    colltype& e = Table()[n];
    // Only the picture buffer goes; the thumbnail, name and mark stay. An entry whose file is
    // missing keeps its picture, since nothing could be loaded back from the file.
    if (!e.InOperation || !e.IsPicture || !exists(e.FileName)) continue;
    FreePixelBuffer(e.Picture);
    e.Picture = TPixelBuffer{};
    e.IsPicture = 0;
  }
}

void RemoveMissingShortcuts(const TFileExists& exists) {
  // The walk goes downward so that each deletion shifts only entries that were already checked.
  for (int n = g_count; n >= 1; --n) {
    const colltype& e = Table()[n];
    if (!e.IsPicture && !exists(e.FileName)) DeleteCollEntry(n);
  }
}

void RemoveDuplicateShortcuts() {
  for (int i = 1; i <= g_count; ++i) {
    if (Table()[i].IsPicture) continue;
    // j advances only when nothing was deleted, because a deletion moves the next entry into slot
    // j.
    for (int j = i + 1; j <= g_count;) {
      const colltype& e = Table()[j];
      if (!e.IsPicture && e.FileName == Table()[i].FileName)
        DeleteCollEntry(j);
      else
        ++j;
    }
  }
}

void UnmarkAll() {
  for (int n = 1; n <= g_count; ++n) Table()[n].Marked = 0;
}

void InvertMarks() {
  for (int n = 1; n <= g_count; ++n) Table()[n].Marked = Table()[n].Marked ? 0 : 1;
}

std::string CollSizeText(uint64_t value, bool kilo1024) {
  const uint64_t b = kilo1024 ? 1024 : 1000;
  // c is a tenth of the base, rounded up: 103 for 1024 and 100 for 1000. Example: 1536 with base
  // 1024 gives 1 and 512 / 103 = 4, so "1.4 KB". 1500 with base 1000 gives 500 / 100 = 5, so "1.5
  // KB".
  const uint64_t c = (b + 9) / 10;
  if (value < b) return std::to_string(value) + "      ";
  if (value < b * b) {
    const uint64_t n = value / b;
    std::string text = std::to_string(n);
    if (n < 10) text += "." + std::to_string(value % b / c);
    return text + " KB";
  }
  const uint64_t n = value / (b * b);
  std::string text = std::to_string(n);
  // Example: 5,500,000 with base 1000 gives 5 and 500000 / 100000 = 5, so "5.5 MB". From 50 MB up
  // the decimal is left out.
  if (n < 50) text += "." + std::to_string(value % (b * b) / (b * c));
  return text + " MB";
}

std::string FileNamePart(const std::string& path) {
#ifdef _WIN32
  // Elsewhere only the forward slash ends the folder part, so a backslash stays in the name there.
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerFileName(const std::string& path) {
  const std::string name = FileNamePart(path);
  std::string out;
  out.reserve(name.size());
  // AppendLower advances i by one or two bytes itself, so the loop has no step of its own.
  for (size_t i = 0; i < name.size();) AppendLower(name, i, out);
  return out;
}

TCollStatus CollStatusTexts(int current) {
  const bool kilo = Settings().Kilo1024 != 0;
  // One pass sums every entry's memory and, for the marked entries, counts and bytes split by
  // kind.
  uint64_t total = 0, markedPictureBytes = 0, markedShortcutBytes = 0;
  int markedPictures = 0, markedShortcuts = 0;
  for (int n = 1; n <= g_count; ++n) {
    const uint64_t bytes = CollEntryMemory(n);
    total += bytes;
    const colltype& e = Table()[n];
    if (!e.Marked) continue;
    if (e.IsPicture) {
      ++markedPictures;
      markedPictureBytes += bytes;
    } else {
      ++markedShortcuts;
      markedShortcutBytes += bytes;
    }
  }
  TCollStatus s;
  if (markedPictures + markedShortcuts > 0) {
    s.SummaryLine = LangText(800);
    if (markedPictures > 0)
      s.SummaryLine += LangTextPlural(801, markedPictures) + std::to_string(markedPictures) + " (" +
                       CollSizeText(markedPictureBytes, kilo) + ") ";
    if (markedShortcuts > 0)
      s.SummaryLine += LangTextPlural(802, markedShortcuts) + std::to_string(markedShortcuts) + " (" +
                       CollSizeText(markedShortcutBytes, kilo) + ")";
    s.SummaryLine += "    ";
  }
  s.SummaryLine += LangText(803) + CollSizeText(total, kilo);
  if (IsEntry(current)) {
    const colltype& e = Table()[current];
    s.EntryLine = "\"" + LowerFileName(e.FileName) + "\"  (" + std::to_string(e.OrigWidth) + "x" +
                  std::to_string(e.OrigHeight) + ")   " + LangText(e.IsPicture ? 804 : 805) + " (" +
                  CollSizeText(CollEntryMemory(current), kilo) + ")   \"" + e.FileName + "\"";
  }
  // The line break is added only when there is an entry line.
  s.Hint = s.EntryLine + (s.EntryLine.empty() ? "" : kLangLineBreak) + s.SummaryLine + LangText(806);
  s.Caption = LangText(807);
  if (g_count > 0) s.Caption += LangTextPlural(808, g_count) + std::to_string(g_count);
  return s;
}

TSaveTarget CollSaveTarget(const std::string& folder, const std::string& fileName, int chosenType) {
  const std::string name = FileNamePart(fileName);
  const size_t dot = name.rfind('.');
  // The stem is cut at the last dot only, so "a.b.jpg" gives "a.b" and a name without a dot stays
  // whole. The folder is joined as given, with no separator added.
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  TSaveTarget target;
  if (chosenType >= 1 && chosenType <= SaveTypeCount()) {
    target.SaveType = chosenType;
    target.Path = folder + stem + "." + SaveType(chosenType).Name;
    return target;
  }
  // For "as is", the name is kept when SaveTypeIndex recognises it, or when it is a JPEG picture
  // type, which maps to kJpegSaveType. Any other name is written as .bmp.
  int type = IsPictureFile(name) ? SaveTypeIndex(name) : 0;
  if (type == 0 && IsPictureFile(name) && PictureTypeIndex(name) == kJpegType) type = kJpegSaveType;
  if (type != 0) {
    target.SaveType = type;
    target.Path = folder + name;
  } else {
    target.SaveType = kBmpSaveType;
    target.Path = folder + stem + ".bmp";
  }
  return target;
}

std::string RemainingTimeText(int64_t elapsedMs, int i, int total) {
  const int64_t left = std::max(0, total - i - 1);
  // Elapsed time is divided before it is multiplied, and negative inputs are clamped to 0.
  // Example: 4000 ms after file 1 of 10 gives 4000 / 2 = 2000, then × 8 left / 1000 = 16 seconds.
  const int64_t seconds = std::max<int64_t>(0, elapsedMs) / (std::max(0, i) + 1) * left / 1000;
  return DurationText(seconds);
}

bool ReplaceCollEntryWithPicture(int n, const TPixelBuffer& picture) {
  if (n < 1 || n > CollCount() || picture.Empty()) return false;
  // The name and mark are read before anything changes, because the entry is deleted below.
  const std::string name = CollEntry(n).FileName;
  const uint8_t marked = CollEntry(n).Marked;
  TAddResult added = AddToCollection(picture, true, name);
  if (added == TAddResult::Added) {
    MoveCollEntry(CollCount(), n);  // the old entry moves to n + 1
    DeleteCollEntry(n + 1);
  } else if (added == TAddResult::Full) {
    // If the table is full, the old entry is deleted first to free a slot and the add is tried
    // again. If that add fails too, the entry is gone.
    DeleteCollEntry(n);
    added = AddToCollection(picture, true, name);
    if (added == TAddResult::Added) MoveCollEntry(CollCount(), n);
  }
  if (added != TAddResult::Added) return false;
  // Only the mark is restored; the new entry's InOperation starts at 0.
  CollEntry(n).Marked = marked;
  return true;
}
