#include "tools/print/print_layout.h"

#include <gtest/gtest.h>

namespace {

struct TLimitCase {
  int pageW, pageH, w, h;
  int maxW, maxH, initialW, initialH;
};

}  // namespace

TEST(PrintLayout, SizeLimitsAndInitialSize) {
  const TLimitCase cases[] = {
      {210, 297, 600, 400, 210, 140, 200, 133},  // landscape picture on A4: width is the limit
      {210, 297, 400, 600, 198, 297, 133, 199},  // portrait: height is the limit
      {210, 297, 30, 3000, 2, 297, 2, 297},      // very tall: at least 1, clamped initial width
      {210, 297, 3000, 1, 210, 1, 210, 1},       // a line: the height limit stays 1
      {210, 297, 0, 0, 1, 1, 1, 1},              // no picture size: nothing divides by zero
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const TPrintLimits l = PrintSizeLimits(c.pageW, c.pageH, c.w, c.h);
    EXPECT_EQ(l.MaxWidth, c.maxW);
    EXPECT_EQ(l.MaxHeight, c.maxH);
    const int w = InitialPrintWidth(l, c.w);
    EXPECT_EQ(w, c.initialW);
    EXPECT_EQ(LinkedHeight(l, w), c.initialH);
  }
}

TEST(PrintLayout, LinkedSizesFollowTheMaxima) {
  const TPrintLimits l = PrintSizeLimits(210, 297, 600, 400);
  EXPECT_EQ(LinkedWidth(l, 140), 210);
  EXPECT_EQ(LinkedWidth(l, 1), 1);   // 1 x 210 div 140 = 1
  EXPECT_EQ(LinkedHeight(l, 1), 1);  // 0 is lifted to 1
  EXPECT_EQ(LinkedHeight(l, 105), 70);
}

TEST(PrintLayout, LightnessTable) {
  EXPECT_EQ(LightnessTable(100)[128], 240);
  EXPECT_EQ(LightnessTable(100)[0], 0);
  EXPECT_EQ(LightnessTable(100)[255], 255);
  // g = 1 - 0.9 = 0.1: darkening, round(255 x (128/255)^10) = 0
  EXPECT_EQ(LightnessTable(-100)[128], 0);
  EXPECT_EQ(LightnessTable(-500)[200], LightnessTable(-100)[200]);  // below -100 counts as -100
  EXPECT_EQ(LightnessTable(-50)[128], 73);                          // g = 0.55: 255 x 0.50196^(1/0.55) = 72.8
  for (int v = 0; v < 256; ++v) EXPECT_EQ(LightnessTable(0)[v], v);
}

TEST(PrintLayout, LightnessThenGreyOnPixels) {
  TPixelBuffer p;
  ASSERT_TRUE(AllocPixelBuffer(p, 2, 1, 0));
  PixelRow(p, 0)[0] = 0xAA808080u;  // mid grey with a fourth byte
  PixelRow(p, 0)[1] = 0x00FF0000u;  // red
  ApplyLightnessAndGrey(p, 100, false);
  EXPECT_EQ(PixelRow(p, 0)[0] & 0xFFFFFFu, 0xF0F0F0u);
  ApplyLightnessAndGrey(p, 0, true);
  EXPECT_EQ(PixelRow(p, 0)[0], 0x00F0F0F0u);  // grey clears the fourth byte
  const uint32_t red = (9798u * 255u) >> 15;  // 76
  EXPECT_EQ(PixelRow(p, 0)[1], red * 0x010101u);
  FreePixelBuffer(p);
}

TEST(PrintLayout, CentringAndDots) {
  const TPrintOffset o = PrintOffset(true, 210, 297, 100, 50);
  EXPECT_EQ(o.X, 55);
  EXPECT_EQ(o.Y, 123);
  EXPECT_EQ(PrintOffset(false, 210, 297, 100, 50).X, 0);
  // 600 dpi: 55 mm = 1299.2 dots, 155 mm = 3661.4 dots.
  const TPrintRect r = PrintRectangle(600, 300, 100, 50, o);
  EXPECT_EQ(r.Left, 1299);
  EXPECT_EQ(r.Right, 3661);
  EXPECT_EQ(r.Top, 1453);     // 300 / 25.4 x 123 = 1452.76
  EXPECT_EQ(r.Bottom, 2043);  // 300 / 25.4 x 173 = 2043.3
  // 254 dpi: exactly 10 dots per millimetre.
  EXPECT_EQ(PrintRectangle(254, 254, 1, 1, {}).Right, 10);
}

TEST(PrintLayout, PreviewScaleAndPage) {
  // 300 x 400 box, A4: a = 2, b = 2, d = 2; 420 x 594 is not smaller than the box.
  EXPECT_EQ(PreviewScale(300, 400, 210, 297), 2);
  // 1000 x 500 box: a = 5, b = 2, d = 2 (420 < 1000 but 594 >= 500).
  EXPECT_EQ(PreviewScale(1000, 500, 210, 297), 2);
  // 100 x 100 box on a 10 x 10 page: a = b = 11, 110 >= 100: 11.
  EXPECT_EQ(PreviewScale(100, 100, 10, 10), 11);
  EXPECT_EQ(PreviewScale(0, 0, 0, 0), 1);

  TPixelBuffer picture, page;
  ASSERT_TRUE(AllocPixelBuffer(picture, 60, 40, 0));
  FillRect(0, 0, 60, picture, 0x000000u, 40);
  TPrintJob job;
  job.PageWidth = 50;
  job.PageHeight = 40;
  job.Width = 30;
  job.Height = 20;
  job.Centre = true;
  // Box 100 x 80: a = 3, b = 3, d = 3; 150 x 120 page; picture fitted up into 90 x 60, at (30, 30).
  ASSERT_TRUE(BuildPreviewPage(picture, job, 100, 80, page));
  EXPECT_EQ(page.Width, 150u);
  EXPECT_EQ(page.Height, 120u);
  EXPECT_EQ(PixelRow(page, 29)[29] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(PixelRow(page, 30)[30] & 0xFFFFFFu, 0u);
  EXPECT_EQ(PixelRow(page, 89)[119] & 0xFFFFFFu, 0u);
  EXPECT_EQ(PixelRow(page, 90)[120] & 0xFFFFFFu, 0xFFFFFFu);
  job.Centre = false;
  job.Lightness = 100;
  ASSERT_TRUE(BuildPreviewPage(picture, job, 100, 80, page));
  EXPECT_EQ(PixelRow(page, 0)[0] & 0xFFFFFFu, 0u);  // black stays black under lightness
  EXPECT_EQ(PixelRow(page, 60)[0] & 0xFFFFFFu, 0xFFFFFFu);
  FreePixelBuffer(page);
  FreePixelBuffer(picture);
}
