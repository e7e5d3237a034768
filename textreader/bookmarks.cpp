/*
 * Works on a bookmark vector kept newest first, in which the FromList flag marks the bookmark
 * opened from the list. Each function here leaves at most one bookmark flagged: AddBookmark and
 * MarkOpened set the flag, and AskBookmarkUpdate consumes it. The last functions are layout
 * arithmetic for the bookmark grid.
 */
#include "textreader/bookmarks.h"

#include <algorithm>

bool AddBookmark(std::vector<TBookmark>& list, TBookmark bookmark) {
  if (list.size() >= kMaxBookmarks) return false;
  for (TBookmark& b : list) b.FromList = false;
  bookmark.FromList = true;
  list.insert(list.begin(), std::move(bookmark));
  return true;
}

int DeleteBookmark(std::vector<TBookmark>& list, int row) {
  if (row >= 0 && row < static_cast<int>(list.size())) list.erase(list.begin() + row);
  if (list.empty()) return -1;
  // A row out of range erases nothing, and the answer is clamped: deleting row 4 of 5 selects row
  // 3, and a negative row selects 0.
  return std::clamp(row, 0, static_cast<int>(list.size()) - 1);
}

int MoveBookmark(std::vector<TBookmark>& list, int row, int delta) {
  const int other = row + delta;
  if (row < 0 || row >= static_cast<int>(list.size()) || other < 0 || other >= static_cast<int>(list.size()))
    return row;
  std::swap(list[static_cast<size_t>(row)], list[static_cast<size_t>(other)]);
  return other;
}

void MarkOpened(std::vector<TBookmark>& list, int row) {
  for (size_t i = 0; i < list.size(); ++i) list[i].FromList = static_cast<int>(i) == row;
}

bool AskBookmarkUpdate(std::vector<TBookmark>& list, const TBookmark& current,
                       const std::function<TUpdateAnswer()>& ask) {
  const auto it = std::find_if(list.begin(), list.end(), [](const TBookmark& b) { return b.FromList; });
  if (it == list.end()) return true;
  // The flag is cleared before the comparison, so Yes and No both leave no bookmark marked. Only
  // Cancel restores it, which keeps the question pending. A null ask counts as No.
  it->FromList = false;
  if (*it == current) return true;
  switch (ask ? ask() : TUpdateAnswer::kNo) {
    case TUpdateAnswer::kYes:
      *it = current;
      it->FromList = false;
      return true;
    case TUpdateAnswer::kNo:
      return true;
    case TUpdateAnswer::kCancel:
      it->FromList = true;
      return false;
  }
  return true;
}

std::string ShortenedName(const std::string& path, int room,
                          const std::function<int(const std::string&)>& width) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (width(name) <= room) return name;
  // UTF-8 names are cut before whole characters.
  auto back = [](const std::string& s, size_t n) {
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
    return n;
  };
  size_t keep = name.size();
  std::string shown = name;
  // back moves each cut onto the lead byte of a multi-byte character, so a whole character is
  // dropped each time. keep never goes below 4, and a name of four bytes or fewer that is still
  // too wide is returned whole. Example: "abcdefgh" tries "abcdefg...", then "abcdef...", down to
  // "abcd...".
  while (keep > 4) {
    keep = back(name, keep - 1);
    if (keep < 4) keep = 4;
    shown = name.substr(0, keep) + "...";
    if (width(shown) <= room) break;
  }
  return shown;
}

TGridColumns BookmarkColumns(int count_text, int percent_text, int widest_name, int widest_path, int client) {
  TGridColumns c;
  c.Number = count_text + 10;
  c.Position = percent_text + 10;
  const int left = client - c.Number - c.Position;
  // Example: client 600, count_text 20 and percent_text 40 give Number 30, Position 50, left 520
  // and cap 346. A widest name of 200 then gives Name 210, and Path is at least 600-30-50-210 =
  // 310.
  const int cap = left >= 150 ? left * 2 / 3 : 150;
  const int name = std::min(widest_name, cap);
  c.Name = name < 100 ? 110 : name + 10;
  c.Path = std::max(widest_path + 10, client - c.Number - c.Position - c.Name);
  return c;
}

uint32_t BookmarkRowShade(uint32_t rgb, int row) {
  auto channel = [rgb](int shift, int delta) {
    int v = static_cast<int>((rgb >> shift) & 0xFF);
    v = std::min(255, v + 19);
    v = std::min(255, v + 19);
    if (delta < 0) v = std::max(0, v - 19);
    return static_cast<uint32_t>(v) << shift;
  };
  const int delta = row % 2 == 1 ? 1 : -1;
  return channel(16, delta) | channel(8, delta) | channel(0, delta);
}
