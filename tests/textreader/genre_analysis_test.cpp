/*
 * Tests the genre analysis. It checks the sizes, order and rows of the vocabulary, phrase and
 * known-book tables, and TGenreMatcher's per-category word counts. It also covers TNameCollector
 * picking capitalised words outside sentence starts, CountNames merging inflected forms, NameList
 * formatting frequency bands, and RecogniseKnownBooks. AnalyseDocument runs the matcher and
 * collector over every line, reports progress with running counters, and returns counters plus an
 * optional name list. Inputs are written in UTF-8, converted to Windows-1251 for the code under
 * test and converted back for comparison.
 */
#include "textreader/genre_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "textreader/code_pages.h"

namespace {

using TCounters = std::array<long, kGenreCount>;

// Converts UTF-8 literals to the Windows-1251 bytes all analysis functions take.
std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// Joins with "\r\n" between lines, none after the last, then splits the document into lines.
TTextDoc Doc(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  for (size_t i = 0; i < utf8Lines.size(); ++i) {
    if (i) bytes += "\r\n";
    bytes += Utf8ToCp1251(utf8Lines[i]);
  }
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  return doc;
}

// One fresh matcher per line, so the counters start at zero and show only this line's matches.
TCounters CountOf(const std::string& utf8Line) {
  TGenreMatcher m;
  m.CountLine(W(utf8Line));
  return m.Counters();
}

// One collector is used for all lines, so its sentence-start state carries from line to line.
std::vector<std::string> Collect(const std::vector<std::string>& utf8Lines) {
  TNameCollector c;
  for (const std::string& l : utf8Lines) c.CollectLine(W(l));
  std::vector<std::string> out;
  for (const std::string& s : c.Candidates()) out.push_back(Cp1251ToUtf8(s));
  return out;
}

// Labels, as the expected list shows: the known-books header, the author and title prefixes, the
// frequency header, and the word inside band labels such as "( freq >1000 )".
const TAnalysisTexts kTexts{"BOOKS", "A:", "T:", "FREQ", "freq"};

// Each row is a category digit followed by a stem, and a trailing space restricts the stem to
// whole words. Stems compare strictly increasing with the digit ignored, which makes them sorted
// and unique across categories.
TEST(GenreData, TablesHaveTheirSizesOrderAndRows) {
  const auto& vocab = GenreVocabulary();
  ASSERT_EQ(vocab.size(), 806u);
  std::map<char, int> perCategory;
  for (size_t i = 0; i < vocab.size(); ++i) {
    const std::string& row = vocab[i];
    ++perCategory[row[0]];
    const std::string stem = row.substr(1);
    const std::string word = stem.back() == ' ' ? stem.substr(0, stem.size() - 1) : stem;
    ASSERT_GE(word.size(), 2u) << Cp1251ToUtf8(row);
    for (char c : word) {
      const auto b = static_cast<uint8_t>(c);
      EXPECT_TRUE((b >= 'a' && b <= 'z') || b >= 0xE0) << Cp1251ToUtf8(row);
      EXPECT_NE(b, 0xB8) << Cp1251ToUtf8(row);
    }
    if (i > 0) {
      EXPECT_LT(vocab[i - 1].substr(1), stem) << Cp1251ToUtf8(row);  // sorted and unique
    }
  }
  // 408 + 131 + 167 + 100 = 806, the full vocabulary.
  EXPECT_EQ(perCategory, (std::map<char, int>{{'1', 408}, {'2', 131}, {'3', 167}, {'4', 100}}));
  for (const char* row : {"1aerocar", "1clone ", "1parsek", "1vacuum", "1гиперкатер", "1кварк", "1нейтрон",
                          "2altar", "2magical", "2алебард", "2фехтова", "3ammunition", "3rifle", "3огнемет",
                          "3киллер", "4amorous", "4поцелу"})
    EXPECT_TRUE(std::find(vocab.begin(), vocab.end(), W(row)) != vocab.end()) << row;

  // Phrase rows share the layout. A '*' inside a phrase stands for the rest of a word.
  const auto& phrases = GenrePhrases();
  ASSERT_EQ(phrases.size(), 77u);
  std::map<char, int> phrasesPer;
  for (size_t i = 0; i < phrases.size(); ++i) {
    ++phrasesPer[phrases[i][0]];
    if (i > 0) {
      EXPECT_LT(phrases[i - 1].substr(1), phrases[i].substr(1));
    }
  }
  EXPECT_EQ(phrasesPer, (std::map<char, int>{{'1', 43}, {'2', 2}, {'3', 26}, {'4', 6}}));
  for (const char* row : {"3battle axe", "1black hole", "2chain armour", "1space shuttle", "3боев* топор",
                          "1виртуальн* реальност", "1звездн* систем", "1машина времени", "1скорост* света",
                          "1черная дыра", "3служб* безопасност"})
    EXPECT_TRUE(std::find(phrases.begin(), phrases.end(), W(row)) != phrases.end()) << row;

  // Each known-book row starts with "0|" or "1|" and has at least four '|' separators.
  ASSERT_EQ(KnownBooks().size(), 39u);
  for (const std::string& b : KnownBooks()) {
    EXPECT_TRUE(b.rfind("0|", 0) == 0 || b.rfind("1|", 0) == 0) << Cp1251ToUtf8(b);
    EXPECT_GE(std::count(b.begin(), b.end(), '|'), 4) << Cp1251ToUtf8(b);
  }
  EXPECT_EQ(ShortStopwords().size(), 24u);
  EXPECT_TRUE(std::is_sorted(ShortStopwords().begin(), ShortStopwords().end()));
  EXPECT_EQ(NameSuffixEndings().size(), 14u);
  EXPECT_EQ(NameEndingGroups().size(), 6u);
}

TEST(GenreMatcher, WordsAndPhrasesCountInTheirCategories) {
  const struct {
    const char* line;
    TCounters expected;
  } cases[] = {
      {"A clone, two clones.", {1, 0, 0, 0}},  // a final space: only the whole word
      {"ЗВЁЗДНАЯ СИСТЕМА", {2, 0, 0, 0}},      // stem and phrase, capitals and Ё folded
      {"Чёрная дыра", {1, 0, 0, 0}},           // an earlier "черн*" pattern fails, this one counts
      {"и боевой топор", {0, 0, 1, 0}},        // "*" eats the rest of the word
      {"боевой молот топор", {0, 0, 0, 0}},    // ... and must then meet the next word
      {"Поцелуй", {0, 0, 0, 2}},               // two stems match one word
      {"Dragon's altar!", {0, 2, 0, 0}},
      {"The black holes", {1, 0, 0, 0}},
      {"Snipers 12 rifle3", {0, 0, 2, 0}},  // digits separate words
      {"киллер и огнемет, любовь", {0, 0, 2, 1}},
      {"x", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(CountOf(c.line), c.expected) << c.line;
}

// The first-letter index and the early exits find exactly what a full scan of the vocabulary
// finds: every stem that the word (with its following space) starts with.
TEST(GenreMatcher, IndexedSearchFindsWhatAFullScanFinds) {
  // For each stem four words are made: the stem, the stem with an ending, the stem minus its last
  // character, and the stem plus "s".
  std::vector<std::string> words;
  for (const std::string& row : GenreVocabulary()) {
    std::string stem = row.substr(1);
    if (stem.back() == ' ') stem.pop_back();
    words.push_back(stem);
    words.push_back(stem + W("ами"));
    words.push_back(stem.substr(0, stem.size() - 1));
    words.push_back(stem + "s");
  }
  // The expected counts come from a brute-force scan. A row counts when the word plus one space
  // begins with its stem, so a space-ended stem matches only the whole word, and words shorter
  // than two characters count nothing.
  for (const std::string& word : words) {
    TCounters expected{};
    const std::string text = word + " ";
    for (const std::string& row : GenreVocabulary()) {
      const std::string_view stem = std::string_view(row).substr(1);
      if (word.size() >= 2 && text.compare(0, stem.size(), stem) == 0) ++expected[row[0] - '1'];
    }
    TGenreMatcher vocabOnly;
    vocabOnly.CountLine(word);
    // A single word can also match a phrase of one word; none of the phrases is a single word.
    ASSERT_EQ(vocabOnly.Counters(), expected) << Cp1251ToUtf8(word);
  }
}

// A capitalised word is skipped right after a full stop unless it is all capitals. Hyphens and a
// following capitalised word extend a name, while commas end one.
TEST(NameCollector, CapitalisedWordsOutsideSentenceStarts) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  } cases[] = {
      {{"Он ушёл. Потом пришёл Пётр."}, {"Пётр"}},  // after a full stop: not collected
      {{"Мы ушли. НАТО молчит."}, {"НАТО"}},        // capitals inside count even there
      {{"и тут Анна Каренина вошла, а Жан-Поль - нет"}, {"Анна Каренина", "Жан-Поль"}},
      {{"видели Анну, Петра и Ян"}, {"Анну", "Петра", "Ян"}},  // a comma cuts
      {{"сказал Он и Вы"}, {}},                                // short stopwords
      {{"это было так.", "Сергей пришёл, и Миша"}, {"Миша"}},  // the state crosses lines
      {{"пошли", "- Вот и Маша", "— Смотри, Коля"}, {"Маша", "Коля"}},
      {{"«Здравствуй», сказал (Вася)"}, {}},
      {{"a b C"}, {}},  // one character is no name
  };
  for (const auto& c : cases) EXPECT_EQ(Collect(c.lines), c.expected) << c.lines[0];
}

// Each line offers 100000 ", Abcd" names and eleven lines offer 1.1 million, yet the collector
// stops at kMaxNameCandidates. CountNames then folds the identical candidates into one entry
// holding that many.
TEST(NameCollector, StopsAtTheCandidateLimit) {
  std::string line = "x";
  for (int i = 0; i < 100000; ++i) line += ", Abcd";
  TNameCollector c;
  for (int i = 0; i < 11; ++i) c.CollectLine(line);
  EXPECT_EQ(c.Candidates().size(), kMaxNameCandidates);
  const std::vector<TNameCount> counted = CountNames(std::move(c.Candidates()));
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].Count, static_cast<long>(kMaxNameCandidates));
}

