#include "textreader/line_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textreader/code_pages.h"

namespace {

std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }
std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

TTextDoc Doc(const std::string& bytes) {
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  return doc;
}

std::vector<std::string> All(const TTextDoc& doc) { return LinesOf(doc, 1, doc.Count()); }

TEST(RomanNumerals, BothWays) {
  const struct {
    const char* in;
    const char* toArabic;
    const char* toRoman;
  } cases[] = {
      {"XIV", "14", "XIV"},
      {"XIVth", "XIVth", "XIVth"},  // letters attached: kept
      {"1999", "1999", "MCMXCIX"},
      {"0 and 00", "0 and 00", "0 and 00"},  // no value: kept
      {"4000", "4000", "MMMM"},
      {"Part IV, 12a, (9)", "Part 4, 12a, (9)", "Part IV, 12a, (IX)"},
      {"99999999999", "99999999999", "99999999999"},  // too long for a line in Roman: kept
      {"VX", "5", "VX"},                              // what cannot be read any further is ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RomanToArabic(c.in), c.toArabic) << c.in;
    EXPECT_EQ(ArabicToRoman(c.in), c.toRoman) << c.in;
  }
  EXPECT_EQ(RomanValue("MMMCMXCIX"), 3999u);
  EXPECT_EQ(RomanOf(0), "");
}

TEST(CaseChanges, CyrillicAndSpacing) {
  EXPECT_EQ(U(ToLowerCase(W("ПРИВЕТ, Ёлка! ABC"))), "привет, ёлка! abc");
  EXPECT_EQ(U(ToUpperCase(W("привет, ёлка"))), "ПРИВЕТ, ЁЛКА");
  EXPECT_EQ(JoinSpacedLetters("A b c"), "Abc");
  EXPECT_EQ(JoinSpacedLetters("G L A V A  P Y T"), "GLAVA  PYT");
  EXPECT_EQ(JoinSpacedLetters("ab c de"), "ab c de");
  EXPECT_EQ(SpreadLetters("Abc def"), "A b c  d e f");
  EXPECT_EQ(JoinSpacedLetters(SpreadLetters("Abc def")), "Abc  def");
}

TEST(Transliteration, BothWays) {
  const struct {
    const char* cyr;
    const char* lat;
  } toLatin[] = {
      {"Щи", "Sh'i"},      {"ЩИ", "SH'I"},    {"Ёж ёж", "Yozh yozh"}, {"съел, объём.", "s'el, ob'yom."},
      {"Жизнь", "Zhizn'"}, {"Юрий", "Yuriy"},
  };
  for (const auto& c : toLatin) EXPECT_EQ(TransliterateToLatin(W(c.cyr)), c.lat) << c.cyr;
  const struct {
    const char* lat;
    const char* cyr;
  } toCyrillic[] = {
      {"Sh'i", "Щи"},    {"Zhizn'", "Жизнь"},        {"Yuriy", "Юрий"}, {"Jack", "Джацк"},
      {"JACK", "ДЖАЦК"}, {"quiz, x.", "квуиз, кс."}, {"'a", "'а"},
  };
  for (const auto& c : toCyrillic) EXPECT_EQ(U(TransliterateToCyrillic(c.lat)), c.cyr) << c.lat;
}

TEST(LineRanges, SortReverseCentreAndFormat) {
  EXPECT_EQ(SortedLines({"b", "A", "a"}), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(SortedLines({W("я"), "z", W("А")}), (std::vector<std::string>{"z", W("А"), W("я")}));
  EXPECT_EQ(ReversedLines({"1", "2", "3"}), (std::vector<std::string>{"3", "2", "1"}));

  TTextDoc doc = Doc("title\r\n\tbody\r\n0123456789\r\nxx");
  EXPECT_EQ(CentreWidth(doc, 1, 1), 10u);  // the lines after the selection
  EXPECT_EQ(CentreWidth(doc, 4, 4), 10u);  // at the end: the lines before it
  EXPECT_EQ(CentreLine("  title", 10), "  title");
  EXPECT_EQ(CentreLine("\tbody", 10), "   body");
  EXPECT_EQ(CentreLine("   ", 10), "");

  const size_t w = 20;
  // Justified in rounds: the gap after the full stop first reaches more spaces.
  // Justified in rounds, gaps from the last to the first; a gap after a full stop counts one space
  // less, the gap after a leading dash gets none.
  EXPECT_EQ(FormatLine("One two. Three four", 21, false), "One two.  Three  four");
  EXPECT_EQ(FormatLine("a b c d e f g h", w, false), "a b c  d  e  f  g  h");
  EXPECT_EQ(FormatLine("- Yes said he", 16, false), "- Yes  said   he");
  EXPECT_EQ(FormatLine("too short line", w, false), "too    short    line");
  EXPECT_EQ(FormatLine("too short line", 22, false), "too short line");  // too far from the width
  EXPECT_EQ(FormatLine("ends in space ", 16, false), "ends  in   space");
  EXPECT_EQ(FormatLine("Chapter 1", w, true), "     Chapter 1");  // headings are centred
  EXPECT_EQ(FormatLine("* * *", w, false), "       * * *");
  EXPECT_EQ(FormatLine("exactly twenty chars", w, false), "exactly twenty chars");
}

TEST(DocumentLines, ReplacingRebuildsWhenLinesNeedRoom) {
  TTextDoc doc = Doc("ab\r\ncd\r\nef");
  EXPECT_EQ(LineRoom(doc, 1), 4u);
  ASSERT_TRUE(ReplaceLines(doc, 2, {"CD"}));
  EXPECT_EQ(All(doc), (std::vector<std::string>{"ab", "CD", "ef"}));
  ASSERT_TRUE(ReplaceLines(doc, 1, {"a much longer first line", "x"}));
  EXPECT_EQ(All(doc), (std::vector<std::string>{"a much longer first line", "x", "ef"}));
  // After a sort the lines are rebuilt in their new order, so later edits stay in their room.
  ASSERT_TRUE(ReplaceLines(doc, 1, SortedLines(LinesOf(doc, 1, 3))));
  ASSERT_TRUE(ReplaceLines(doc, 1, {"A"}));
  EXPECT_EQ(All(doc), (std::vector<std::string>{"A", "ef", "x"}));

  // A line edited with more text than its room is cut to the room; EnsureRoom gives it more.
  TTextDoc small = Doc("abc\r\nd\r\ne");
  EXPECT_EQ(SetLine(small, 1, "abcdefgh"), LineRoom(small, 1));
  EXPECT_EQ(All(small)[1], "d");
  ASSERT_TRUE(EnsureRoom(small, 2, 12));
  EXPECT_EQ(LineRoom(small, 2), 12u);
  EXPECT_EQ(SetLine(small, 2, "0123456789abcdef"), 12u);
  EXPECT_EQ(All(small), (std::vector<std::string>{"abcde", "0123456789ab", "e"}));
}

TEST(DocumentLines, DeletingSelectsTheLineNowInPlace) {
  TTextDoc doc = Doc("1\r\n2\r\n3\r\n4");
  EXPECT_EQ(DeleteSelectedLines(doc, 2, 3), 2u);
  EXPECT_EQ(All(doc), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(DeleteSelectedLines(doc, 2, 2), 1u);
  EXPECT_EQ(DeleteSelectedLines(doc, 1, 1), 1u);
  EXPECT_EQ(All(doc), (std::vector<std::string>{""}));
}

}  // namespace
