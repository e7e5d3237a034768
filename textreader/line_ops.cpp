/*
 * Edits a loaded document's lines and rewrites single lines. Line edits go through LineRoom: when
 * new texts fit the bytes already between line starts they are written in place with SetLine,
 * otherwise Rebuild copies every line into a new block and swaps it into the document. The
 * single-line functions take a view and return a new string without touching the document;
 * RomanToArabic and ArabicToRoman share ReplaceRuns, and both transliterations share Capitalised
 * and UpperAt for their case rules. FormatLine uses IsSceneSeparator and the width from
 * FormatWidth; CentreLine uses the width from CentreWidth.
 */
#include "textreader/line_ops.h"

#include <algorithm>
#include <cstring>

#include "textreader/ansi_text.h"
#include "textreader/code_pages.h"

namespace {

// Texts longer than kMaxLineLength are cut, so the uint16_t length stored by Rebuild and SetLine
// is bounded by that limit.
std::string_view Cut(std::string_view text) {
  return text.substr(0, std::min<size_t>(text.size(), kMaxLineLength));
}

// Rebuilds the block in index order: line n gets texts[n] (or its own text) and room
// max(length + 1, rooms[n]), so that at least one zero byte follows each line.
bool Rebuild(TTextDoc& doc, const std::vector<std::string_view>& texts, const std::vector<size_t>& rooms) {
  // `texts` and `rooms` must both have one entry per existing line, since each line's Flags are
  // read from doc.Lines[i]. Example: texts "ab" and "" with rooms 0 and 5 take 3 and 5 bytes, so
  // total is 8.
  size_t total = 0;
  for (size_t i = 0; i < texts.size(); ++i) total += std::max(texts[i].size() + 1, rooms[i]);
  TTextBlock block = NewTextBlock(total + 8);
  if (!block) return false;
  std::vector<TLineRef> lines(texts.size());
  char* p = block.get();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].empty()) std::memcpy(p, texts[i].data(), texts[i].size());
    lines[i].Ptr = p;
    lines[i].Length = static_cast<uint16_t>(texts[i].size());
    lines[i].Flags = doc.Lines[i].Flags;
    p += std::max(texts[i].size() + 1, rooms[i]);
  }
  // The views in `texts` may point into the old block, so they are all copied before the old block
  // is replaced here.
  doc.Text = std::move(block);
  doc.Lines = std::move(lines);
  // Size excludes the 8 extra bytes allocated, so LineRoom of the last line ends at `total`.
  doc.Size = total;
  return true;
}

