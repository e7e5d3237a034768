// The table of contents of a plain-text book: recognising heading lines (chapter words with a
// number, number-only lines, stand-alone prologue words), the scan over a document, the
// upper-case fallback and the mark of the current reading position. All text is Windows-1251.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/text_cleanup.h"
#include "textreader/text_doc.h"

// Decides whether a line is a heading and at which level (1 volume, 2 book, 3 part, 4 chapter,
// 5 number-only). Number-only headings go through the document's page-number recogniser and
// share its memory, so chapter numbers must run 1, 2, 3 ... (or skip one, or be below 3).
class THeadingRecogniser {
 public:
  explicit THeadingRecogniser(TPageNumberRecogniser& pages) : pages_(pages) {}

  bool IsHeading(std::string_view text);
  // The same with the page-number memory, the level and the number-only flag left as they were.
  bool IsHeadingQuiet(std::string_view text);

  int Level() const { return level_; }
  bool NumberOnly() const { return number_only_; }

 private:
  TPageNumberRecogniser& pages_;
  int level_ = 5;
  bool number_only_ = false;
};

// Runs of spaces become one, spaces beside a non-word character go, and a leading space goes.
std::string NormaliseSpaces(std::string_view text);
// A text longer than four characters without two adjacent word characters loses every single
// space between two word characters ("Г Л А В А" becomes "ГЛАВА").
std::string CollapseSpacedLetters(std::string_view text);
// "*  Title *" gives "Title": the trimmed text between a leading star and a second star followed
// only by spaces; other texts are returned unchanged.
std::string StarredTitle(std::string_view text);

struct TContentsEntry {
  std::string Text;  // indented by its level, Windows-1251
  size_t Line = 0;   // 1-based document line
};

// Called every (line count div 50) lines with the lines done and the total; answering false
// stops the scan (the entries found so far are kept).
using TScanProgress = std::function<bool(size_t done, size_t total)>;

// The headings of `doc`, top level indented by one space; when none is found, the upper-case
// lines standing between blank lines. `pages` is the document's page-number recogniser.
std::vector<TContentsEntry> ScanContents(const TTextDoc& doc, TPageNumberRecogniser& pages,
                                         const TScanProgress& progress = {});

// Marks the last entry at or before `last_visible` with an arrow and returns its index; without
// one returns 0 (the first entry) and marks nothing. -1 for an empty list.
int MarkCurrentPosition(std::vector<TContentsEntry>& entries, size_t last_visible);

inline constexpr char kContentsArrow[] = "       <---";
