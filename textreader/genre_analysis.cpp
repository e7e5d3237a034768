/*
 * Counts genre evidence and collects proper names, line by line. AnalyseDocument gives each line
 * longer than three bytes to a TGenreMatcher. The matcher folds the line into lower-case words and
 * raises four counters for every matching vocabulary stem and for the first matching phrase at
 * each word. In the extended form each line also goes to a TNameCollector, which gathers
 * capitalised words and word groups. After the scan the raw candidates go first to
 * RecogniseKnownBooks and are then consumed by CountNames, which counts duplicates and merges
 * inflected forms through hashed keys; NameList turns both results into the printed list. The
 * vocabulary, phrase and letter tables are built once, on first use.
 */
#include "textreader/genre_analysis.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "textreader/ansi_text.h"
#include "textreader/contents.h"

namespace {

// The value the letter table gives to every non-letter byte; CountLine compares against it to find
// word breaks.
constexpr uint8_t kSpace = ' ';

// After any of these bytes the next word counts as starting a sentence, so a capital first letter
// alone does not make it a name candidate; opening brackets and quotes are included, so a
// capitalised word right after them is treated the same way.
bool IsSentenceMark(uint8_t c) {
  switch (c) {
    case '.':
    case '!':
    case '?':
    case '(':
    case '<':
    case '"':
    case '\'':
    case 0x85:  // ellipsis
    case 0xAB:  // opening guillemet
    case 0x84:  // low double quote
    case 0x93:  // left double quote
      return true;
    default:
      return false;
  }
}

// Word characters and upper-case letters by byte, read once from ansi_text's tables.
constexpr uint8_t kWordBit = 1, kUpperBit = 2;
// Built on the first call; CollectLine then reads one byte of this table per character instead of
// calling IsWordChar and IsUpperLetter, and tests the two bits separately.
const std::array<uint8_t, 256>& CharClasses() {
  static const std::array<uint8_t, 256> classes = [] {
    std::array<uint8_t, 256> c{};
    for (int b = 0; b < 256; ++b) {
      const char ch = static_cast<char>(b);
      c[static_cast<size_t>(b)] =
          static_cast<uint8_t>((IsWordChar(ch) ? kWordBit : 0) | (IsUpperLetter(ch) ? kUpperBit : 0));
    }
    return c;
  }();
  return classes;
}

// A hyphen, en dash or em dash: a line starting with one opens a speech.
bool IsDash(uint8_t c) { return c == '-' || c == 0x96 || c == 0x97; }

// The words of a candidate (runs of word characters), lower case.
std::vector<std::string> LowerWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsWordChar(text[j])) ++j;
    // Each word is lower-cased on its own; hyphens and spaces are dropped, so "Jean-Paul" gives
    // two words.
    words.push_back(AnsiLowerCopy(text.substr(i, j - i)));
    i = j;
  }
  return words;
}

// Combines a running hash with one value; CountNames uses it to build an entry's shape from its
// word count and first letters, and to join that shape with each word key.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

// A byte-wise multiply-and-xor hash started from a value derived from the seed, so the same stem
// under different seeds gives different keys; this keeps suffix-stripped stems apart from each
// ending group's stems.
uint64_t HashText(std::string_view text, uint64_t seed) {
  uint64_t h = seed * 0x100000001B3ull + 0xCBF29CE484222325ull;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return h;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The keys under which a word meets every word it can be a form of: the word itself and the word
// without each suffix ending (seed 0), and the word without each tail of an ending group (seed:
// the group's number). Two forms of one word always share a key; sharing one is checked after.
void WordKeys(std::string_view word, std::vector<uint64_t>& keys) {
  // The whole word is itself a key, so a shorter form A meets a longer form B = A + suffix through
  // the key B gets by stripping that suffix.
  keys.push_back(HashText(word, 0));
  for (const std::string& s : NameSuffixEndings())
    if (word.size() > s.size() && EndsWith(word, s))
      keys.push_back(HashText(word.substr(0, word.size() - s.size()), 0));
  // Stripping must leave at least one byte, which matches FormsOfOneWord's need for a common first
  // letter; if two tails share a group, two words ending in them with the same stem both yield
  // that stem under the group's seed.
  const auto& groups = NameEndingGroups();
  for (size_t g = 0; g < groups.size(); ++g)
    for (const std::string& t : groups[g])
      if (word.size() > t.size() && EndsWith(word, t))
        keys.push_back(HashText(word.substr(0, word.size() - t.size()), g + 1));
}

}  // namespace

