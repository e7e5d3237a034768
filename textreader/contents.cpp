/*
 * Builds a table of contents from a Windows-1251 text document. ScanContents cleans each line
 * (trimming, starred titles, spaced-out letters, the text before the first point) and passes it to
 * a THeadingRecogniser. The recogniser accepts a chapter word with number text beside it, or a
 * bare number that its page-number recogniser accepts, and records the heading's level. Accepted
 * lines become entries indented by level and tied to their line numbers; when none is found,
 * isolated upper-case lines are taken instead.
 */
#include "textreader/contents.h"

#include <algorithm>
#include <array>

#include "textreader/ansi_text.h"
#include "textreader/code_pages.h"

namespace {

struct TChapterWord {
  const char* Utf8;
  int Level;
  bool StandsAlone;
};

// Words are searched in this order, and the first word found in the line decides. A word found
// inside another word therefore ends the test: "history 1" finds "story" after an 'i' and is
// rejected.
constexpr TChapterWord kChapterWords[] = {
    {"том", 1, false},         {"книга", 2, false},   {"часть", 3, false},   {"история", 3, false},
    {"введение", 4, true},     {"пролог", 4, true},   {"глава", 4, false},   {"эпилог", 4, true},
    {"volume", 1, false},      {"book", 2, false},    {"part", 3, false},    {"story", 3, false},
    {"introduction", 4, true}, {"prologue", 4, true}, {"chapter", 4, false}, {"epilogue", 4, true},
};

constexpr const char* kNumberStems[] = {
    "тысяч",       "сто",       "двест",       "трист",       "четырест",    "пятьсот",   "шестьсот",
    "семьсот",     "восемьсот", "девятьсот",   "миллион",     "один",        "первый",    "первая",
    "два",         "второй",    "вторая",      "три",         "третий",      "третья",    "четыре",
    "четвертый",   "четвертая", "пять",        "пятый",       "пятая",       "шесть",     "шестой",
    "шестая",      "семь",      "седьмой",     "седьмая",     "восемь",      "восьмой",   "восьмая",
    "девят",       "девятый",   "девятая",     "десять",      "десятый",     "десятая",   "одиннадцат",
    "двенадцат",   "тринадцат", "четырнадцат", "пятнадцат",   "шестнадцат",  "семнадцат", "восемнадцат",
    "девятнадцат", "двадцат",   "тридцат",     "сорок",       "пятьдесят",   "пятидесят", "шестьдесят",
    "шестидесят",  "семьдесят", "семидесят",   "восемьдесят", "восьмидесят", "девяност",  "thousand",
    "hundred",     "first",     "second",      "third",       "one",         "two",       "three",
    "four",        "five",      "six",         "seven",       "eight",       "nine",      "ten",
    "eleven",      "twelve",    "thirteen",    "fourteen",    "fifteen",     "sixteen",   "sevent",
    "eighteen",    "nineteen",  "twent",       "thirt",       "fort",        "fift",      "sixt",
    "sevent",      "ninet",
};
static_assert(std::size(kNumberStems) == 93);

struct TWordTables {
  std::vector<std::string> Chapter;
  std::vector<std::string> Stems;
  TWordTables() {
    for (const auto& w : kChapterWords) Chapter.push_back(Utf8ToCp1251(w.Utf8));
    for (const char* s : kNumberStems) Stems.push_back(Utf8ToCp1251(s));
  }
};

const TWordTables& Words() {
  static const TWordTables tables;
  return tables;
}

bool AllDigits(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HoldsNumberStem(std::string_view word) {
  for (const std::string& stem : Words().Stems)
    if (word.front() == stem.front() && word.find(stem) != std::string_view::npos) return true;
  return false;
}

// `rest` is normalised and lower-cased.
bool IsNumberText(std::string_view rest) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < rest.size()) {
    const size_t j = std::min(rest.find(' ', i), rest.size());
    if (j > i) words.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  if (words.empty()) return false;
  // A lone word counts as a number when it is all digits or made only of the letters c, i, m, v
  // and x, so "12", "iv" and "xx" pass.
  if (words.size() == 1) {
    const std::string_view w = words.front();
    if (AllDigits(w)) return true;
    if (std::all_of(w.begin(), w.end(),
                    [](char c) { return std::string_view("cimvx").find(c) != std::string_view::npos; }))
      return true;
  }
  // Otherwise every word must be longer than two bytes and hold a stem: "twenty one" passes, and
  // "1 2" fails on its first word.
  for (std::string_view w : words)
    if (w.size() <= 2 || !HoldsNumberStem(w)) return false;
  return true;
}

bool OnlyNumberCharacters(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '-' || (c >= '0' && c <= '9'); });
}

