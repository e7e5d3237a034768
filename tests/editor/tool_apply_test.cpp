#include "editor/tool_apply.h"

#include <gtest/gtest.h>

#include <cstring>

#include "editor/colour_choice.h"
#include "imaging/row_bands.h"

namespace {

struct Pic {
  TPixelBuffer buf;
  Pic(uint32_t w, uint32_t h, uint32_t fill) {
    EXPECT_TRUE(AllocPixelBuffer(buf, w, h, 8));
    FillRect(0, 0, int32_t(w), buf, fill, int32_t(h));
  }
  ~Pic() { FreePixelBuffer(buf); }
  uint32_t At(int x, int y) const { return PixelRow(buf, y)[x] & 0xFFFFFF; }
};

uint32_t At(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x] & 0xFFFFFF; }

TEST(ToolApply, EachRunStartsFromTheSourceInsideTheRectangle) {
  Pic source(8, 6, 0x404040);
  TPixelBuffer result;
  TToolRun run{.Mode = 1, .X = 2, .Y = 1, .W = 3, .H = 2, .P1 = 10};
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
  EXPECT_EQ(At(result, 2, 1), 0x4A4A4Au);
  EXPECT_EQ(At(result, 1, 1), 0x404040u);
  run.P1 = 20;  // a second run does not add to the first
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
  EXPECT_EQ(At(result, 4, 2), 0x545454u);
  EXPECT_EQ(At(result, 5, 2), 0x404040u);
  EXPECT_EQ(source.At(2, 1), 0x404040u);
  FreePixelBuffer(result);
}

// A repeated run copies the rectangle back and applies the operation a chunk of rows at a time on
// the worker threads: the result must be the operation applied once to a fresh copy of the source,
// whatever the first run left there, and in RGB nothing outside the rectangle may change.
TEST(ToolApply, RepeatedRunsGiveTheOperationOnTheSource) {
  struct Case {
    int mode;
    ColourSpace space;
  };
  const Case cases[] = {{1, ColourSpace::Rgb},  {2, ColourSpace::Rgb},  {3, ColourSpace::Rgb},
                        {3, ColourSpace::Yuv},  {4, ColourSpace::Rgb},  {4, ColourSpace::YCbCr},
                        {10, ColourSpace::Rgb}, {11, ColourSpace::Rgb}, {8, ColourSpace::Rgb}};
  Pic source(640, 1000, 0);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < 1000; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      seed = seed * 1664525u + 1013904223u;
      PixelRow(source.buf, int32_t(y))[x] = seed;
    }
  SetRowBandThreads(2);
  for (const Case& c : cases) {
    TToolRun run{
        .Mode = c.mode, .X = 5, .Y = 3, .W = 601, .H = 990, .Space = c.space, .P1 = 90, .P2 = -40, .P3 = 25};
    TPixelBuffer result, want;
    ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
    run.P1 = -33;
    run.P3 = 70;
    ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
    ASSERT_TRUE(ApplyToolMode(run, source.buf, want));  // a first run, on an empty slot
    for (uint32_t y = 0; y < 1000; ++y)
      ASSERT_EQ(std::memcmp(PixelRow(result, int32_t(y)), PixelRow(want, int32_t(y)), 640 * 4), 0)
          << "mode " << c.mode << " row " << y;
    if (c.space == ColourSpace::Rgb) {  // other spaces convert the whole picture there and back
      EXPECT_EQ(PixelRow(result, 2)[100], PixelRow(source.buf, 2)[100]) << c.mode;
      EXPECT_EQ(PixelRow(result, 500)[606], PixelRow(source.buf, 500)[606]) << c.mode;
    }
    FreePixelBuffer(result);
    FreePixelBuffer(want);
  }
  SetRowBandThreads(0);
}