// ----- matching

const std::array<uint8_t, 256>& GenreLetterTable() {
  // Bytes from 0x80 to 0xBF other than the two mapped ones become spaces, as do digits and
  // punctuation, so all of them split words in CountLine.
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      uint8_t v = kSpace;
      if (b >= 'A' && b <= 'Z')
        v = static_cast<uint8_t>(b + 32);
      else if (b >= 'a' && b <= 'z')
        v = static_cast<uint8_t>(b);
      else if (b >= 0xC0 && b <= 0xDF)
        v = static_cast<uint8_t>(b + 0x20);
      else if (b >= 0xE0)
        v = static_cast<uint8_t>(b);
      else if (b == 0xA8 || b == 0xB8)
        v = 0xE5;  // Ё ё -> е
      t[static_cast<size_t>(b)] = v;
    }
    return t;
  }();
  return table;
}

namespace {

// Phrase rows split into the pattern without its digit and a category 0..3; the patterns are views
// into the strings held by GenrePhrases' static vector.
struct TPhraseTable {
  std::vector<std::string_view> patterns;
  std::vector<uint8_t> categories;
  // The first pattern whose first byte is at or above a byte: the patterns before it all have a
  // smaller first byte and would be skipped.
  std::array<uint32_t, 256> from{};
};

const TPhraseTable& Phrases() {
  static const TPhraseTable table = [] {
    TPhraseTable t;
    for (const std::string& row : GenrePhrases()) {
      t.patterns.push_back(std::string_view(row).substr(1));
      // The digit '1'..'4' becomes counter index 0..3.
      t.categories.push_back(static_cast<uint8_t>(row[0] - '1'));
    }
    // Example: for patterns whose first bytes are a, a, b, d, from['a'] = 0, from['b'] = 2, both
    // from['c'] and from['d'] = 3, and every byte above 'd' gives 4 (past the end).
    for (size_t b = 0, k = 0; b < 256; ++b) {
      while (k < t.patterns.size() && static_cast<uint8_t>(t.patterns[k][0]) < b) ++k;
      t.from[b] = static_cast<uint32_t>(k);
    }
    return t;
  }();
  return table;
}

bool IsPhraseEnd(uint8_t c) { return c == '.' || c == '!' || c == '?' || c == ';' || c == ')'; }

// Whether `pattern` matches the start of `text` ("*" eats word characters and must be followed by
// the pattern's next character; a final space of the pattern also matches an end mark).
bool PhraseMatches(std::string_view pattern, const char* text, size_t length) {
  // t walks the text and p the pattern; length bounds t because the text is a raw pointer.
  // Example: a pattern "ab* cd" on "abxy cd ef ": "ab" matches, "*" eats "xy", the space after it
  // matches, then "cd" matches, so the result is true.
  size_t t = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    const char pc = pattern[p];
    if (pc == '*') {
      while (t < length && IsWordChar(text[t])) ++t;
      if (p + 1 == pattern.size()) return true;
      // ++p moves onto the character that must follow the starred run; if the run stopped on
      // anything else the match fails, since there is no backtracking.
      ++p;
      if (t >= length || text[t] != pattern[p]) return false;
      ++t;
      continue;
    }
    // The text ran out before the pattern did: no match.
    if (t >= length) return false;
    if (text[t] != pc &&
        !(pc == ' ' && p + 1 == pattern.size() && IsPhraseEnd(static_cast<uint8_t>(text[t]))))
      return false;
    ++t;
  }
  return true;
}

}  // namespace

// Rows are sorted by their text, so the rows of one first byte are contiguous and first_ records
// only the lowest index; stems_ holds views into the static GenreVocabulary rows.
TGenreMatcher::TGenreMatcher() {
  first_.fill(-1);
  const auto& rows = GenreVocabulary();
  stems_.reserve(rows.size());
  categories_.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string_view stem = std::string_view(rows[i]).substr(1);
    const auto first = static_cast<uint8_t>(stem[0]);
    if (first_[first] < 0) first_[first] = static_cast<int32_t>(i);
    stems_.push_back(stem);
    categories_.push_back(static_cast<uint8_t>(rows[i][0] - '1'));
  }
}