bool IsRomanLetter(char c) { return std::string_view("IVXLCDM").find(c) != std::string_view::npos; }

}  // namespace

std::string NormaliseSpaces(std::string_view text) {
  std::string runs;
  runs.reserve(text.size());
  for (char c : text)
    if (c != ' ' || runs.empty() || runs.back() != ' ') runs.push_back(c);
  std::string out;
  out.reserve(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i] == ' ') {
      if (i == 0) continue;
      if (!IsWordChar(runs[i - 1])) continue;
      if (i + 1 < runs.size() && !IsWordChar(runs[i + 1])) continue;
    }
    out.push_back(runs[i]);
  }
  return out;
}

std::string CollapseSpacedLetters(std::string_view text) {
  // Applies only to text longer than four bytes in which no two word characters touch, so "P A R
  // T" becomes "PART".
  if (text.size() <= 4) return std::string(text);
  for (size_t i = 1; i < text.size(); ++i)
    if (IsWordChar(text[i - 1]) && IsWordChar(text[i])) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i > 0 && i + 1 < text.size() && IsWordChar(text[i - 1]) && IsWordChar(text[i + 1]))
      continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string StarredTitle(std::string_view text) {
  const std::string_view t = TrimLeft(text);
  if (t.empty() || t.front() != '*') return std::string(text);
  for (size_t star = t.find('*', 1); star != std::string_view::npos; star = t.find('*', star + 1)) {
    const std::string_view after = t.substr(star + 1);
    if (std::all_of(after.begin(), after.end(), [](char c) { return c == ' '; }))
      return std::string(Trim(t.substr(1, star - 1)));
  }
  return std::string(text);
}

bool THeadingRecogniser::IsHeading(std::string_view raw) {
  const std::string text = ExpandTabs(raw);
  if (text.empty()) return false;
  level_ = 5;
  if (OnlyNumberCharacters(text) && pages_.Recognise(text)) {
    number_only_ = true;
    return true;
  }
  number_only_ = false;
  std::string s = NormaliseSpaces(text);
  AnsiLowerInPlace(s);
  const auto& words = Words().Chapter;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string& word = words[k];
    const size_t pos = s.find(word);
    if (pos == std::string::npos) continue;
    // Only the first occurrence counts, and it must stand between spaces or line ends; otherwise
    // the test fails without trying later words.
    if (pos > 0 && s[pos - 1] != ' ') return false;
    const size_t end = pos + word.size();
    if (end < s.size() && s[end] != ' ') return false;
    const std::string rest = NormaliseSpaces(s.substr(0, pos) + s.substr(end));
    bool heading;
    if (kChapterWords[k].StandsAlone)
      heading = std::none_of(rest.begin(), rest.end(), IsWordChar);
    else
      heading = IsNumberText(rest);
    if (heading) level_ = kChapterWords[k].Level;
    return heading;
  }
  return false;
}

bool THeadingRecogniser::IsHeadingQuiet(std::string_view text) {
  // The page recogniser, level and number flag are restored afterwards, so a look at the following
  // lines leaves the current heading's state intact.
  const TPageNumberRecogniser saved = pages_;
  const int level = level_;
  const bool numberOnly = number_only_;
  const bool yes = IsHeading(text);
  pages_ = saved;
  level_ = level;
  number_only_ = numberOnly;
  return yes;
}