// Ordered from largest to smallest value; RomanOf and RomanValue both rely on that order.
constexpr struct {
  const char* Symbol;
  uint64_t Value;
} kRoman[] = {{"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100}, {"XC", 90}, {"L", 50},
              {"XL", 40},  {"X", 10},   {"IX", 9},  {"V", 5},    {"IV", 4},  {"I", 1}};

bool IsRomanChar(char c) { return std::string_view("IVXLCDM").find(c) != std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces every stand-alone run of characters of class `inRun` by convert(run); an empty result
// keeps the run.
template <typename InRun, typename Convert>
std::string ReplaceRuns(std::string_view line, InRun inRun, Convert convert) {
  // A run character whose left neighbour is a word character is copied alone and scanning moves on
  // one byte. A run is converted only when its right end is also followed by a non-word character
  // or the line end.
  std::string out;
  out.reserve(line.size());
  size_t i = 0;
  while (i < line.size()) {
    if (!inRun(line[i]) || (i > 0 && IsWordChar(line[i - 1]))) {
      out.push_back(line[i++]);
      continue;
    }
    size_t j = i;
    while (j < line.size() && inRun(line[j])) ++j;
    const std::string_view run = line.substr(i, j - i);
    std::string replaced;
    if (j >= line.size() || !IsWordChar(line[j])) replaced = convert(run);
    out += replaced.empty() ? std::string(run) : replaced;
    i = j;
  }
  return out;
}

// Lower-case Cyrillic 0xE0..0xFF to Latin.
constexpr const char* kToLatin[32] = {"a", "b",  "v",  "g",   "d", "e",  "zh", "z", "i",  "y", "k",
                                      "l", "m",  "n",  "o",   "p", "r",  "s",  "t", "u",  "f", "h",
                                      "c", "ch", "sh", "sh'", "'", "ji", "'",  "e", "yu", "ya"};
// Latin a..z to Cyrillic (UTF-8, converted once).
constexpr const char* kToCyrillic[26] = {"а", "б", "ц", "д",  "е", "ф", "г", "х", "и", "дж", "к",  "л", "м",
                                         "н", "о", "п", "кв", "р", "с", "т", "у", "в", "в",  "кс", "й", "з"};

// With `all` the whole piece is upper-cased, so a two-letter piece inside an upper-case word comes
// out as "ZH" rather than "Zh".
std::string Capitalised(std::string s, bool all) {
  if (all)
    AnsiUpperInPlace(s);
  else if (!s.empty())
    s[0] = AnsiUpper(s[0]);
  return s;
}

// False past the end, so the last letter of a line is judged by its left neighbour only.
bool UpperAt(std::string_view s, size_t i) { return i < s.size() && IsUpperLetter(s[i]); }

}  // namespace

size_t LineRoom(const TTextDoc& doc, size_t line) {
  if (line == 0 || line > doc.Lines.size() || !doc.Text) return 0;
  const TLineRef& ref = doc.Lines[line - 1];
  const char* end = doc.Text.get() + doc.Size;
  // The next line bounds the room only when it starts after this one. Otherwise the room runs to
  // the end of the text.
  if (line < doc.Lines.size() && doc.Lines[line].Ptr > ref.Ptr)
    end = std::min(end, static_cast<const char*>(doc.Lines[line].Ptr));
  return end > ref.Ptr ? static_cast<size_t>(end - ref.Ptr) : 0;
}

bool ReplaceLines(TTextDoc& doc, size_t first, const std::vector<std::string>& texts) {
  // A zero or past-the-end start, or no texts, changes nothing and counts as success.
  if (first == 0 || texts.empty() || first > doc.Count()) return true;
  // Texts beyond the last line are dropped. Example: with 5 lines, first = 4 and 3 texts, count is
  // 2.
  const size_t count = std::min(texts.size(), doc.Count() - first + 1);
  // In place only when the index runs forwards through the block (sorting rebuilds it so).
  bool fits = true;
  // Strictly rising pointers are needed because LineRoom only trusts the next line's start when it
  // lies higher.
  for (size_t i = 1; i < doc.Count() && fits; ++i)
    if (doc.Lines[i].Ptr <= doc.Lines[i - 1].Ptr) fits = false;
  for (size_t k = 0; k < count && fits; ++k)
    if (Cut(texts[k]).size() > LineRoom(doc, first + k)) fits = false;
  if (fits) {
    for (size_t k = 0; k < count; ++k) SetLine(doc, first + k, Cut(texts[k]));
    return true;
  }
  // Rooms of 0 give every line exactly its length plus one byte in the new block.
  std::vector<std::string_view> all(doc.Count());
  std::vector<size_t> rooms(doc.Count(), 0);
  for (size_t n = 1; n <= doc.Count(); ++n) all[n - 1] = doc.Line(n);
  for (size_t k = 0; k < count; ++k) all[first - 1 + k] = Cut(texts[k]);
  return Rebuild(doc, all, rooms);
}

bool EnsureRoom(TTextDoc& doc, size_t line, size_t room) {
  if (line == 0 || line > doc.Count()) return false;
  // The requested room is clamped first, so asking for more than kMaxLineLength never forces a
  // bigger rebuild.
  room = std::min<size_t>(room, kMaxLineLength);
  if (LineRoom(doc, line) >= room) return true;
  std::vector<std::string_view> all(doc.Count());
  std::vector<size_t> rooms(doc.Count(), 0);
  for (size_t n = 1; n <= doc.Count(); ++n) all[n - 1] = doc.Line(n);
  rooms[line - 1] = room;
  return Rebuild(doc, all, rooms);
}

std::vector<std::string> LinesOf(const TTextDoc& doc, size_t first, size_t last) {
  std::vector<std::string> out;
  // A first line of 0 counts as 1. A `last` before `first` yields an empty vector.
  if (first == 0) first = 1;
  last = std::min(last, doc.Count());
  for (size_t n = first; n <= last; ++n) out.emplace_back(doc.Line(n));
  return out;
}

size_t DeleteSelectedLines(TTextDoc& doc, size_t first, size_t last) {
  // Only taken when the document has lines; an empty document falls through, and the function then
  // answers 0.
  if (first <= 1 && last >= doc.Count() && doc.Count() > 0) {
    // A document keeps one line: deleting everything leaves it empty.
    DeleteLines(doc, 2, doc.Count());
    SetLine(doc, 1, "");
    return 1;
  }
  DeleteLines(doc, first, last);
  if (doc.Count() == 0) return 0;
  return std::min(std::max<size_t>(first, 1), doc.Count());
}

std::string ToUpperCase(std::string_view line) {
  std::string s(line);
  AnsiUpperInPlace(s);
  return s;
}

std::string ToLowerCase(std::string_view line) { return AnsiLowerCopy(line); }

std::string JoinSpacedLetters(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    // Example "A b c": the space at 1 has 'A' and 'b' as neighbours, a line start two before and a
    // space two after, so it is dropped. The same holds for the space at 3. Spaces between longer
    // words, as in "ab cd", stay.
    if (s[i] == ' ' && i >= 1 && i + 1 < n && s[i - 1] != ' ' && s[i + 1] != ' ' &&
        (i < 2 || s[i - 2] == ' ') && (i + 2 >= n || s[i + 2] == ' '))
      continue;
    out.push_back(s[i]);
  }
  return out;
}

