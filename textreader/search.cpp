/*
 * Searches the document line by line for a text, either byte for byte or through the Windows-1251
 * lower-case table, and keeps a history of search texts. FindLine walks a 1-based range in either
 * direction with a Boyer–Moore–Horspool searcher; FindNext and FindPrevious turn a cursor into
 * that range and into the outcome to show.
 */
#include "textreader/search.h"

#include <algorithm>
#include <functional>

#include "textreader/ansi_text.h"

namespace {

// Hash and equality through the lower-case table, held by the functors so that the searcher's
// inner loop does no function-local static look-up.
struct TLowerHash {
  // The hash maps through the same table as the equality, so two characters equal without case
  // always hash alike, as the searcher requires.
  const std::array<uint8_t, 256>* Lower = &AnsiLowerTable();
  size_t operator()(char c) const { return (*Lower)[static_cast<uint8_t>(c)]; }
};
struct TLowerEqual {
  const std::array<uint8_t, 256>* Lower = &AnsiLowerTable();
  bool operator()(char a, char b) const {
    return (*Lower)[static_cast<uint8_t>(a)] == (*Lower)[static_cast<uint8_t>(b)];
  }
};

}  // namespace

void RememberSearchText(std::vector<std::string>& history, const std::string& text) {
  if (text.empty()) return;
  // Only the top entry is compared, so the same text can appear again further down the history.
  if (history.empty() || history.front() != text) history.insert(history.begin(), text);
}

size_t FindLine(const TTextDoc& doc, std::string_view text, bool case_sensitive, size_t from, size_t to) {
  const size_t count = doc.Count();
  // A bound of 0 is outside the 1-based range, so it means no search.
  if (text.empty() || count == 0 || from == 0 || to == 0) return 0;
  from = std::min(from, count);
  to = std::min(to, count);
  const int step = from <= to ? 1 : -1;
  if (case_sensitive) {
    const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end());
    // Adding the size_t form of -1 wraps round, which steps backwards: from 5 to 1 visits 5, 4, 3,
    // 2, 1.
    for (size_t n = from;; n += static_cast<size_t>(step)) {
      const std::string_view line = doc.Line(n);
      // Lines shorter than the text cannot hold it and skip the searcher.
      if (line.size() >= text.size() && std::search(line.begin(), line.end(), searcher) != line.end())
        return n;
      if (n == to) break;
    }
    return 0;
  }
  const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end(), TLowerHash(), TLowerEqual());
  for (size_t n = from;; n += static_cast<size_t>(step)) {
    const std::string_view line = doc.Line(n);
    if (line.size() >= text.size() && std::search(line.begin(), line.end(), searcher) != line.end()) return n;
    if (n == to) break;
  }
  return 0;
}

TFindOutcome FindNext(const TTextDoc& doc, std::string_view text, bool case_sensitive, long cursor) {
  const long count = static_cast<long>(doc.Count());
  if (cursor >= count) return {TFindResult::kBeep, cursor};
  const long from = std::max(cursor + 1, 1L);
  const size_t hit =
      FindLine(doc, text, case_sensitive, static_cast<size_t>(from), static_cast<size_t>(count));
  if (hit != 0) return {TFindResult::kFound, static_cast<long>(hit)};
  return {TFindResult::kNotFound, cursor};
}

TFindOutcome FindPrevious(const TTextDoc& doc, std::string_view text, bool case_sensitive, long cursor) {
  if (cursor <= 1) return {TFindResult::kBeep, cursor};
  // A cursor beyond the document starts the backward search at its last line.
  const long from = std::min(cursor - 1, static_cast<long>(doc.Count()));
  const size_t hit = from >= 1 ? FindLine(doc, text, case_sensitive, static_cast<size_t>(from), 1) : 0;
  if (hit != 0) return {TFindResult::kFound, static_cast<long>(hit)};
  return {TFindResult::kNotFound, 0};
}
