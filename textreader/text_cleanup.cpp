/*
 * Guesses the Cyrillic code page of raw bytes, re-encodes a document's block between pages, and
 * cleans a split document in place. Detection scores pages 1 to 3 with BestPage in up to three
 * passes, each stricter than the next is lenient. The blanking and page-number passes overwrite
 * bytes without changing line lengths. CollapseEmptyLines edits only the line index. The
 * page-number recogniser keeps its memory across lines and calls, so the caller decides when to
 * Reset it.
 */
#include "textreader/text_cleanup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Upper bound on the bytes any detection pass reads.
constexpr size_t kDetectLimit = 5000000;
// Upper bound on the bytes the last, letter-counting pass reads.
constexpr size_t kLetterCountLimit = 1000000;

// Windows-1251 "АаВвИиКкОоСсУуЯя" and "АаИиТтОо".
constexpr uint8_t kOneLetterWords[] = {0xC0, 0xE0, 0xC2, 0xE2, 0xC8, 0xE8, 0xCA, 0xEA,
                                       0xCE, 0xEE, 0xD1, 0xF1, 0xD3, 0xF3, 0xDF, 0xFF};
constexpr uint8_t kFrequentLetters[] = {0xC0, 0xE0, 0xC8, 0xE8, 0xD2, 0xF2, 0xCE, 0xEE};

// The page whose translation of `letters` has the highest histogram sum (lower page on ties).
template <size_t N>
int BestPage(const std::array<uint64_t, 256>& hist, const uint8_t (&letters)[N], uint64_t& best_sum) {
  // Page 1 is taken on the first round whatever its sum. A later page wins only with a strictly
  // greater sum, so ties keep the lower page.
  int best = 1;
  best_sum = 0;
  for (int page = 1; page <= 3; ++page) {
    // t maps a Windows-1251 byte to the byte the same letter has in `page`. The histogram is
    // therefore read at the letters' positions in that page.
    const TranslationTable t = BuildTranslation(kCpWindows1251, page);
    uint64_t sum = 0;
    for (uint8_t c : letters) sum += hist[t[c]];
    if (page == 1 || sum > best_sum) {
      best = page;
      best_sum = sum;
    }
  }
  return best;
}

bool AllowedLow(uint8_t c) {
  // Tab (0x09) is the only control code kept; CR, LF and zero bytes count as special too.
  if (c <= 0x08 || (c >= 0x0A && c <= 0x1F)) return false;
  return c != 0x40 && c != 0x7C && c != 0x7E && c != 0x7F;
}

bool AllowedHigh(uint8_t c) {
  switch (c) {
    case 0x82:
    case 0x85:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x96:
    case 0x97:
    case 0x99:
    case 0xA8:
    case 0xAA:
    case 0xAB:
    case 0xAD:
    case 0xAE:
    case 0xB8:
      return true;
    default:
      return c >= 0xBA && c <= 0xBF;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int DetectCodePage(const uint8_t* data, size_t size) {
  // An empty or null input defaults to Windows-1251.
  if (size == 0 || data == nullptr) return kCpWindows1251;
  const size_t m = std::min(size, kDetectLimit);
  std::array<uint64_t, 256> hist{};
  uint64_t best_sum = 0;
  // First pass, used only for more than 100 bytes: it counts each byte that stands between two
  // spaces, that is, one-letter words.
  if (size > 100) {
    for (size_t p = 0; p + 2 < m; ++p)
      if (data[p] == ' ' && data[p + 2] == ' ') ++hist[data[p + 1]];
    const int page = BestPage(hist, kOneLetterWords, best_sum);
    // Needs more than 9 hits and at least one per 500 bytes read; for m = 100,000 that means a sum
    // of 200 or more.
    if (best_sum > 9 && best_sum * 500 >= m) return page;
  }
  hist.fill(0);
  for (size_t p = 0; p < m; ++p) ++hist[data[p]];
  const int page = BestPage(hist, kFrequentLetters, best_sum);
  // Second pass over the whole histogram; here more than 9 hits of the frequent letters decide.
  if (best_sum > 9) return page;

  // Count of bytes that would be letters when read in each page.
  const size_t k = std::min(m, kLetterCountLimit);
  std::array<uint64_t, 256> all{};
  for (size_t p = 0; p < k; ++p) ++all[data[p]];
  int best = kCpWindows1251;
  uint64_t best_count = 0;
  for (int c = 1; c <= 3; ++c) {
    // This table maps page c to page 1. It counts the high bytes that would become letters (0xC0
    // and up) when read as page c; with no such byte the result stays Windows-1251.
    const TranslationTable t = BuildTranslation(c, kCpWindows1251);
    uint64_t count = 0;
    for (int x = 0x80; x < 256; ++x)
      if (t[x] >= 0xC0) count += all[x];
    if (count > best_count) {
      best = c;
      best_count = count;
    }
  }
  return best;
}

TranslationTable ChangeCodePageTable(int current, int wanted) {
  const TranslationTable back = BuildTranslation(kCpWindows1251, current);
  const TranslationTable forward = BuildTranslation(wanted, kCpWindows1251);
  TranslationTable t{};
  // Composition: byte x goes back to the file's byte in `current`, then is read as `wanted` into
  // page 1.
  for (int x = 0; x < 256; ++x) t[x] = forward[back[x]];
  return t;
}

void ChangeCodePage(TTextDoc& doc, int current, int wanted) {
  if (current == wanted || doc.Text == nullptr) return;
  ApplyTranslation(ChangeCodePageTable(current, wanted), reinterpret_cast<uint8_t*>(doc.Text.get()),
                   doc.Size);
}

bool UserLanguageIsRussian() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // Only the first non-empty variable decides. LC_ALL=en_US gives false even when LANG starts
    // with "ru".
    if (value != nullptr && *value != 0) return std::strncmp(value, "ru", 2) == 0;
  }
  return false;
}

