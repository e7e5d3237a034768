// The reader's document: one block of single-byte text (Windows-1251 once loaded) and an index of
// its lines.
//
// A TTextDoc owns its text block (Size bytes followed by eight zero bytes) and its line index.
// Line terminators inside the block are overwritten with zero bytes by SplitLines, so a line is
// always read through its TLineRef (pointer, length) and never as a terminated string. A loaded
// document has at least one line. Moving a document keeps every line pointer valid (the block
// itself never moves); documents are not copyable.
//
// Line numbers given to the functions below are 1-based, as the reader's menus count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One line of the index: where it starts in the text block, its length (65535 for any longer
// line) and flags (0 after splitting; the editor and bookmarks mark lines with them).
struct TLineRef {
  char* Ptr = nullptr;
  uint16_t Length = 0;
  uint16_t Flags = 0;
};

// Longest recorded line length; longer lines are cut to this in the index.
inline constexpr uint32_t kMaxLineLength = 65535;
// Column of the optional hard wrap ("split long lines").
inline constexpr int kWrapColumn = 77;

// The text block's memory: zero-filled, and for big books mapped on huge pages so that filling it
// costs few page faults.
struct TTextBlockFree {
  void operator()(char* block) const;
};
using TTextBlock = std::unique_ptr<char[], TTextBlockFree>;
// A new zero-filled block of `size` bytes; empty when the memory is not to be had.
TTextBlock NewTextBlock(size_t size);

struct TTextDoc {
  TTextBlock Text;               // Size + 8 bytes, zero-filled past Size
  std::vector<TLineRef> Lines;   // Count entries
  size_t Size = 0;               // number of text bytes
  size_t JoinedLength = 0;       // result of the last MeasureLines / JoinLines

  size_t Count() const { return Lines.size(); }
  bool Loaded() const { return Text != nullptr && !Lines.empty(); }
  // The bytes of line `line` (1-based); empty for a number out of range.
  std::string_view Line(size_t line) const;
  // Frees the block and the index.
  void Clear();
};

// Makes a document whose block holds `bytes` (not yet split: no lines).
TTextDoc MakeTextDoc(std::string_view bytes);

// Splits the block into lines: normalises line breaks, wraps at `wrap_width` (0 = no wrapping)
// and builds the index. Any previous index is replaced.
void SplitLines(TTextDoc& doc, int wrap_width);

// A copy of line `line` (1-based); empty when out of range.
std::string GetLine(const TTextDoc& doc, size_t line);
// Overwrites line `line` in place with `text`, cut to the room the line has (the distance to the
// next line's start, or to the end of the text for the last line); the rest of the room is
// zero-filled. Returns the number of bytes written (0 when the line does not exist).
size_t SetLine(TTextDoc& doc, size_t line, std::string_view text);
// Sum of the lengths of lines first..last plus 2 per line; stored in doc.JoinedLength.
size_t MeasureLines(TTextDoc& doc, size_t first, size_t last);
// Lines first..last (clamped to the document) joined with CR LF, without a trailing line break.
std::string JoinLines(TTextDoc& doc, size_t first, size_t last);
// Removes lines first..last from the index (the text block is untouched).
void DeleteLines(TTextDoc& doc, size_t first, size_t last);
// Length of the longest line of the index.
size_t LongestLine(const TTextDoc& doc);

// One document from two: every line of `old_doc`, an empty line, every line of `new_doc`; split
// with `wrap_width`. Both inputs are freed.
TTextDoc AppendDocuments(TTextDoc&& old_doc, TTextDoc&& new_doc, int wrap_width);
