#include "textreader/page_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(PageLayout, RowsPerPageAndScrollMax) {
  // ((height - 3) - h div 4 + h) div h
  const struct {
    int area, h, n;
  } cases[] = {{400, 16, 25}, {403, 16, 25}, {402, 16, 25}, {390, 16, 24},
               {20, 16, 1},   {3, 16, 0},    {100, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(RowsPerPage(c.area, c.h), c.n) << c.area << "/" << c.h;
  EXPECT_EQ(VerticalScrollMax(10, 25), 0);
  EXPECT_EQ(VerticalScrollMax(100, 25), 76);
}

TEST(PageLayout, ColoursAndBrightness) {
  EXPECT_EQ(HighlightColour(0xFFFFFF), 0x000000u);
  EXPECT_EQ(HighlightColour(0x000000), 0xB4B4B4u);
  EXPECT_EQ(HighlightColour(0x7F8000), 0xB400B4u);

  uint32_t bg = 0xFFFFFF, fg = 0x000000;
  EXPECT_FALSE(StepBrightness(bg, fg, +1));  // white cannot get brighter
  EXPECT_EQ(bg, 0xFFFFFFu);
  EXPECT_EQ(fg, 0u);
  EXPECT_FALSE(StepBrightness(bg, fg, -1));  // black text cannot get darker
  bg = 0x102030, fg = 0x405060;
  EXPECT_TRUE(StepBrightness(bg, fg, +1));
  EXPECT_EQ(bg, 0x112131u);
  EXPECT_EQ(fg, 0x415161u);
}

TEST(PageLayout, RowText) {
  EXPECT_EQ(RowText(""), " ");
  EXPECT_EQ(RowText("\tx"), "        x");
  EXPECT_EQ(RowText("ab\tc"), "ab        c");  // no tab stops: always eight spaces
  EXPECT_EQ(RowText(std::string(40000, 'a')).size(), 32767u);
}

TEST(PageLayout, ClickSelection) {
  EXPECT_EQ(LineAtHeight(0, 16, 0, 0, 100), 1);  // the top margin belongs to row 1
  EXPECT_EQ(LineAtHeight(4 + 16, 16, 0, 10, 100), 12);
  EXPECT_EQ(LineAtHeight(4 + 15, 16, -5, 10, 100), 12);  // rows shifted up five pixels
  EXPECT_EQ(LineAtHeight(5000, 16, 0, 0, 100), 100);
  EXPECT_EQ(LineAtHeight(10, 16, 0, 0, 0), 0);

  long first = 0, last = 0;
  ClickSelection(first, last, 7, true);  // shift-click without a selection: 1..7
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 7);
  ClickSelection(first, last, 20, false);
  ClickSelection(first, last, 12, true);  // shift-click above the start: ends swap
  EXPECT_EQ(first, 12);
  EXPECT_EQ(last, 20);
}

TEST(PageLayout, SpeedSteps) {
  EXPECT_EQ(SlowerInterval(101), 106);
  EXPECT_EQ(FasterInterval(101), 96);
  EXPECT_EQ(FasterInterval(10), 1);
  EXPECT_EQ(FasterInterval(11), 6);
  EXPECT_EQ(SpeedCountdown(101), 19);
  EXPECT_EQ(SpeedCountdown(1), 200);
  EXPECT_EQ(SpeedCountdown(5000), 1);
  EXPECT_EQ(SpeedValue(101), 80);
  EXPECT_EQ(SpeedValue(600), 1);
}

TEST(PageLayout, RemainingTimeText) {
  const struct {
    long lines;
    uint64_t ms;
    const char* text;
  } cases[] = {
      {2, 1616, "3s"},                              // 2 x (1616 + 1) ms = 3.234 s
      {0, 1616, ""},                                // nothing left
      {1, 100, ""},                                 // below one second
      {100, 1616, "2m:41s"},                        // 161.7 s
      {10, 1616, "16s"},     {40, 1616, "1m:04s"},  // 64.68 s
      {3000, 1616, "1h20m"},                        // 4851 s: hours leave the seconds out
      {2300, 1616, "1h01m"},                        // 3719.1 s
  };
  for (const auto& c : cases)
    EXPECT_EQ(RemainingTimeText(c.lines, 1000, 1000 + c.ms, "h", "m", "s"), c.text) << c.lines;
  EXPECT_EQ(RemainingTimeText(2, 1000, 999, "h", "m", "s"), "");
}

}  // namespace
