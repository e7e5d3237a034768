/*
 * Tests the table-of-contents code on Windows-1251 text built from UTF-8 literals. It checks
 * heading recognition line by line with its levels, bare page numbers kept in a shared page-number
 * memory, the text helpers, and ScanContents over whole documents. Each document is split into
 * lines before it is scanned. A fresh TPageNumberRecogniser goes with each recogniser or scan,
 * because a bare number is judged against that memory and a value left by one case would change
 * the next. The tests on novels run only when the books corpus is present.
 */
#include "textreader/contents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "textreader/code_pages.h"

namespace {

// The recognisers read Windows-1251 bytes, so every UTF-8 literal passes through here first.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// Puts "\r\n" between lines and none after the last, so n strings give n lines. A scan's entry
// Line counts from 1: "УТРО", the fifth string below, reports 5.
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

// Converts entries back to UTF-8 and keeps their leading spaces, which carry the heading level.
std::vector<std::string> Texts(const std::vector<TContentsEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Cp1251ToUtf8(e.Text));
  return out;
}

// Levels by word: Том 1, Книга 2, Часть 3, and Глава, Chapter, Пролог and Эпилог 4. A chapter word
// must be followed by exactly one number, in digits or in words.
TEST(HeadingRecogniser, ChapterWordsAndTheirLevels) {
  const struct {
    const char* text;
    bool heading;
    int level;
  } cases[] = {
      {"Глава 5", true, 4},
      {"ГЛАВА ПЯТАЯ", true, 4},
      {"Chapter Twenty-One", true, 4},
      {"ЧАСТЬ II", true, 3},
      {"Том 1", true, 1},
      {"Книга вторая", true, 2},
      {"Глава пятьдесят вторая", true, 4},
      {"Главари банды", false, 0},  // the word runs on into a letter: no further word tried
      {"Пролог", true, 4},
      {"Prologue", true, 4},
      {"  Эпилог  ", true, 4},
      {"Пролог к роману", false, 0},  // word characters remain
      {"Глава", false, 0},            // a chapter word needs a number
      {"Глава 5 и 6", false, 0},      // short words other than one number
      {"Глава XIVth", false, 0},
      {"Глава ML", false, 0},  // l is not among the accepted numeral letters
      {"в том числе", false, 0},
      {"", false, 0},
  };
  // None of these lines is a bare number, so NumberOnly stays false even for headings.
  for (const auto& c : cases) {
    TPageNumberRecogniser pages;
    THeadingRecogniser r(pages);
    EXPECT_EQ(r.IsHeading(W(c.text)), c.heading) << c.text;
    if (c.heading) {
      EXPECT_EQ(r.Level(), c.level) << c.text;
    }
    EXPECT_FALSE(r.NumberOnly()) << c.text;
  }
}

// Bare numbers are level 5 and must follow the memory: 4 after 2 still passes, but 7 after 1 does
// not.
TEST(HeadingRecogniser, NumberOnlyLinesShareThePageNumberMemory) {
  TPageNumberRecogniser pages;
  THeadingRecogniser r(pages);
  for (const char* n : {"1", "2", "4"}) {
    EXPECT_TRUE(r.IsHeading(n)) << n;
    EXPECT_TRUE(r.NumberOnly());
    EXPECT_EQ(r.Level(), 5);
  }
  TPageNumberRecogniser pages2;
  THeadingRecogniser r2(pages2);
  EXPECT_TRUE(r2.IsHeading("1"));
  EXPECT_FALSE(r2.IsHeading("7"));
  // The quiet form leaves the memory alone: 3 after 2 stays acceptable.
  TPageNumberRecogniser pages3;
  THeadingRecogniser r3(pages3);
  EXPECT_TRUE(r3.IsHeading("2"));
  EXPECT_FALSE(r3.IsHeadingQuiet("40"));
  EXPECT_EQ(pages3.Memory(), 2);
  EXPECT_TRUE(r3.IsHeading("3"));
}

// Runs of spaces shrink to one, leading spaces go, spaces around '-' vanish, and one trailing
// space stays. Spaced capitals join up while the double gap before the number remains. A star
// title is cut out only when stars stand at both ends alone.
TEST(HeadingText, SpacesStarsAndSpacedLetters) {
  EXPECT_EQ(NormaliseSpaces("  a   b - c "), "a b-c ");
  EXPECT_EQ(Cp1251ToUtf8(CollapseSpacedLetters(W("Г Л А В А  5"))), "ГЛАВА  5");
  EXPECT_EQ(CollapseSpacedLetters("Ab c"), "Ab c");  // too short, and has adjacent letters anyway
  EXPECT_EQ(StarredTitle("  * Morning *  "), "Morning");
  EXPECT_EQ(StarredTitle("* a * b"), "* a * b");
}

// The eleven "N. ЗАГОЛОВОК" lines and "12. НОЧЬ" make the twelve entries. "13. Ночь была тёмной."
// has a lower-case tail and is skipped.
TEST(ContentsScan, NumberedParagraphsNeedATailInCapitals) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 11; ++i) {
    lines.push_back(std::to_string(i) + ". ЗАГОЛОВОК");
    lines.push_back("текст главы.");
    lines.push_back("");
  }
  lines.push_back("12. НОЧЬ");
  lines.push_back("");
  lines.push_back("13. Ночь была тёмной.");
  lines.push_back("");
  TTextDoc doc = Doc(lines);
  TPageNumberRecogniser pages;
  const auto entries = ScanContents(doc, pages);
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(Cp1251ToUtf8(entries[11].Text), " 12. НОЧЬ");
  EXPECT_EQ(entries[11].Line, 34u);
}