TEST(ToolApply, NewPictureModesAndRefusals) {
  Pic source(10, 10, 0xFFFFFF);
  TPixelBuffer result;
  TToolRun run{.Mode = 21, .P1 = 40, .P2 = 30};
  run.Colours = {0x123456, 0, 0, 0};
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
  EXPECT_EQ(result.Width, 40u);
  EXPECT_EQ(At(result, 39, 29), 0x123456u);
  run = TToolRun{.Mode = 16, .P1 = 3, .P2 = 1};
  run.Colours = {0xFF0000, 0, 0, 0};
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));  // the old result is replaced
  EXPECT_EQ(result.Width, 16u);
  EXPECT_EQ(result.Height, 12u);
  EXPECT_EQ(At(result, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(result, 3, 1), 0xFFFFFFu);
  // The overlay mode without an overlay gives nothing.
  run = TToolRun{.Mode = 15};
  EXPECT_FALSE(ApplyToolMode(run, source.buf, result));
  EXPECT_TRUE(result.Empty());
  // Free rotation turns clockwise for positive P1: a quarter turn of 10 x 4 gives 4 x 10.
  Pic wide(10, 4, 0);
  run = TToolRun{.Mode = 7, .P1 = 900};
  ASSERT_TRUE(ApplyToolMode(run, wide.buf, result));
  EXPECT_EQ(result.Width, 4u);
  EXPECT_EQ(result.Height, 10u);
  FreePixelBuffer(result);
}

TEST(ToolApply, ColourSpaceRunsCopyTheWholeSourceBack) {
  Pic source(6, 4, 0x808080);
  TPixelBuffer result;
  TToolRun run{.Mode = 3, .X = 0, .Y = 0, .W = 2, .H = 2, .Space = ColourSpace::Yuv, .P1 = 20};
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
  const uint32_t inside = At(result, 0, 0);
  EXPECT_GT(inside & 0xFF, 0x80u);  // Y raised: all channels lighter
  ASSERT_TRUE(ApplyToolMode(run, source.buf, result));
  EXPECT_EQ(At(result, 0, 0), inside);
  FreePixelBuffer(result);
}

TEST(ToolApply, CopyNamesContinue) {
  const int n = CopyCounter();
  EXPECT_EQ(NextCopyName("/a/b/photo.jpg"), "photo_copy" + std::to_string(n));
  EXPECT_EQ(NextCopyName("clipboard"), "clipboard_copy" + std::to_string(n + 1));
  EXPECT_EQ(CopyCounter(), n + 2);
}

TEST(ColourChoice, PlaneStripAndCrossHair) {
  TColourChoiceState s;
  s.Mode = 3;  // "RG  B": vertical R, horizontal G, strip B
  SetFromPlane(s, 30, 55);
  SetFromStrip(s, 300);  // limited to the strip
  EXPECT_EQ(s.V[0], 200);
  EXPECT_EQ(s.V[1], 30);
  EXPECT_EQ(s.V[2], 0);
  int32_t x = 0, y = 0;
  CrossHairPoint(s, x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 55);
  ChangeColourMode(s, 0);
  EXPECT_EQ(s.Mode, 0);
  LoadColourValues(s, 0xFFFFFF);
  EXPECT_EQ(s.V[0], 255);
  EXPECT_EQ(s.V[1], 128);
  EXPECT_EQ(s.V[2], 128);

  Pic plane(30, 30, 0x808080);
  DrawCrossHair(plane.buf, 2, 15);
  EXPECT_EQ(plane.At(2, 15), 0x808080u);  // the centre is left
  EXPECT_EQ(plane.At(3, 15), 0x808080u);  // distance 1
  EXPECT_EQ(plane.At(4, 15), 0x000000u);  // 2 and 3 black
  EXPECT_EQ(plane.At(5, 15), 0x000000u);
  EXPECT_EQ(plane.At(6, 15), 0xFFFFFFu);  // 4 and 5 white
  EXPECT_EQ(plane.At(2, 25), 0x000000u);  // 10 black
  EXPECT_EQ(plane.At(12, 15), 0x000000u);
  EXPECT_EQ(plane.At(13, 15), 0x808080u);  // beyond 10
}

}  // namespace
