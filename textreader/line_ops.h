// The reader's line operations on Windows-1251 text: changing lines of a loaded document (with the
// text block rebuilt when lines need more room), case changes, letter spacing, Roman and Arabic
// numerals, centring, paragraph formatting, transliteration, sorting and reversing.
//
// The text functions take one line and return the new line; the document functions work on the
// lines first..last (1-based) of a document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/text_doc.h"

// ----- the document and its block

// The bytes line `line` may take in place: up to the next line's start in the block (or the end
// of the text for the last line). 0 for a line that does not exist.
size_t LineRoom(const TTextDoc& doc, size_t line);
// Replaces lines first, first+1, ... by `texts` (each cut to the longest recorded line length).
// When every text fits its line's room the lines are overwritten in place; otherwise the block is
// rebuilt in index order, every line whole. False (and the document unchanged) when the new block
// cannot be had.
bool ReplaceLines(TTextDoc& doc, size_t first, const std::vector<std::string>& texts);
// Makes the room of line `line` at least `room` bytes (rebuilding the block when it is smaller).
bool EnsureRoom(TTextDoc& doc, size_t line, size_t room);
// The texts of lines first..last (clamped).
std::vector<std::string> LinesOf(const TTextDoc& doc, size_t first, size_t last);
// Removes lines first..last and answers the line to select afterwards: the one that now stands at
// `first`, or the last line. Deleting every line leaves one empty line.
size_t DeleteSelectedLines(TTextDoc& doc, size_t first, size_t last);

// ----- single lines

std::string ToUpperCase(std::string_view line);
std::string ToLowerCase(std::string_view line);
// "A b c" -> "Abc": drops each single space between two non-spaces whose far neighbours are
// spaces or line ends.
std::string JoinSpacedLetters(std::string_view line);
// "Abc def" -> "A b c  d e f".
std::string SpreadLetters(std::string_view line);

// Value of a run of Roman letters, read greedily (M, CM, D, CD, C, XC, L, XL, X, IX, V, IV, I,
// never going back to a larger symbol); characters left over are ignored.
uint64_t RomanValue(std::string_view run);
// The greedy Roman form of value (4000 is MMMM); empty for 0.
std::string RomanOf(uint64_t value);
// Every stand-alone run of "IVXLCDM" becomes its decimal value.
std::string RomanToArabic(std::string_view line);
// Every stand-alone run of digits with a value above 0 becomes its Roman form. Numbers whose
// Roman form would not fit in a line (65,536,000 and above) stay as they are.
std::string ArabicToRoman(std::string_view line);

// Cyrillic to Latin and back (the reader's own scheme: Щ -> "Sh'", "zh" -> ж, ...).
std::string TransliterateToLatin(std::string_view line);
std::string TransliterateToCyrillic(std::string_view line);

// ----- line ranges

// The centring width of lines first..last: the longest of the up to 100 lines after `last`, or,
// when `last` is the last line, of the lines from 100 before `first` up to `first`.
size_t CentreWidth(const TTextDoc& doc, size_t first, size_t last);
// One line centred in `width` (tabs expanded, leading spaces removed).
std::string CentreLine(std::string_view line, size_t width);

// Paragraph formatting of one line in `width` columns. `heading` tells that the line is a chapter
// heading (then it is centred, as a scene separator is).
std::string FormatLine(std::string_view line, size_t width, bool heading);
// The formatting width of a document: min(longest line, 128).
size_t FormatWidth(const TTextDoc& doc);
// A line of no word characters but something else: "* * *", "---".
bool IsSceneSeparator(std::string_view line);

// Sorted ascending by byte value (case-sensitive); reversed.
std::vector<std::string> SortedLines(std::vector<std::string> lines);
std::vector<std::string> ReversedLines(std::vector<std::string> lines);