void TGenreMatcher::CountLine(std::string_view line) {
  const auto& table = GenreLetterTable();
  // work_ is a member so its buffer is reused from line to line.
  work_.clear();
  for (char c : line) {
    const uint8_t v = table[static_cast<uint8_t>(c)];
    if (v == kSpace) {
      // A run of non-letter bytes becomes one space, and none is written before the first letter,
      // so work_ always starts with a letter.
      if (!work_.empty() && work_.back() != ' ') work_.push_back(' ');
    } else {
      work_.push_back(static_cast<char>(v));
    }
  }
  if (!work_.empty() && work_.back() == ' ') work_.pop_back();
  // Lines with at most one letter count nothing. The space appended next is a sentinel: the word
  // scan stops on it without a bounds check, and a stem ending in a space can match the last word.
  // Example: "Laser-gun!" becomes "laser gun ".
  if (work_.size() <= 1) return;
  work_.push_back(' ');

  const char* s = work_.data();
  const size_t n = work_.size();
  const TPhraseTable& phrases = Phrases();
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (s[j] != ' ') ++j;  // the line ends with a space
    const size_t length = j - i;
    // One-letter words are skipped, because matching reads the word's first two bytes.
    if (length >= 2) {
      const auto c0 = static_cast<uint8_t>(s[i]);
      const auto c1 = static_cast<uint8_t>(s[i + 1]);
      // Vocabulary: the rows of the first letter, up to the first row whose second letter is above
      // the word's.
      for (int32_t k = first_[c0]; k >= 0 && static_cast<size_t>(k) < stems_.size(); ++k) {
        const std::string_view stem = stems_[static_cast<size_t>(k)];
        // The first row with another first byte ends the scan.
        if (static_cast<uint8_t>(stem[0]) != c0) break;
        const auto e1 = static_cast<uint8_t>(stem[1]);
        // Within one first byte, rows ascend by their second byte, so once the row's second byte
        // is above the word's no later row can match.
        if (c1 < e1) break;
        // The stem must be a prefix of the word, or of the word plus its following space; every
        // matching row counts, so "laserguns" adds one for "laser" and one for "lasergun". memcmp
        // stays inside work_ because every word is followed by a space.
        if (c1 == e1 && stem.size() <= length + 1 && std::memcmp(s + i, stem.data(), stem.size()) == 0)
          ++counters_[categories_[static_cast<size_t>(k)]];
      }
      // Phrases: the first one that matches counts.
      const size_t rest = n - i;
      // from[c0] skips every pattern with a smaller first byte; a pattern with a larger one ends
      // the search.
      for (size_t k = phrases.from[c0]; k < phrases.patterns.size(); ++k) {
        const std::string_view p = phrases.patterns[k];
        const auto p0 = static_cast<uint8_t>(p[0]);
        if (p0 > c0) break;
        // The second byte must match too. A pattern may run past this word, since the text given
        // to it reaches the end of the line.
        if (p0 != c0 || static_cast<uint8_t>(p[1]) != c1) continue;
        // A pattern more than five bytes longer than the rest of the line is not tried.
        if (p.size() > rest + 5) continue;
        // Only the first matching pattern counts at each word; later patterns, of any category,
        // are skipped.
        if (PhraseMatches(p, s + i, rest)) {
          ++counters_[phrases.categories[k]];
          break;
        }
      }
    }
    // j is the space after the word, and work_ has single spaces, so the next word starts right
    // after it.
    i = j + 1;
  }
}

// ----- name candidates

void TNameCollector::Keep(std::string_view candidate) {
  // One-byte candidates are dropped, and nothing more is kept once the list holds
  // kMaxNameCandidates. Only candidates shorter than four bytes are lower-cased and looked up in
  // the sorted stopword list.
  if (candidate.size() <= 1 || candidates_.size() >= kMaxNameCandidates) return;
  if (candidate.size() < 4) {
    const std::string lower = AnsiLowerCopy(candidate);
    const auto& stop = ShortStopwords();
    if (std::binary_search(stop.begin(), stop.end(), lower)) return;
  }
  candidates_.emplace_back(candidate);
}

