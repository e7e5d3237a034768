// The content analysis of a book: how strongly it belongs to four genres (science fiction,
// fantasy, action, love), counted from a vocabulary of word stems and short phrases, and in the
// extended form the book's proper names with their frequencies, inflected Russian forms merged,
// and the known book series recognised by their characters' names. All text is Windows-1251.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/text_doc.h"

inline constexpr int kGenreCount = 4;  // 1 science fiction, 2 fantasy, 3 action, 4 love
// Name candidates collected from one book at most.
inline constexpr size_t kMaxNameCandidates = 1000000;

// ----- the built-in data (genre_data.cpp), Windows-1251, lower case

// Vocabulary rows: a category digit and a stem; a stem may end with a space (the word must end
// there). Sorted by the text after the digit, ascending in byte order.
const std::vector<std::string>& GenreVocabulary();
// Phrase rows: a category digit and a pattern; "*" stands for the rest of a word. Sorted.
const std::vector<std::string>& GenrePhrases();
// Known books: "flag|author|title|name|name...", flag 1 a series (three quarters of the names
// suffice), 0 every name needed. Names keep their capitals.
const std::vector<std::string>& KnownBooks();
// Words of three letters or fewer that are never names (sorted).
const std::vector<std::string>& ShortStopwords();
// Endings that make another form of a word when appended.
const std::vector<std::string>& NameSuffixEndings();
// Groups of word tails: two tails in one group mark forms of one word.
const std::vector<std::vector<std::string>>& NameEndingGroups();

// ----- matching

// The letter table: Latin and Cyrillic letters to lower case, "Ё"/"ё" to "е", anything else to a
// space.
const std::array<uint8_t, 256>& GenreLetterTable();

// The genre counting state of one analysis: the vocabulary split into a category array and the
// first-letter index, and the four counters.
class TGenreMatcher {
 public:
  TGenreMatcher();
  // Counts the genre words and phrases of one document line.
  void CountLine(std::string_view line);
  const std::array<long, kGenreCount>& Counters() const { return counters_; }

 private:
  std::vector<std::string_view> stems_;  // the vocabulary without the digit
  std::vector<uint8_t> categories_;      // 0..3 per vocabulary row
  std::array<int32_t, 256> first_{};     // first row starting with a byte, -1 for none
  std::array<long, kGenreCount> counters_{};
  std::string work_;
};

// Collects the capitalised words and word groups of the lines it is given (the candidates for
// proper names). The sentence-start state carries over from line to line.
class TNameCollector {
 public:
  void CollectLine(std::string_view line);
  std::vector<std::string>& Candidates() { return candidates_; }
  const std::vector<std::string>& Candidates() const { return candidates_; }

 private:
  void Keep(std::string_view candidate);
  std::vector<std::string> candidates_;
  bool sentence_start_ = true;
};

// Whether two words (any case) are forms of one word by the suffix endings and ending groups.
bool FormsOfOneWord(std::string_view a, std::string_view b);

struct TNameCount {
  std::string Text;
  long Count = 0;
};

// Sorts and counts the candidates and merges the inflected forms of one name (the form met most
// often names the entry). The candidates are consumed.
std::vector<TNameCount> CountNames(std::vector<std::string>&& candidates);

// The rows of KnownBooks whose characters occur among the candidates.
std::vector<size_t> RecogniseKnownBooks(const std::vector<std::string>& candidates);

// The language texts of the result list.
struct TAnalysisTexts {
  std::string KnownBooks;   // heading of the recognised books
  std::string Author;       // put before the author
  std::string Title;        // put before the title
  std::string Frequencies;  // heading of the frequency list
  std::string Band;         // "frequency" in the band lines
};

// The result list: the recognised books, then the names in four frequency bands, each line
// padded with dots to a common width and ending with its count. Rare names that are chapter
// headings are left out.
std::vector<std::string> NameList(const std::vector<TNameCount>& names, const std::vector<size_t>& books,
                                  const TAnalysisTexts& texts);

// ----- the whole analysis

struct TAnalysisResult {
  std::array<long, kGenreCount> Counters{};
  bool Stopped = false;
  std::vector<std::string> List;  // extended form, not stopped: the result list
};

// Called after (line count div 200) lines (at least every line), at most every `refresh` apart,
// and at the last line, with the lines done, the total and the counters so far; answering false
// stops the scan (the counters are kept, no list is made).
using TAnalysisProgress =
    std::function<bool(size_t done, size_t total, const std::array<long, kGenreCount>& counters)>;

TAnalysisResult AnalyseDocument(const TTextDoc& doc, bool extended, const TAnalysisTexts& texts,
                                const TAnalysisProgress& progress = {},
                                std::chrono::milliseconds refresh = std::chrono::milliseconds(100));
