/*
 * Tests how a document is cut into chunks for speech. A TSpeechLines pairs a line count with a
 * callback that returns a 1-based line, and NextSpeechChunk reads from a line and column cursor,
 * moving it to where the next chunk should start. The file also covers sentence-end detection, the
 * dash clean-up applied to spoken text, and a clock that announces each half hour once.
 */
#include "textreader/speech_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TSpeechLines Source(const std::vector<std::string>& lines) {
  // The callback keeps a reference to the vector, so the vector must outlive the returned source.
  // Line l is taken from index l - 1.
  return {lines.size(), [&lines](size_t l) { return std::string_view(lines.at(l - 1)); }};
}

std::vector<std::string> Filler(size_t count, const char* text = "words without a sentence end") {
  return std::vector<std::string>(count, text);
}

TEST(SpeechChunks, SentenceEndSkipsDecimalsEllipsesAndDoublePoints) {
  struct Case {
    const char* line;
    size_t end;
  } cases[] = {{"The end. Next", 8},
               {"price 3.5 units", 0},
               {"he waited...", 0},
               {"see p..5 and on", 0},
               {"3.5 then stop. go", 14},
               {".", 1},
               {"x .5", 0},
               {"v 2. ok", 0},
               {"", 0}};
  // The result is the 1-based column of the period that ends a sentence, or 0 when there is none.
  // In "The end. Next" the period is at column 8. A point next to a digit or another point does
  // not count.
  for (const Case& c : cases) EXPECT_EQ(SentenceEnd(c.line), c.end) << c.line;
}

TEST(SpeechChunks, CutAtFirstRealSentenceEndWithinLastTenLines) {
  std::vector<std::string> doc = Filler(40);
  doc[4] = "An early end. Lines before the last ten never cut";  // line 5
  doc[11] = "price 3.5 units";                                   // line 12: first searched line
  doc[12] = "he waited...";
  doc[13] = "see p..5 and on";
  doc[14] = "It ends here. And the rest";  // line 15
  const TSpeechLines src = Source(doc);
  TReadCursor cursor{1, 1};
  auto chunk = NextSpeechChunk(src, 0, cursor);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->First, 1u);
  EXPECT_EQ(chunk->Last, 15u);
  EXPECT_EQ(cursor.Line, 15u);
  EXPECT_EQ(cursor.Column, 14u);
  const std::string tail = "\r\nprice 3.5 units\r\nhe waited...\r\nsee p..5 and on\r\nIt ends here.";
  ASSERT_GE(chunk->Text.size(), tail.size());
  EXPECT_EQ(chunk->Text.substr(chunk->Text.size() - tail.size()), tail);

  // The next chunk carries on from the rest of line 15 and, finding no sentence end, takes
  // twenty more lines.
  chunk = NextSpeechChunk(src, 0, cursor);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->First, 15u);
  EXPECT_EQ(chunk->Text.substr(0, 15), " And the rest\r\n");
  EXPECT_EQ(chunk->Last, 35u);
  EXPECT_EQ(cursor.Line, 36u);
  EXPECT_EQ(cursor.Column, 1u);
}

TEST(SpeechChunks, ChunkReachingTheLastLineIsNeverCut) {
  std::vector<std::string> doc = Filler(12);
  doc[9] = "A sentence. More";
  const TSpeechLines src = Source(doc);
  TReadCursor cursor{1, 1};
  const auto chunk = NextSpeechChunk(src, 0, cursor);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->Last, 12u);
  EXPECT_TRUE(ReadingDone(src, cursor));
}

TEST(SpeechChunks, UnplacedCursorStartsAtTheTopVisibleLine) {
  const std::vector<std::string> doc = Filler(50);
  const TSpeechLines src = Source(doc);
  for (size_t start : {size_t{0}, size_t{51}}) {
    TReadCursor cursor{start, 7};
    size_t restarted = 0;
    const auto chunk = NextSpeechChunk(src, 9, cursor, &restarted);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(restarted, 10u);
    EXPECT_EQ(chunk->First, 10u);
    EXPECT_EQ(chunk->Text.substr(0, 5), "words");
  }
}

TEST(SpeechChunks, SpentLineMovesToTheNext) {
  std::vector<std::string> doc = {"Done.", "second line", "third"};
  const TSpeechLines src = Source(doc);
  TReadCursor cursor{1, 6};
  const auto chunk = NextSpeechChunk(src, 0, cursor);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->First, 2u);
  EXPECT_EQ(chunk->Text, "second line\r\nthird");
}

TEST(SpeechChunks, ReadingDoneAtTheEnd) {
  std::vector<std::string> doc = {"one", "two."};
  const TSpeechLines src = Source(doc);
  EXPECT_FALSE(ReadingDone(src, {1, 1}));
  EXPECT_FALSE(ReadingDone(src, {2, 3}));
  // The last line, "two.", counts as done from column 4 on, and any later line counts as done too.
  EXPECT_TRUE(ReadingDone(src, {2, 4}));
  EXPECT_TRUE(ReadingDone(src, {3, 1}));
  TReadCursor none;
  // An empty source gives no chunk.
  EXPECT_FALSE(NextSpeechChunk({0, nullptr}, 0, none).has_value());
}

TEST(SpeechChunks, DashCleanUp) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"word--word", "word - word"},
      {"a---b", "a - b"},
      {"5-7", "5 -7"},
      {"-start", "- start"},
      {"a - b", "a - b"},
      {"end-", "end -"},
      {"x -5", "x -5"},
      {"", ""},
      {"no dashes", "no dashes"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanSpeechDashes(c.in), c.out) << c.in;
}

TEST(SpeechChunks, HalfHourlyClockAnnouncesTwiceBetween1029And1101) {
  THalfHourClock clock;
  int announced = 0;
  std::vector<std::string> at;
  // A 20-second timer: three ticks a minute.
  for (int t = 10 * 60 + 29; t <= 11 * 60 + 1; ++t)
    for (int tick = 0; tick < 3; ++tick)
      if (clock.Tick(t / 60, t % 60)) {
        ++announced;
        at.push_back(std::to_string(t / 60) + ":" + std::to_string(t % 60));
      }
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(at, (std::vector<std::string>{"10:30", "11:0"}));
}

}  // namespace