void TNameCollector::CollectLine(std::string_view line) {
  const std::array<uint8_t, 256>& cls = CharClasses();
  auto word = [&cls](char c) { return (cls[static_cast<uint8_t>(c)] & kWordBit) != 0; };
  // Spaces are normalised first, so "Anna  -  Maria" becomes "Anna-Maria" and grouping depends
  // only on what separates the words.
  const std::string s = NormaliseSpaces(line);
  // A line opening with a dash starts a speech, so its first word counts as a sentence start.
  if (!s.empty() && IsDash(static_cast<uint8_t>(s[0]))) sentence_start_ = true;
  const size_t none = std::string::npos;
  // start and end bound the pending group in s; start equal to none means no group is open.
  size_t start = none, end = 0;
  bool joinable = true;  // only spaces and "-" since the last word
  size_t i = 0;
  while (i < s.size()) {
    if (!word(s[i])) {
      const auto c = static_cast<uint8_t>(s[i]);
      if (IsSentenceMark(c)) sentence_start_ = true;
      // Any separator other than a space or hyphen, such as a comma, keeps the next capitalised
      // word from joining the group.
      if (c != ' ' && c != '-') joinable = false;
      ++i;
      continue;
    }
    size_t j = i;
    bool upper = false, upperInside = false;
    while (j < s.size() && word(s[j])) {
      if (cls[static_cast<uint8_t>(s[j])] & kUpperBit) {
        upper = true;
        // A capital after the word's first byte, as in an all-capital word, makes the word a
        // candidate even at a sentence start: "The" opening a sentence is not taken, "NASA" is.
        if (j > i) upperInside = true;
      }
      ++j;
    }
    const bool capitalised = upper && (!sentence_start_ || upperInside);
    // Every word, capitalised or not, ends the sentence-start state.
    sentence_start_ = false;
    if (capitalised) {
      // The group grows to the end of this word and keeps its separators, e.g. "Anna Maria".
      if (start != none && joinable) {
        end = j;
      } else {
        // Otherwise the pending group is kept and a new one starts at this word.
        if (start != none) Keep(std::string_view(s).substr(start, end - start));
        start = i;
        end = j;
      }
    } else if (start != none) {
      // A word that is not capitalised closes the pending group.
      Keep(std::string_view(s).substr(start, end - start));
      start = none;
    }
    // The separator state restarts after each word.
    joinable = true;
    i = j;
  }
  // A group still open at the end of the line is kept here, so groups never span lines, although
  // the sentence-start state does.
  if (start != none) Keep(std::string_view(s).substr(start, end - start));
}

// ----- name frequencies

bool FormsOfOneWord(std::string_view x, std::string_view y) {
  std::string a = AnsiLowerCopy(x), b = AnsiLowerCopy(y);
  // From here on, a is the shorter word.
  if (a.size() > b.size()) std::swap(a, b);
  if (a == b) return true;
  if (a.empty()) return false;
  // The longer word is the shorter one plus exactly one suffix ending.
  if (b.compare(0, a.size(), a) == 0) {
    const std::string_view rest = std::string_view(b).substr(a.size());
    for (const std::string& s : NameSuffixEndings())
      if (rest == s) return true;
  }
  // Otherwise both words must share their first letter, and the tails after their longest common
  // prefix p must both belong to one ending group.
  if (a[0] != b[0]) return false;
  size_t p = 0;
  while (p < a.size() && a[p] == b[p]) ++p;
  const std::string_view ta = std::string_view(a).substr(p), tb = std::string_view(b).substr(p);
  // An empty tail means one word is a prefix of the other, which only the suffix test above can
  // accept.
  if (ta.empty() || tb.empty()) return false;
  for (const auto& group : NameEndingGroups()) {
    const bool hasA = std::find(group.begin(), group.end(), ta) != group.end();
    const bool hasB = std::find(group.begin(), group.end(), tb) != group.end();
    if (hasA && hasB) return true;
  }
  return false;
}