// The first pass doubles each single space between two non-spaces, so word gaps stay wider than
// letter gaps. The second pass puts one space between every two adjacent non-spaces.
std::string SpreadLetters(std::string_view s) {
  std::string doubled;
  doubled.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    doubled.push_back(s[i]);
    if (s[i] == ' ' && i >= 1 && i + 1 < s.size() && s[i - 1] != ' ' && s[i + 1] != ' ')
      doubled.push_back(' ');
  }
  std::string out;
  out.reserve(doubled.size() * 2);
  for (size_t i = 0; i < doubled.size(); ++i) {
    out.push_back(doubled[i]);
    if (i + 1 < doubled.size() && doubled[i] != ' ' && doubled[i + 1] != ' ') out.push_back(' ');
  }
  return out;
}

uint64_t RomanValue(std::string_view run) {
  uint64_t value = 0;
  size_t k = 0;
  while (!run.empty()) {
    while (k < std::size(kRoman) && !run.starts_with(kRoman[k].Symbol)) ++k;
    if (k == std::size(kRoman)) break;
    value += kRoman[k].Value;
    run.remove_prefix(std::strlen(kRoman[k].Symbol));
  }
  return value;
}

std::string RomanOf(uint64_t value) {
  std::string out;
  for (const auto& r : kRoman)
    while (value >= r.Value) {
      out += r.Symbol;
      value -= r.Value;
    }
  return out;
}

std::string RomanToArabic(std::string_view line) {
  return ReplaceRuns(line, IsRomanChar, [](std::string_view run) { return std::to_string(RomanValue(run)); });
}