// One leading space marks a part and two mark a chapter. "Утро. Начало" after the part is appended
// after four spaces, cut at its full stop, and the dotted leader lines "........ 5" and "Глава 3
// .......... 7" give no entries.
TEST(ContentsScan, LevelsSubtitlesAndIndentation) {
  TTextDoc doc = Doc({"ЧАСТЬ ПЕРВАЯ", "", "Утро. Начало", "", "Глава 1", "", "Текст.", "", "Глава 2", "",
                      "Текст.", "........ 5", "Глава 3 .......... 7", "", "Эпилог", "", "конец"});
  TPageNumberRecogniser pages;
  EXPECT_EQ(Texts(ScanContents(doc, pages)),
            (std::vector<std::string>{" ЧАСТЬ ПЕРВАЯ.    Утро", "  Глава 1", "  Глава 2", "  Эпилог"}));
}

// The first bare number takes the upper-case title two lines above it; "2" stays bare.
TEST(ContentsScan, FirstChapterNumberTakesTheUpperCaseTitleAbove) {
  TTextDoc doc = Doc({"ВОЙНА И МИР", "", "1", "", "Текст.", "", "2", "", "Текст."});
  TPageNumberRecogniser pages;
  EXPECT_EQ(Texts(ScanContents(doc, pages)), (std::vector<std::string>{" 1    ВОЙНА И МИР", " 2"}));
}

// Upper-case lines between blank lines are listed. "ОБЕД" follows a text line, and "Я" and "* * *"
// are not taken either.
TEST(ContentsScan, FallbackTakesUpperCaseLinesBetweenBlanks) {
  TTextDoc doc = Doc({"I", "", "Текст первый.", "", "УТРО", "", "Ещё текст.", "ОБЕД", "", "V", "", "Я", "",
                      "* * *", "", "Последний."});
  TPageNumberRecogniser pages;
  const auto entries = ScanContents(doc, pages);
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{" I", " УТРО", " V"}));
  EXPECT_EQ(entries[1].Line, 5u);
}

// Returning false at done = 100 ends the scan with the 99 headings already found. 25 calls ending
// at done 100 fit one call every four lines.
TEST(ContentsScan, StopsWhenProgressSaysSo) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i) lines.push_back("Глава " + std::to_string(i));
  TTextDoc doc = Doc(lines);
  TPageNumberRecogniser pages;
  size_t calls = 0;
  const auto entries = ScanContents(doc, pages, [&](size_t done, size_t total) {
    EXPECT_EQ(total, 200u);
    ++calls;
    return done < 100;
  });
  EXPECT_EQ(entries.size(), 99u);
  EXPECT_EQ(calls, 25u);
}

TEST(ContentsScan, ArrowMarksTheLastHeadingBeforeTheLastVisibleLine) {
  std::vector<TContentsEntry> entries = {{" a", 10}, {" b", 20}, {" c", 30}};
  EXPECT_EQ(MarkCurrentPosition(entries, 29), 1);
  EXPECT_EQ(entries[1].Text, std::string(" b") + kContentsArrow);
  EXPECT_EQ(entries[0].Text, " a");
  std::vector<TContentsEntry> early = {{" a", 10}};
  EXPECT_EQ(MarkCurrentPosition(early, 5), 0);
  EXPECT_EQ(early[0].Text, " a");
  std::vector<TContentsEntry> none;
  EXPECT_EQ(MarkCurrentPosition(none, 5), -1);
}

// Splits on '\n' only, so any '\r' stays at the line ends. The `<=` lets a final newline yield one
// empty last line.
std::vector<std::string> BookLines(const char* name, size_t upTo) {
  std::ifstream in(orvtest::CorporaDir() / "books" / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = Utf8ToCp1251(ss.str());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < upTo) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The novels list every chapter line (and nothing else) of their first 500 lines.
TEST(ContentsScan, NovelsListTheirChapters) {
  ORV_REQUIRE_CORPUS("books");
  const struct {
    const char* file;
    std::vector<std::string> chapters;  // UTF-8
  } books[] = {
      {"detstvo.utf8.txt",
       {"Глава I", "Глава II", "Глава III", "Глава IV", "Глава V", "Глава VI", "Глава VII", "Глава VIII",
        "Глава IX", "Глава X", "Глава XI"}},
      {"anna_karenina.utf8.txt", {"I", "II", "III", "IV", "V", "VI", "VII"}},
  };
  // The first 500 lines are joined again with "\n" and scanned as one document.
  for (const auto& book : books) {
    std::string bytes;
    for (const std::string& l : BookLines(book.file, 500)) bytes += l + "\n";
    TTextDoc doc = MakeTextDoc(bytes);
    SplitLines(doc, 0);
    TPageNumberRecogniser pages;
    const auto entries = ScanContents(doc, pages);
    std::vector<std::string> got;
    for (const auto& e : entries) {
      // substr(1) drops the level space, and the heading text must occur in the line its entry
      // points to.
      got.push_back(Cp1251ToUtf8(e.Text.substr(1)));
      EXPECT_EQ(Cp1251ToUtf8(std::string(doc.Line(e.Line))).find(got.back()) != std::string::npos, true);
    }
    EXPECT_EQ(got, book.chapters) << book.file;
  }
}

}  // namespace