std::vector<TNameCount> CountNames(std::vector<std::string>&& candidates) {
  // Sorting brings equal candidates together, so each distinct text gets one entry with its count.
  // Texts differing only in case stay apart here; they merge below because FormsOfOneWord
  // lower-cases both.
  std::sort(candidates.begin(), candidates.end());
  std::vector<TNameCount> entries;
  for (size_t i = 0; i < candidates.size();) {
    size_t j = i;
    while (j < candidates.size() && candidates[j] == candidates[i]) ++j;
    entries.push_back({std::move(candidates[i]), static_cast<long>(j - i)});
    i = j;
  }
  // The consumed candidates are freed; there may be up to kMaxNameCandidates of them.
  candidates.clear();
  candidates.shrink_to_fit();

  // Every entry's words, and its keys: the keys of its first word combined with the number of
  // words and every word's first letter (forms of one word share their first letter).
  const size_t count = entries.size();
  std::vector<std::vector<std::string>> words(count);
  std::vector<std::pair<uint64_t, uint32_t>> index;
  std::vector<std::vector<uint64_t>> keysOf(count);
  std::vector<uint64_t> wordKeys;
  for (size_t i = 0; i < count; ++i) {
    words[i] = LowerWords(entries[i].Text);
    // An entry without word characters gets no keys and is never merged, but it stays in the
    // output.
    if (words[i].empty()) continue;
    // The shape mixes the word count with every word's first letter, so only entries alike in both
    // can share a key. Keys come from the first word only; all words are compared later.
    uint64_t shape = words[i].size();
    for (const std::string& w : words[i]) shape = Mix(shape, static_cast<uint8_t>(w[0]));
    wordKeys.clear();
    WordKeys(words[i][0], wordKeys);
    std::sort(wordKeys.begin(), wordKeys.end());
    // Duplicate keys are removed so an entry is indexed once per key.
    wordKeys.erase(std::unique(wordKeys.begin(), wordKeys.end()), wordKeys.end());
    for (uint64_t k : wordKeys) {
      const uint64_t key = Mix(shape, k);
      keysOf[i].push_back(key);
      index.emplace_back(key, static_cast<uint32_t>(i));
    }
  }
  // Sorted by key, then by entry index, which the lower_bound below relies on.
  std::sort(index.begin(), index.end());

  std::vector<bool> alive(count, true);
  std::vector<uint32_t> later;
  for (size_t i = 0; i < count; ++i) {
    if (!alive[i] || words[i].empty()) continue;
    later.clear();
    for (uint64_t key : keysOf[i]) {
      auto it =
          std::lower_bound(index.begin(), index.end(), std::make_pair(key, static_cast<uint32_t>(i + 1)));
      for (; it != index.end() && it->first == key; ++it) later.push_back(it->second);
    }
    std::sort(later.begin(), later.end());
    later.erase(std::unique(later.begin(), later.end()), later.end());
    // highest is the largest single count met so far, so the entry takes the text of its most
    // frequent form. Example: i has count 3 and later forms have 5 and 4; the text becomes the
    // 5-count form and the count becomes 12.
    long highest = entries[i].Count;
    for (uint32_t j : later) {
      // Absorbed entries are skipped, and only entries with as many words are compared, word by
      // word.
      if (!alive[j] || words[j].size() != words[i].size()) continue;
      bool forms = true;
      for (size_t w = 0; w < words[i].size() && forms; ++w) forms = FormsOfOneWord(words[i][w], words[j][w]);
      if (!forms) continue;
      if (entries[j].Count > highest) {
        highest = entries[j].Count;
        entries[i].Text = entries[j].Text;
      }
      entries[i].Count += entries[j].Count;
      // j is absorbed and is never processed or merged again.
      alive[j] = false;
    }
  }
  std::vector<TNameCount> out;
  for (size_t i = 0; i < count; ++i)
    if (alive[i]) out.push_back(std::move(entries[i]));
  return out;
}

