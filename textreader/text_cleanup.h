// Code-page detection and change, and the clean-ups of a loaded document (blank special
// characters, remove page numbers, collapse runs of empty lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textreader/code_pages.h"
#include "textreader/text_doc.h"

// Guesses the Cyrillic code page (1 Windows-1251, 2 DOS 866, 3 KOI8-R) of `size` bytes: the
// Russian one-letter words first, then the frequency of А а И и Т т О о, then the number of
// bytes that would be letters. Looks at no more than the first 5,000,000 bytes.
int DetectCodePage(const uint8_t* data, size_t size);

// The table that re-reads bytes now in page 1 (but read from a file in `current`) as page
// `wanted`: first back to the file's bytes, then from `wanted` to page 1.
TranslationTable ChangeCodePageTable(int current, int wanted);
// Applies ChangeCodePageTable to the whole text block; nothing happens when the pages are equal.
// Lines are not re-split: line terminators are below 0x80.
void ChangeCodePage(TTextDoc& doc, int current, int wanted);

// True when the user's language (LC_ALL, LC_MESSAGES or LANG, the first one set) is Russian.
bool UserLanguageIsRussian();
// Blanks control characters, "@", "|", "~" and DEL; with `russian` also the Windows-1251 codes
// 0x80..0xBF that are not letters or common punctuation. Letters 0xC0..0xFF always stay.
TranslationTable SpecialCharacterTable(bool russian);
void BlankSpecialCharacters(TTextDoc& doc, bool russian);

// Line classes of the clean-ups: 0 only blanks (or nothing), 1 only blanks, "-" and digits with
// at least one "-" or digit, 2 anything else.
int ClassifyLine(std::string_view line);

// Recognises page-number lines ("- 5 -", "6", " 7 ") and remembers the last number it saw, so
// that a number is taken as a page number only when it is below 3 or follows the previous one
// by 1 or 2. Numbers above 999 are never page numbers and leave the memory alone.
class TPageNumberRecogniser {
 public:
  // `line` holds blanks, "-" and digits (tabs already expanded).
  bool Recognise(std::string_view line);
  int Memory() const { return memory_; }
  void Reset() { memory_ = 0; }

 private:
  int memory_ = 0;
};

// Blanks (fills with spaces) every class-1 line the recogniser takes as a page number.
void RemovePageNumbers(TTextDoc& doc, TPageNumberRecogniser& recogniser);
// Removes from the index all but the last line of every run of blank (class 0) lines.
void CollapseEmptyLines(TTextDoc& doc);
