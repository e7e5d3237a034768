// Finding a text line by line in the reader's document, forwards and backwards, with or without
// regard to case (Windows-1251 case rules), and the history of search texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/text_doc.h"

// The search state kept while the library is loaded.
struct TSearchState {
  std::vector<std::string> History;  // newest first
  std::string Text;                  // the current search text; empty: none
  bool CaseSensitive = false;
};

// An accepted search text goes to the top of the history unless it already stands there.
void RememberSearchText(std::vector<std::string>& history, const std::string& text);

enum class TFindResult { kFound, kNotFound, kBeep };

struct TFindOutcome {
  TFindResult Result = TFindResult::kBeep;
  long Cursor = 0;  // the line to select afterwards (0: none)
};

// The first line in from..to (1-based, inclusive; backwards when from > to) that contains `text`;
// 0 when none does.
size_t FindLine(const TTextDoc& doc, std::string_view text, bool case_sensitive, size_t from, size_t to);

// Find next from the cursor: beep at the last line; else the next match after the cursor, or
// not found with the cursor where it was.
TFindOutcome FindNext(const TTextDoc& doc, std::string_view text, bool case_sensitive, long cursor);
// Find previous: beep at line 1 or above; else the nearest match before the cursor, or not found
// with the cursor 0.
TFindOutcome FindPrevious(const TTextDoc& doc, std::string_view text, bool case_sensitive, long cursor);