// Case is ignored. Endings from one group are forms of one word, but a longer tail such as "ушка"
// or a different stem is not.
TEST(NameFrequencies, FormsOfOneWord) {
  const struct {
    const char *a, *b;
    bool forms;
  } cases[] = {
      {"Иван", "Ивана", true},   {"Иваном", "Иван", true}, {"Петра", "Петру", true},  // tails of one group
      {"Мария", "Марией", true}, {"ИВАН", "иван", true},   {"Иван", "Иванушка", false},
      {"Анна", "Антон", false},  {"Кот", "Мот", false},    {"Мария", "Марат", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FormsOfOneWord(W(c.a), W(c.b)), c.forms) << c.a << " " << c.b;
}

std::vector<std::pair<std::string, long>> Counted(const std::vector<std::string>& utf8) {
  std::vector<std::string> c;
  for (const std::string& s : utf8) c.push_back(W(s));
  std::vector<std::pair<std::string, long>> out;
  for (const TNameCount& n : CountNames(std::move(c))) out.emplace_back(Cp1251ToUtf8(n.Text), n.Count);
  return out;
}

// The total goes to the most frequent form: "Ивана" appears three times of six, so it heads the
// merged count of 6. The output is ordered by text, as "Павел" before "Петра" shows.
TEST(NameFrequencies, InflectedFormsMergeUnderTheCommonestForm) {
  using P = std::vector<std::pair<std::string, long>>;
  EXPECT_EQ(Counted({"Иван", "Ивана", "Ивану", "Иваном"}), (P{{"Иван", 4}}));
  EXPECT_EQ(Counted({"Ивану", "Ивана", "Ивана", "Иваном", "Ивана", "Иван"}), (P{{"Ивана", 6}}));
  EXPECT_EQ(Counted({"Анна Каренина", "Анны Карениной", "Анна", "Анну"}),
            (P{{"Анна", 2}, {"Анна Каренина", 2}}));
  EXPECT_EQ(Counted({"Петра", "Петру", "Павел"}), (P{{"Павел", 1}, {"Петра", 2}}));
}

// Bands run >1000, >100, >10 and below 10, and within a band the higher count comes first: Хагрид
// 5 before Эпилог 3. Seven names of one series make one recognised book, which puts the header,
// author and title lines first.
TEST(NameFrequencies, ListBandsPaddingAndKnownBooks) {
  std::vector<TNameCount> names{{W("Гарри"), 1200}, {W("Гермиона"), 150}, {W("Пролог"), 1},
                                {W("Эпилог"), 3},   {W("Рон"), 12},       {W("Хагрид"), 5}};
  std::vector<std::string> candidates;
  for (const char* n : {"Гарри", "Гермиона", "Рона", "Дамблдор", "Хагрид", "Снейпа", "Малфой"})
    candidates.push_back(W(n));
  const std::vector<size_t> books = RecogniseKnownBooks(candidates);
  ASSERT_EQ(books.size(), 1u);
  std::vector<std::string> list;
  for (const std::string& l : NameList(names, books, kTexts)) list.push_back(Cp1251ToUtf8(l));
  const std::vector<std::string> expected{
      "BOOKS",
      "",
      "A:Дж. К. Роулинг",
      "T:Гарри Поттер",
      "",
      "",
      "FREQ",
      "",
      "( freq >1000 )",
      " Гарри...1200",  // width: the longest text (8) + 4, the count over its end
      "",
      "( freq >100 )",
      " Гермиона.150",
      "",
      "( freq >10 )",
      " Рон.......12",
      "",
      "( freq < 10 )",
      " Хагрид.....5",
      " Эпилог.....3"};  // "Пролог" once is a chapter heading
  EXPECT_EQ(list, expected);

  // A series needs three quarters of its names; fewer are not enough.
  candidates.resize(4);
  EXPECT_TRUE(RecogniseKnownBooks(candidates).empty());
  // A name occurs in a longer form only up to two more characters.
  EXPECT_TRUE(RecogniseKnownBooks({W("Румата"), W("Кира"), W("Рэба"), W("Арата"), W("Будаха")}).size() == 1);
  EXPECT_TRUE(RecogniseKnownBooks({W("Руматаевич"), W("Кира"), W("Рэба"), W("Арата"), W("Будах")}).empty());
}

// With no books the list is the header, a blank line, a band label and the entry. A 60-character
// text still gets four dots before the count.
TEST(NameFrequencies, LongTextsGetDotsBeforeTheCount) {
  const std::string longName(60, 'X');
  const auto list = NameList({{longName, 7}}, {}, kTexts);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3], " " + longName + "....7");
}

