// The bookmark list of the reader (at most 100, newest first) and what the bookmark window and
// the reader do with it: adding, deleting, moving, the question whether to update the bookmark
// opened from the list, and the layout arithmetic of the bookmark grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/reader_config.h"

// Flag bits of a bookmark: the four encoding ticks and the expanded mode.
inline constexpr int32_t kBookmarkExpanded = 16;
inline int32_t CleanupFlagBit(int tag) { return 1 << (tag - 1); }

// The new bookmark becomes row 1 with its opened flag set, the others move down with their flags
// cleared. False (nothing changes) with 100 bookmarks present.
bool AddBookmark(std::vector<TBookmark>& list, TBookmark bookmark);
// Removes row `row` (0-based) and answers the row to select: the same number, or the last row
// (-1 when the list is empty).
int DeleteBookmark(std::vector<TBookmark>& list, int row);
// Swaps row `row` with its neighbour `delta` (-1 up, +1 down) rows away; answers the row of the
// moved bookmark (unchanged at either end).
int MoveBookmark(std::vector<TBookmark>& list, int row, int delta);
// Marks row `row` as opened from the list (and no other).
void MarkOpened(std::vector<TBookmark>& list, int row);

enum class TUpdateAnswer { kYes, kNo, kCancel };

// The update question asked before another file is opened and before the reader closes: for the
// bookmark opened from the list (if any) the flag is cleared and `current` (the state now, taken
// as a bookmark) compared with it; when they differ `ask` decides: Yes stores `current` in it, No
// leaves it, Cancel sets the flag again. Answers false when the action is to stop (Cancel).
bool AskBookmarkUpdate(std::vector<TBookmark>& list, const TBookmark& current,
                       const std::function<TUpdateAnswer()>& ask);

// ----- the bookmark grid

// The file name without its folder, shortened from the end with "..." until `width` answers that
// it fits in `room`, never below four characters before the "...".
std::string ShortenedName(const std::string& name, int room,
                          const std::function<int(const std::string&)>& width);

struct TGridColumns {
  int Number = 0, Name = 0, Position = 0, Path = 0;
};
// Column widths from the widths of the texts: the bookmark count followed by "0", "100.0%", the
// widest file name and the widest path, in a grid `client` pixels wide.
TGridColumns BookmarkColumns(int count_text, int percent_text, int widest_name, int widest_path, int client);

// Background of an unselected cell of columns 1..3 in row `row` (0-based): the button face
// lightened by 2 x 19 per channel for odd rows, that shade darkened by 19 for even rows.
uint32_t BookmarkRowShade(uint32_t button_face_rgb, int row);