std::string ArabicToRoman(std::string_view line) {
  return ReplaceRuns(line, IsDigit, [](std::string_view run) -> std::string {
    // A run of more than 8 significant digits is refused before accumulating, so the value cannot
    // overflow uint64_t. Leading zeros, as in "00012", are allowed.
    const size_t firstDigit = std::min(run.find_first_not_of('0'), run.size());
    if (run.size() - firstDigit > 8) return {};
    uint64_t value = 0;
    for (char c : run) value = value * 10 + static_cast<uint64_t>(c - '0');
    // A zero run is kept as written. So is a value whose thousands count reaches kMaxLineLength,
    // because RomanOf writes one M per thousand.
    if (value == 0 || value / 1000 >= kMaxLineLength) return {};
    return RomanOf(value);
  });
}

std::string TransliterateToLatin(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    std::string piece;
    bool upper = false;
    // 0xC0..0xDF share the lower-case table through c - 0xC0 and are only flagged upper. Example:
    // the byte at 0xC6 looks up kToLatin[6], "zh".
    if (c >= 0xE0) {
      piece = kToLatin[c - 0xE0];
    } else if (c >= 0xC0) {
      piece = kToLatin[c - 0xC0];
      upper = true;
    } else if (c == 0xB8) {
      piece = "yo";
    } else if (c == 0xA8) {
      piece = "yo";
      upper = true;
    } else {
      out.push_back(s[i]);
      continue;
    }
    // An upper-case letter is written fully upper when either neighbour is upper, so all-caps
    // words stay all-caps.
    if (upper) piece = Capitalised(piece, UpperAt(s, i + 1) || (i > 0 && UpperAt(s, i - 1)));
    out += piece;
  }
  return out;
}

std::string TransliterateToCyrillic(std::string_view line) {
  static const struct TSeq {
    std::string Latin, Cyrillic;
  } kSeqs[] = {{"zh", Utf8ToCp1251("ж")}, {"ch", Utf8ToCp1251("ч")}, {"sh'", Utf8ToCp1251("щ")},
               {"sh", Utf8ToCp1251("ш")}, {"yu", Utf8ToCp1251("ю")}, {"ya", Utf8ToCp1251("я")},
               {"yo", Utf8ToCp1251("ё")}, {"ji", Utf8ToCp1251("ы")}};
  static const std::vector<std::string> kLetters = [] {
    std::vector<std::string> v;
    for (const char* l : kToCyrillic) v.push_back(Utf8ToCp1251(l));
    return v;
  }();
  // Sequences first, each everywhere in turn.
  std::string s(line);
  // The order of kSeqs matters: "sh'" is tried before "sh" so that the apostrophe form is not
  // split. Bytes produced by earlier passes are non-Latin and are not matched again by later
  // passes.
  for (const TSeq& seq : kSeqs) {
    std::string next;
    next.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
      bool match = i + seq.Latin.size() <= s.size();
      for (size_t k = 0; match && k < seq.Latin.size(); ++k) match = AnsiLower(s[i + k]) == seq.Latin[k];
      if (match) {
        // Only the first letter of the sequence decides the case, so "Zh" and "ZH" both give the
        // upper-case letter.
        next += IsUpperLetter(s[i]) ? ToUpperCase(seq.Cyrillic) : seq.Cyrillic;
        i += seq.Latin.size();
      } else {
        next.push_back(s[i++]);
      }
    }
    s = std::move(next);
  }
  // Then the single letters and the apostrophes.
  std::string out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const bool upper = c <= 'Z';
      // Upper- and lower-case Latin letters share kLetters through AnsiLower, and only the first
      // letter of the piece is upper-cased unless a neighbour is upper too.
      std::string piece = kLetters[static_cast<size_t>(AnsiLower(c) - 'a')];
      if (upper) piece = Capitalised(piece, UpperAt(s, i + 1) || (i > 0 && UpperAt(s, i - 1)));
      out += piece;
    } else if (c == '\'' && i > 0 && s[i - 1] != ' ') {
      out += IsUpperLetter(s[i - 1]) ? '\xDC' : '\xFC';  // Ь, ь
    } else {
      out.push_back(c);
    }
  }
  return out;
}

