#include "textreader/text_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const TTextDoc& doc) {
  std::vector<std::string> out;
  for (size_t l = 1; l <= doc.Count(); ++l) out.push_back(GetLine(doc, l));
  return out;
}

TTextDoc Split(const std::string& bytes, int wrap = 0) {
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, wrap);
  return doc;
}

using L = std::vector<std::string>;

TEST(LineSplitting, BreakNormalisationTable) {
  const struct {
    std::string in;
    L lines;
  } cases[] = {
      {"a\nb\n\rc", {"a", "b", "c"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\r", {"a", ""}},
      {"", {""}},
      {"\n", {""}},  // a single byte is not normalised; the final-terminator rule drops it
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r\r\nc", {"a", "b", "", "c"}},
      {"x\n\r\n\ry", {"x", "", "y"}},
  };
  for (const auto& c : cases) {
    TTextDoc doc = Split(c.in);
    EXPECT_EQ(Lines(doc), c.lines) << "input " << testing::PrintToString(c.in);
    for (const TLineRef& ref : doc.Lines) EXPECT_EQ(ref.Flags, 0);
  }
}

TEST(LineSplitting, TerminatorsBecomeZeroBytes) {
  TTextDoc doc = Split("ab\r\ncd");
  EXPECT_EQ(doc.Text[2], 0);
  EXPECT_EQ(doc.Text[3], 0);
  EXPECT_EQ(doc.Lines[1].Ptr, doc.Text.get() + 4);
  EXPECT_EQ(doc.Text[6], 0);  // the eight zero bytes past the end
}

TEST(LineSplitting, WrapsAtFirstBlankInColumn77OrLater) {
  // Words of five letters and a space: blanks at columns 6, 12, ... (1-based); 78 is the first
  // blank at or beyond column 77, so the first line has 77 characters.
  std::string words;
  while (words.size() < 200) words += "abcde ";
  words.resize(200);
  TTextDoc doc = Split(words, kWrapColumn);
  ASSERT_GE(doc.Count(), 2u);
  EXPECT_EQ(doc.Lines[0].Length, 77);
  EXPECT_EQ(GetLine(doc, 1), words.substr(0, 77));
  EXPECT_EQ(GetLine(doc, 2), words.substr(78, 77));

  // A blank exactly at column 77 ends the line there.
  std::string exact = std::string(76, 'x') + " tail";
  EXPECT_EQ(Lines(Split(exact, kWrapColumn)), (L{std::string(76, 'x'), "tail"}));

  // No blanks: the line stays long. Without wrapping nothing is broken.
  EXPECT_EQ(Split(std::string(200, 'z'), kWrapColumn).Count(), 1u);
  EXPECT_EQ(Split(words, 0).Count(), 1u);

  // A tab counts as eight columns and is a break point itself: 10 tabs reach column 80.
  TTextDoc tabs = Split(std::string(10, '\t') + "word", kWrapColumn);
  EXPECT_EQ(tabs.Count(), 2u);
  EXPECT_EQ(tabs.Lines[0].Length, 9);
}

TEST(LineSplitting, LongLinesAreCappedInTheIndex) {
  TTextDoc doc = Split(std::string(70000, 'q') + "\r\nend");
  EXPECT_EQ(doc.Lines[0].Length, kMaxLineLength);
  EXPECT_EQ(GetLine(doc, 2), "end");
  EXPECT_EQ(LongestLine(doc), kMaxLineLength);
}

TEST(TextDoc, GetSetJoinDelete) {
  TTextDoc doc = Split("one\r\ntwo\nthree");
  EXPECT_EQ(GetLine(doc, 0), "");
  EXPECT_EQ(GetLine(doc, 4), "");
  EXPECT_EQ(JoinLines(doc, 1, 3), "one\r\ntwo\r\nthree");
  EXPECT_EQ(doc.JoinedLength, 3u + 3 + 5 + 6);

  // "one" has room for 5 bytes (it is followed by CR LF), "two" for 4, the last line up to the end.
  EXPECT_EQ(SetLine(doc, 1, "ONE!!!!"), 5u);
  EXPECT_EQ(GetLine(doc, 1), "ONE!!");
  EXPECT_EQ(SetLine(doc, 2, "2"), 1u);
  EXPECT_EQ(SetLine(doc, 3, "THREE+"), 5u);
  EXPECT_EQ(JoinLines(doc, 1, 3), "ONE!!\r\n2\r\nTHREE");
  EXPECT_EQ(SetLine(doc, 9, "x"), 0u);

  DeleteLines(doc, 2, 2);
  EXPECT_EQ(Lines(doc), (L{"ONE!!", "THREE"}));
  DeleteLines(doc, 5, 9);  // out of range: nothing
  EXPECT_EQ(doc.Count(), 2u);
  EXPECT_EQ(JoinLines(doc, 2, 1), "");
}

TEST(TextDoc, AppendGivesOneEmptyLineBetween) {
  TTextDoc a = Split("A1\r\nA2");
  TTextDoc b = Split("B1\nB2\n");
  TTextDoc both = AppendDocuments(std::move(a), std::move(b), 0);
  EXPECT_EQ(Lines(both), (L{"A1", "A2", "", "B1", "B2", ""}));
  EXPECT_FALSE(a.Loaded());
}

}  // namespace