TranslationTable SpecialCharacterTable(bool russian) {
  TranslationTable t = IdentityTranslation();
  for (int c = 0; c < 0x80; ++c)
    if (!AllowedLow(static_cast<uint8_t>(c))) t[c] = ' ';
  // Without `russian`, bytes 0x80 and above are left as they are.
  if (russian)
    for (int c = 0x80; c < 0xC0; ++c)
      if (!AllowedHigh(static_cast<uint8_t>(c))) t[c] = ' ';
  return t;
}

void BlankSpecialCharacters(TTextDoc& doc, bool russian) {
  if (doc.Text == nullptr) return;
  ApplyTranslation(SpecialCharacterTable(russian), reinterpret_cast<uint8_t*>(doc.Text.get()), doc.Size);
}

int ClassifyLine(std::string_view line) {
  bool marks = false;
  for (char c : line) {
    if (IsBlank(c)) continue;
    if (c == '-' || (c >= '0' && c <= '9')) {
      marks = true;
      continue;
    }
    // Stops at the first character that is not a blank, "-" or a digit.
    return 2;
  }
  return marks ? 1 : 0;
}

bool TPageNumberRecogniser::Recognise(std::string_view line) {
  // Rows: states 1..7; columns: blank, "-", digit, end. 8 accepts, 9 rejects.
  static constexpr uint8_t kNext[7][4] = {
      {1, 2, 4, 9}, {3, 2, 4, 9}, {3, 9, 4, 9}, {5, 6, 4, 8}, {5, 6, 9, 8}, {7, 6, 9, 8}, {7, 9, 9, 8},
  };
  // Characters other than blanks, "-" and digits are skipped without a state change. The table
  // accepts one run of digits with dashes and blanks around it. "- 5 -" runs 1→2→3→4→5→6→8, while
  // "5 5" and a line with no digit reach 9.
  int state = 1;
  uint64_t value = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    int cls;
    if (i == line.size()) {
      cls = 3;
    } else {
      const char c = line[i];
      if (IsBlank(c)) {
        cls = 0;
      } else if (c == '-') {
        cls = 1;
      } else if (c >= '0' && c <= '9') {
        cls = 2;
        // All digits go into one value, capped at 1,000,000 so that a long digit run cannot
        // overflow.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 1000000);
      } else {
        continue;
      }
    }
    state = kNext[state - 1][cls];
    if (state == 9) return false;
    if (state == 8) break;
  }
  // Returns before memory_ is updated, so a rejected or over-large number leaves the memory alone.
  if (state != 8 || value > 999) return false;
  const int v = static_cast<int>(value);
  // With memory 5, "7" is accepted and "9" is not; the memory still moves to 9, so a following
  // "10" is accepted.
  const bool yes = v < 3 || v == memory_ + 1 || v == memory_ + 2;
  memory_ = v;
  return yes;
}

void RemovePageNumbers(TTextDoc& doc, TPageNumberRecogniser& recogniser) {
  std::string expanded;
  for (TLineRef& ref : doc.Lines) {
    const std::string_view line(ref.Ptr, ref.Length);
    if (ClassifyLine(line) != 1) continue;
    expanded.clear();
    for (char c : line) {
      if (c == '\t')
        expanded.append(8, ' ');
      else
        expanded.push_back(c);
    }
    // The line keeps its index entry and length; only its bytes become spaces.
    if (recogniser.Recognise(expanded)) std::memset(ref.Ptr, ' ', ref.Length);
  }
}

void CollapseEmptyLines(TTextDoc& doc) {
  // From the last line to the first, a blank line directly above another blank line goes; then
  // the index is compacted in one pass.
  std::vector<bool> drop(doc.Lines.size(), false);
  bool previous_empty = false;
  for (size_t i = doc.Lines.size(); i-- > 0;) {
    // Line is 1-based, hence i + 1. For the lines text, empty, empty, empty, text, the scan keeps
    // the third empty line and drops the first two.
    if (ClassifyLine(doc.Line(i + 1)) != 0) {
      previous_empty = false;
    } else if (previous_empty) {
      drop[i] = true;
    } else {
      previous_empty = true;
    }
  }
  size_t out = 0;
  for (size_t i = 0; i < doc.Lines.size(); ++i)
    if (!drop[i]) doc.Lines[out++] = doc.Lines[i];
  doc.Lines.resize(out);
}
