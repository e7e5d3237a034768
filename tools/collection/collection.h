// The collection: the program's scrap-book of pictures for the run. One process-wide table of
// colltype entries, numbered from 1, into which every window puts pictures and from which the tool
// windows take them. Nothing of it is written to disk.
//
// An entry is a picture entry (it holds a full copy of the picture) or a shortcut entry (only the
// thumbnail and the file name; the picture is loaded from the file when asked for). Entries own
// their two buffers. The table holds at most kCollectionCapacity entries; an add beyond that is
// refused (AddToCollection returns TAddResult::Full and the caller tells the user).
//
// Commands of the collection window act on an operation set (SelectOperationSet): Shift = every
// entry, Ctrl = the marked entries, neither = the current entry, each limited to the kinds the
// command includes. Everything here belongs to the UI thread.
//
//   AddToCollection(picture, /*keepCopy=*/false, "/pics/a.jpg");
//   SelectOperationSet(true, true, TOperationKeys::Ctrl, current);
//   GatherSet();
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

struct colltype {
  uint16_t OrigWidth = 0;   // the picture's width when it was added (low 16 bits)
  uint16_t OrigHeight = 0;  // the picture's height when it was added
  TPixelBuffer Thumb;       // always present
  TPixelBuffer Picture;     // holds data only for a picture entry
  std::string FileName;     // full path, or "clipboard"
  uint8_t IsPicture = 0;    // 1 picture entry, 0 shortcut entry
  uint8_t Marked = 0;
  uint8_t InOperation = 0;
  uint8_t Reserved = 0;
};

// The table has 3010 slots: slot 0 is never used and the slot after the last entry is the scratch
// space of moves, so 3008 entries at most.
inline constexpr int kCollectionSlots = 3010;
inline constexpr int kCollectionCapacity = 3008;
inline constexpr char kClipboardName[] = "clipboard";

int CollCount();
// Entry n, 1 ≤ n ≤ CollCount().
colltype& CollEntry(int n);

enum class TAddResult { Added, Full, NoPicture, NoMemory };

// Appends an entry for `picture` (which stays the caller's): a copy of the picture when keepCopy
// is set, and a thumbnail fitted into ThumbWidth × ThumbHeight of the settings by FitDown. An empty
// picture adds nothing (NoPicture).
TAddResult AddToCollection(const TPixelBuffer& picture, bool keepCopy, const std::string& fileName);
// A shortcut entry from a picture decoded reduced: `picture` is the true trueWidth × trueHeight
// picture scaled down; the thumbnail gets the size FitDown gives the true picture.
TAddResult AddShortcutReduced(const TPixelBuffer& picture, uint32_t trueWidth, uint32_t trueHeight,
                              const std::string& fileName);
// The size FitDown gives a width × height picture in a boxWidth × boxHeight box (never below 1).
void ThumbSize(uint32_t width, uint32_t height, int32_t boxWidth, int32_t boxHeight, uint32_t& thumbWidth,
               uint32_t& thumbHeight);
// Makes entry n's thumbnail fit the box again: a thumbnail larger than the box is shrunk; a picture
// entry's thumbnail smaller than the box on both sides is made again from its picture. True when
// the thumbnail changed.
bool RefitThumb(int n, int32_t boxWidth, int32_t boxHeight);

// Frees the entry's buffers and closes the gap; nothing for n outside 1..count.
void DeleteCollEntry(int n);
void DeleteAllCollEntries();
// Entry a to position b (b ≤ a): entries b..a−1 move up by one. Nothing when the count is below 2
// or the positions are not entries.
void MoveCollEntry(int a, int b);
// Swaps two entries (the window's Alt+arrow moves).
void SwapCollEntries(int a, int b);
int CountMarked();

// Entry n's picture: a picture entry's own Picture (owned = false: the caller must not free it), or
// the file loaded by LoadPicture into a new buffer (owned = true: the caller frees it). False for
// an n that is not an entry.
bool GetCollPicture(int n, TPixelBuffer& picture, bool& owned);

// Puts a picture entry holding a copy of `picture` in entry n's place, keeping its name and mark
// (a full table has room once the old entry is gone). False when n is not an entry or the copy
// cannot be made; the entry is then unchanged, or removed when it had to make room.
bool ReplaceCollEntryWithPicture(int n, const TPixelBuffer& picture);

// Bytes of entry n: thumbnail plus, for a picture entry, picture (4 bytes per pixel).
uint64_t CollEntryMemory(int n);

enum class TOperationKeys { None, Shift, Ctrl };
// Chooses the operation set and returns its size. `current` is the current entry, 0 for none.
int SelectOperationSet(bool pictures, bool shortcuts, TOperationKeys keys, int current);
int OperationSetSize();
// The numbers of the entries in the set, in table order.
std::vector<int> OperationSetEntries();

// Moves the set's entries, in order, to positions 1, 2, …; nothing when the count is below 2 or
// the set is empty or holds every entry.
void GatherSet();

// Whether a file exists; the operations that look at files take it so tests can stand in.
using TFileExists = std::function<bool(const std::string&)>;
bool CollFileExists(const std::string& fileName);

// Embedding, in two steps around the add dialog: EmbedCandidates lists the files of the set's
// shortcut entries that exist (in table order); the dialog appends them as picture entries; then
// PlaceEmbedded(countBefore) puts each appended entry in the place of the shortcut it was made
// from (matched by file name, keeping the shortcut's mark) and drops the shortcut.
std::vector<std::string> EmbedCandidates(const TFileExists& exists = CollFileExists);
void PlaceEmbedded(int countBefore, const TFileExists& exists = CollFileExists);
// The set's picture entries whose file exists become shortcuts.
void ReleaseSet(const TFileExists& exists = CollFileExists);
void RemoveMissingShortcuts(const TFileExists& exists = CollFileExists);
// Later shortcuts with a file name equal (case-sensitive) to an earlier shortcut's are deleted.
void RemoveDuplicateShortcuts();
void UnmarkAll();
void InvertMarks();

// The size text of a byte count: below B "N" + six spaces; below B² "N[.d] KB" (a decimal below
// 10); else "N[.d] MB" (a decimal below 50); B = 1024 or 1000, digits truncated.
std::string CollSizeText(uint64_t value, bool kilo1024);

// The texts of the collection window, from the language table (UTF-8).
struct TCollStatus {
  std::string EntryLine;    // the status bar
  std::string SummaryLine;  // marked entries and the total memory
  std::string Hint;         // the status bar's hint
  std::string Caption;      // the window caption
};
TCollStatus CollStatusTexts(int current);

// The file name without folder, lower-cased (ASCII and Cyrillic letters).
std::string LowerFileName(const std::string& path);
// The file name without folder.
std::string FileNamePart(const std::string& path);

// Where the save command writes a picture entry named `fileName` into `folder` (ending in the
// separator): the file name with its extension replaced by that of save type `chosenType`; for
// chosenType 0 ("as is") the name is kept when the program writes its type, else ".bmp" takes the
// place of the extension. SaveType receives the save type to write with.
struct TSaveTarget {
  std::string Path;
  int SaveType = 0;
};
TSaveTarget CollSaveTarget(const std::string& folder, const std::string& fileName, int chosenType);

// The add dialog's remaining time after file i (from 0) of `total`, `elapsedMs` since the start:
// (elapsed div (i + 1)) × (total − i − 1) div 1000 seconds as "h:mm:ss", "m:ss" or "0:ss".
std::string RemainingTimeText(int64_t elapsedMs, int i, int total);