std::vector<TContentsEntry> ScanContents(const TTextDoc& doc, TPageNumberRecogniser& pages,
                                         const TScanProgress& progress) {
  std::vector<TContentsEntry> entries;
  THeadingRecogniser recogniser(pages);
  const size_t count = doc.Count();
  // Progress is reported about 50 times. A false answer stops the scan, and the entries found so
  // far are still indented and returned.
  const size_t step = std::max<size_t>(1, count / 50);
  int smallest = 5;
  size_t lastHeading = 0;
  auto trimmedLine = [&](size_t n) { return std::string(Trim(ExpandTabs(doc.Line(n)))); };

  for (size_t n = 1; n <= count; ++n) {
    if (progress && n % step == 0 && !progress(n, count)) break;
    const std::string_view raw = doc.Line(n);
    if (raw.find("......") != std::string_view::npos) continue;
    const std::string line = trimmedLine(n);
    if (line.empty()) continue;
    std::string t = CollapseSpacedLetters(StarredTitle(line));

    const size_t point = t.find('.');
    bool hasPoint = false, tail = false;
    std::string_view tailText, tested = t;
    // Only the text before the first point is tested, and only when that point is not the first
    // character. tail records whether anything but blanks follows the point.
    if (point != std::string::npos && point >= 1) {
      hasPoint = true;
      tailText = std::string_view(t).substr(point + 1);
      tail = !Trim(tailText).empty();
      tested = std::string_view(t).substr(0, point);
    }
    if (!recogniser.IsHeading(tested)) continue;
    const bool numberOnly = recogniser.NumberOnly();
    // A number-only heading with text after its point also needs an upper-case tail longer than
    // two bytes. With "12" accepted, "12. THE END" is kept and "3. and so" is skipped.
    if (numberOnly && tail) {
      const std::string_view trimmed = Trim(tailText);
      if (trimmed.size() <= 2 || !AllWordCharsUpper(trimmed, 1)) continue;
    }
    if (numberOnly && hasPoint && !tail && !t.empty() && t.back() == '.') t.pop_back();

    std::string entry = t;
    // A bare "1" that comes first, or more than 50 lines after the last heading, takes as its
    // title the nearest upper-case line longer than two bytes within the 50 lines above, giving "1
    // TITLE".
    if ((t == "1" || t == "1.") && (lastHeading == 0 || n - lastHeading > 50)) {
      for (size_t back = n - 1; back >= 1 && n - back <= 50; --back) {
        const std::string candidate = trimmedLine(back);
        if (candidate.size() > 2 && AllWordCharsUpper(candidate, 1)) {
          entry = "1    " + candidate;
          break;
        }
      }
    }
    const int level = recogniser.Level();
    // A level 1..3 heading without tail text may take a subtitle. The first non-empty line among
    // the next three, cut at its first point, is appended when it is no heading itself and the
    // line after it is blank. "Part 2", "Autumn", blank gives "Part 2.    Autumn". The check n + 4
    // <= count keeps that following line inside the document.
    if (level <= 3 && !tail && n + 4 <= count) {
      for (size_t k = n + 1; k <= n + 3; ++k) {
        std::string sub = trimmedLine(k);
        if (sub.empty()) continue;
        const size_t cut = sub.find('.');
        if (cut != std::string::npos) sub = std::string(Trim(std::string_view(sub).substr(0, cut)));
        if (!recogniser.IsHeadingQuiet(sub) && trimmedLine(k + 1).empty()) {
          if (entry.empty() || entry.back() != '.') entry += '.';
          entry += "    " + sub;
        }
        break;
      }
    }
    entries.push_back({std::string(static_cast<size_t>(level), ' ') + entry, n});
    smallest = std::min(smallest, level);
    lastHeading = n;
  }

  if (!entries.empty()) {
    // Removing smallest - 1 spaces leaves the shallowest level with a single space: levels 3 and 4
    // end up with one space and two.
    for (TContentsEntry& e : entries) e.Text.erase(0, static_cast<size_t>(smallest - 1));
    return entries;
  }
  // No heading: stand-alone upper-case lines between blank lines. A neighbour outside the
  // document counts as blank, and a single upper-case letter is taken when it is a Roman numeral
  // (chapters I, V and X of a book numbered that way).
  if (count <= 3) return entries;
  auto blank = [&](size_t n) { return n < 1 || n > count || TrimLeft(doc.Line(n)).empty(); };
  for (size_t b = 1; b <= count; ++b) {
    if (!blank(b - 1) || !blank(b + 1)) continue;
    const std::string line = trimmedLine(b);
    if (line.empty()) continue;
    const bool roman = std::count_if(line.begin(), line.end(), IsWordChar) == 1 &&
                       std::any_of(line.begin(), line.end(), IsRomanLetter);
    if (AllWordCharsUpper(line, 2) || (roman && AllWordCharsUpper(line, 1)))
      entries.push_back({" " + line, b});
  }
  return entries;
}

int MarkCurrentPosition(std::vector<TContentsEntry>& entries, size_t last_visible) {
  // Entries come in ascending line order from ScanContents, so the last one at or before
  // last_visible gains kContentsArrow. When no entry is that early, 0 is answered and nothing is
  // marked; an empty list answers -1.
  if (entries.empty()) return -1;
  int found = -1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].Line <= last_visible) found = static_cast<int>(i);
  if (found < 0) return 0;
  entries[static_cast<size_t>(found)].Text += kContentsArrow;
  return found;
}