// Every line is empty or three characters long; none adds to any counter, and without a callback
// the scan is not stopped.
TEST(AnalyseDocument, ShortLinesCountNothing) {
  const TAnalysisResult r = AnalyseDocument(Doc({"ufo", "orc", "Эль", "Маг", "", "rif"}), true, kTexts);
  EXPECT_EQ(r.Counters, (TCounters{0, 0, 0, 0}));
  EXPECT_FALSE(r.Stopped);
}

// Even lines add 2 to category one and odd lines add 1 to category two: 500 × 2 = 1000 and 500 × 1
// = 500.
TEST(AnalyseDocument, ExtendedListInterruptAndProgress) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i)
    lines.push_back(i % 2 ? "Дракон летел к Ивану и Ивану." : "Лазер и робот Ивана.");
  const TTextDoc doc = Doc(lines);

  std::vector<size_t> calls;
  // With a zero duration passed, the callback ran every fifth line: 200 calls for 1000 lines.
  const TAnalysisResult full = AnalyseDocument(
      doc, true, kTexts,
      [&](size_t done, size_t total, const TCounters&) {
        EXPECT_EQ(total, 1000u);
        calls.push_back(done);
        return true;
      },
      std::chrono::milliseconds(0));
  EXPECT_EQ(full.Counters, (TCounters{1000, 500, 0, 0}));
  EXPECT_EQ(calls.size(), 200u);  // every fifth line, the last one included
  EXPECT_EQ(calls.back(), 1000u);
  ASSERT_FALSE(full.List.empty());
  // "Ивана" 500 times and "Ивану" 1000 times merge under "Ивану" into 1500. The width is 5 + 4 =
  // 9, and the four-digit count fills it, leaving no dots.
  EXPECT_EQ(Cp1251ToUtf8(full.List.back()), " Ивану1500");

  const TAnalysisResult plain = AnalyseDocument(doc, false, kTexts);
  EXPECT_EQ(plain.Counters, full.Counters);
  EXPECT_TRUE(plain.List.empty());

  TCounters seen{};
  // Refusing at done = 500 stops the scan with the counters of the first 500 lines: 250 × 2 and
  // 250 × 1. A stopped scan builds no name list.
  const TAnalysisResult stopped = AnalyseDocument(
      doc, true, kTexts,
      [&](size_t done, size_t, const TCounters& c) {
        seen = c;
        return done < 500;
      },
      std::chrono::milliseconds(0));
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_EQ(stopped.Counters, seen);
  EXPECT_EQ(stopped.Counters, (TCounters{500, 250, 0, 0}));
  EXPECT_TRUE(stopped.List.empty());
}

TEST(AnalyseDocument, LargerNovel) {
  ORV_REQUIRE_CORPUS("books");
  std::ifstream in(orvtest::CorporaDir() / "books" / "anna_karenina.utf8.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  TTextDoc doc = MakeTextDoc(Utf8ToCp1251(s.str()));
  SplitLines(doc, 0);
  const TAnalysisResult r = AnalyseDocument(doc, true, kTexts);
  // A love story: love words outnumber fantasy words, and the heroes lead the list.
  EXPECT_GT(r.Counters[3], r.Counters[1]);
  std::string list;
  for (const std::string& l : r.List) list += Cp1251ToUtf8(l) + "\n";
  EXPECT_NE(list.find(" Левин"), std::string::npos);
  EXPECT_NE(list.find(" Анна"), std::string::npos);
  // No line may start with " Левина.", since that form is merged into "Левин".
  EXPECT_EQ(list.find("\n Левина."), std::string::npos);  // merged into "Левин"
}

}  // namespace