size_t CentreWidth(const TTextDoc& doc, size_t first, size_t last) {
  size_t from, to;
  if (last >= doc.Count()) {
    from = first > 100 ? first - 100 : 1;
    to = std::min(first, doc.Count());
  } else {
    from = last + 1;
    to = std::min(last + 100, doc.Count());
  }
  size_t width = 0;
  for (size_t n = from; n <= to; ++n) width = std::max(width, doc.Line(n).size());
  return width;
}

std::string CentreLine(std::string_view line, size_t width) {
  const std::string expanded = ExpandTabs(line);
  const std::string text(TrimLeft(expanded));
  if (text.empty() || text.size() >= width) return text;
  // Example: width 20 and a 7-byte text give (20 - 7) / 2 = 6 leading spaces.
  return std::string((width - text.size()) / 2, ' ') + text;
}

bool IsSceneSeparator(std::string_view line) {
  const std::string_view t = Trim(line);
  return !t.empty() && std::none_of(t.begin(), t.end(), IsWordChar);
}

size_t FormatWidth(const TTextDoc& doc) { return std::min<size_t>(LongestLine(doc), 128); }

std::string FormatLine(std::string_view raw, size_t width, bool heading) {
  std::string line = ExpandTabs(raw);
  // Only one trailing space is removed; if there are more, the last word keeps a positive gap.
  if (!line.empty() && line.back() == ' ') line.pop_back();
  size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  // Words and the gaps after them.
  std::vector<std::string> words;
  std::vector<size_t> gaps;
  for (size_t i = lead; i < line.size();) {
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    words.emplace_back(line.substr(i, j - i));
    size_t k = j;
    while (k < line.size() && line[k] == ' ') ++k;
    gaps.push_back(k - j);
    i = k;
  }
  const size_t d = words.size();
  const size_t len = line.size();
  if (d == 0) return line;
  // An indented line of two or more words that is at least a quarter of the width in and more than
  // 10 columns short of it is treated as a heading and centred.
  if (heading || IsSceneSeparator(line) || (d >= 2 && lead > 0 && lead >= width / 4 && len + 10 < width)) {
    // This equals (width - text length) / 2. Example: width 80, lead 20, len 30 gives 35. The line
    // is only moved when that is further right than it already is.
    const long centred = (static_cast<long>(width) + static_cast<long>(lead) - static_cast<long>(len)) / 2;
    if (centred > static_cast<long>(lead))
      return std::string(static_cast<size_t>(centred), ' ') + line.substr(lead);
    return line;
  }
  // Only lines that are short of the width by no more than two columns per word are justified;
  // shorter lines are paragraph ends and stay ragged.
  if (len >= width || len + 2 * d < width || d < 2) return line;
  size_t now = len;
  for (size_t limit = 2; limit <= 5 && now < width; ++limit) {
    // Gaps run from the second-last down to the first. The last gap is never widened. A gap after
    // a leading "-" is skipped, and after '.', '!' or '?' one space is discounted so that it is
    // widened further. Example: width 20 and "aa bb cc dd ee f" (16) widen gaps 4, 3, 2 and 1 to
    // two spaces, giving 20.
    for (size_t g = d - 1; g-- > 0 && now < width;) {
      if (g == 0 && words[0] == "-") continue;
      const char end = words[g].back();
      const size_t spaces = (end == '.' || end == '!' || end == '?') ? gaps[g] - 1 : gaps[g];
      if (spaces < limit) {
        ++gaps[g];
        ++now;
      }
    }
  }
  std::string out(lead, ' ');
  for (size_t w = 0; w < d; ++w) {
    out += words[w];
    out.append(gaps[w], ' ');
  }
  return out;
}

std::vector<std::string> SortedLines(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    // Bytes compare as unsigned, so bytes at 0x80 and above sort after ASCII.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
  });
  return lines;
}

std::vector<std::string> ReversedLines(std::vector<std::string> lines) {
  std::reverse(lines.begin(), lines.end());
  return lines;
}