namespace {

// Empty fields are kept: "1||x" gives three parts, and a trailing bar gives an empty last part.
std::vector<std::string_view> SplitBars(std::string_view row) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= row.size(); ++i)
    if (i == row.size() || row[i] == '|') {
      parts.push_back(row.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

}  // namespace

std::vector<size_t> RecogniseKnownBooks(const std::vector<std::string>& candidates) {
  std::vector<std::string> lower;
  lower.reserve(candidates.size());
  for (const std::string& c : candidates) lower.push_back(AnsiLowerCopy(c));
  std::sort(lower.begin(), lower.end());
  // Sorted, de-duplicated lower-case candidates let occurs use lower_bound.
  lower.erase(std::unique(lower.begin(), lower.end()), lower.end());
  // A name occurs when some candidate starts with it and is at most two bytes longer, which admits
  // inflected endings; a two-word group containing the name is too long to count.
  auto occurs = [&lower](const std::string& name) {
    for (auto it = std::lower_bound(lower.begin(), lower.end(), name);
         it != lower.end() && it->compare(0, name.size(), name) == 0; ++it)
      if (it->size() - name.size() < 3) return true;
    return false;
  };
  std::vector<size_t> found;
  const auto& books = KnownBooks();
  for (size_t b = 0; b < books.size(); ++b) {
    const std::vector<std::string_view> parts = SplitBars(books[b]);
    // A row needs a flag, an author, a title and at least one name.
    if (parts.size() < 4) continue;
    size_t names = 0, present = 0;
    for (size_t k = 3; k < parts.size(); ++k) {
      ++names;
      if (occurs(AnsiLowerCopy(parts[k]))) ++present;
    }
    const bool series = parts[0] == "1";
    // A series needs three quarters of its names; e.g. 8 names need 6 (6 * 4 = 24 >= 8 * 3 = 24).
    // Any other row needs all of them.
    if (series ? present * 4 >= names * 3 : present == names) found.push_back(b);
  }
  return found;
}

std::vector<std::string> NameList(const std::vector<TNameCount>& names, const std::vector<size_t>& books,
                                  const TAnalysisTexts& texts) {
  std::vector<std::string> out;
  // Each book gets a blank line, an author line, a title line and another blank line; one more
  // blank line closes the block.
  if (!books.empty()) {
    out.push_back(texts.KnownBooks);
    for (size_t b : books) {
      const std::vector<std::string_view> parts = SplitBars(KnownBooks()[b]);
      out.emplace_back();
      out.push_back(texts.Author + std::string(parts[1]));
      out.push_back(texts.Title + std::string(parts[2]));
      out.emplace_back();
    }
    out.emplace_back();
  }
  out.push_back(texts.Frequencies);

  size_t longest = 0;
  for (const TNameCount& n : names) longest = std::max(longest, n.Text.size());
  // Example: a longest name of 10 bytes gives a width of 14; the width never exceeds 52.
  const size_t width = std::min<size_t>(longest + 4, 52);

  // A recogniser of the list's own, separate from the document's; names seen fewer than three
  // times that read as headings are dropped from every band.
  TPageNumberRecogniser pages;
  THeadingRecogniser headings(pages);
  struct TBand {
    long low, high;
    const char* label;
  };
  const TBand bands[] = {{1000, LONG_MAX, ">1000"}, {100, 999, ">100"}, {10, 99, ">10"}, {1, 9, "< 10"}};
  std::vector<const TNameCount*> shown;
  for (const TBand& band : bands) {
    shown.clear();
    for (const TNameCount& n : names)
      if (n.Count >= band.low && n.Count <= band.high && !(n.Count < 3 && headings.IsHeadingQuiet(n.Text)))
        shown.push_back(&n);
    if (shown.empty()) continue;
    // The stable sort keeps the incoming order of names with equal counts.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TNameCount* a, const TNameCount* b) { return a->Count > b->Count; });
    out.emplace_back();
    out.push_back("( " + texts.Band + " " + band.label + " )");
    for (const TNameCount* n : shown) {
      // Example with width 14: " Anna" gets 10 dots (15 bytes), and count 123 then replaces the
      // last three, giving " Anna.......123".
      std::string line = " " + n->Text;
      if (n->Text.size() >= width)
        line += ".....";
      else
        line.append(width - n->Text.size(), '.');
      const std::string number = std::to_string(n->Count);
      // The count overwrites the last dots; it is left off only if it is at least as long as the
      // whole line.
      if (number.size() < line.size()) line.replace(line.size() - number.size(), number.size(), number);
      out.push_back(std::move(line));
    }
  }
  return out;
}

TAnalysisResult AnalyseDocument(const TTextDoc& doc, bool extended, const TAnalysisTexts& texts,
                                const TAnalysisProgress& progress, std::chrono::milliseconds refresh) {
  TAnalysisResult result;
  TGenreMatcher matcher;
  TNameCollector collector;
  const size_t total = doc.Count();
  // Example: 10,000 lines give a step of 50; with fewer than 400 lines the step is 1, so every
  // line is a check point.
  const size_t step = std::max<size_t>(1, total / 200);
  // last starts one refresh interval back, so the first check point reports at once.
  auto last = std::chrono::steady_clock::now() - refresh;
  for (size_t n = 1; n <= total; ++n) {
    const std::string_view line = doc.Line(n);
    // Lines of three bytes or fewer are not analysed, but they still count as progress.
    if (line.size() > 3) {
      // Name collection stops once the cap is reached; genre counting goes on.
      if (extended && collector.Candidates().size() < kMaxNameCandidates) collector.CollectLine(line);
      matcher.CountLine(line);
    }
    if (progress && (n % step == 0 || n == total)) {
      const auto now = std::chrono::steady_clock::now();
      // The last line always reports, whatever the time since the previous call.
      if (n == total || now - last >= refresh) {
        last = now;
        if (!progress(n, total, matcher.Counters())) {
          result.Stopped = true;
          break;
        }
      }
    }
  }
  result.Counters = matcher.Counters();
  if (extended && !result.Stopped) {
    // RecogniseKnownBooks must run first, because CountNames consumes the candidates.
    const std::vector<size_t> books = RecogniseKnownBooks(collector.Candidates());
    result.List = NameList(CountNames(std::move(collector.Candidates())), books, texts);
  }
  return result;
}
