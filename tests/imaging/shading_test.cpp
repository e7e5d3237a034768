#include "imaging/shading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "imaging/pixel_buffer.h"

namespace {

TPixelBuffer Filled(uint32_t w, uint32_t h, uint32_t colour) {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 10));
  FillRect(0, 0, int32_t(w), b, colour, int32_t(h));
  return b;
}

uint32_t At(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x]; }
uint32_t Byte(uint32_t v, int ch) { return (v >> (8 * ch)) & 0xFF; }

}  // namespace

TEST(Shading, AdjustChannelsSaturatesEachChannelAndKeepsTheFourthByte) {
  std::mt19937 rng(1);
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 11, 3, 0));
  for (uint32_t i = 0; i < 33; ++i) PixelRow(b, 0)[i] = static_cast<uint32_t>(rng());
  TPixelBuffer before;
  ASSERT_TRUE(DuplicateBuffer(b, before));
  struct Case {
    int blue, green, red;
  } cases[] = {{300, 0, -300}, {40, -40, 7}, {-1000, 1000, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    CopyRect(before, 0, 0, b, 3, 11, 0, 0);
    AdjustChannels(b, 1, 1, 50, 50, c.blue, c.green, c.red);  // cut at the right and bottom edges
    const int offs[3] = {std::clamp(c.blue, -255, 255), std::clamp(c.green, -255, 255),
                         std::clamp(c.red, -255, 255)};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) {
        const uint32_t old = At(before, x, y), now = At(b, x, y);
        if (x == 0 || y == 0) {
          ASSERT_EQ(now, old);
          continue;
        }
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(Byte(now, ch), uint32_t(std::clamp(int(Byte(old, ch)) + offs[ch], 0, 255)))
              << x << "," << y;
        ASSERT_EQ(Byte(now, 3), Byte(old, 3));
      }
  }
  // (300, 0, -300): blue 255, red 0, green as it was.
  CopyRect(before, 0, 0, b, 3, 11, 0, 0);
  AdjustChannels(b, 0, 0, 11, 3, 300, 0, -300);
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(PixelRow(b, 0)[i] & 0xFFFFFF, 0x0000FFu | (PixelRow(before, 0)[i] & 0xFF00));
  FreePixelBuffer(b);
  FreePixelBuffer(before);
}

TEST(Shading, StripesAlternateLightAndDarkBands) {
  TPixelBuffer b = Filled(4, 8, 0x00202080u);
  Stripes(b, 0, 0, 4, 8, 1, 40);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(At(b, 2, y), y % 2 ? 0x00000058u : 0x004848A8u) << y;
  FreePixelBuffer(b);

  // Bands of three rows; the last partial band continues the alternation.
  b = Filled(3, 8, 0x00808080u);
  Stripes(b, 0, 1, 3, 7, 3, 10);
  const uint32_t want[8] = {0x808080, 0x8A8A8A, 0x8A8A8A, 0x8A8A8A, 0x767676, 0x767676, 0x767676, 0x8A8A8A};
  for (int y = 0; y < 8; ++y) EXPECT_EQ(At(b, 0, y), want[y]) << y;
  Stripes(b, 0, 0, 3, 8, 0, 10);  // band height 0: nothing
  Stripes(b, 0, 0, 3, 8, 2, 0);   // amount 0: nothing
  for (int y = 0; y < 8; ++y) EXPECT_EQ(At(b, 0, y), want[y]) << y;
  FreePixelBuffer(b);
}

TEST(Shading, CornerGradientHitsTheCornersAndBlendsByWeight) {
  const uint32_t c1 = 0x00102030, c2 = 0x00FF0000, c3 = 0x0000FF00, c4 = 0x000000FF;
  TPixelBuffer b = Filled(4, 4, 0xAA555555u);
  CornerGradient(1, 1, 2, 2, b, 256, c1, c2, c3, c4);
  EXPECT_EQ(At(b, 1, 1), c1);
  EXPECT_EQ(At(b, 2, 1), c2);
  EXPECT_EQ(At(b, 1, 2), c3);
  EXPECT_EQ(At(b, 2, 2), c4);
  EXPECT_EQ(At(b, 0, 0), 0xAA555555u);
  CornerGradient(0, 0, 4, 4, b, 0, c1, c2, c3, c4);  // weight 0 changes nothing
  EXPECT_EQ(At(b, 0, 0), 0xAA555555u);
  EXPECT_EQ(At(b, 2, 2), c4);
  FreePixelBuffer(b);

  // Every pixel of a larger rectangle against the bilinear formula, at a partial weight.
  b = Filled(23, 17, 0xFF336699u);
  CornerGradient(2, 3, 19, 13, b, 100, c1, c2, c3, c4);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x) {
      uint32_t want = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t g = (Byte(c1, ch) * (18 - x) * (12 - y) + Byte(c2, ch) * x * (12 - y) +
                            Byte(c3, ch) * (18 - x) * y + Byte(c4, ch) * x * y) /
                           (18 * 12);
        want |= ((Byte(0xFF336699u, ch) * 156 + g * 100) >> 8) << (8 * ch);
      }
      ASSERT_EQ(At(b, 2 + x, 3 + y), want) << x << "," << y;
    }
  // A rectangle reaching past the buffer only changes what lies inside; one pixel wide takes the
  // left corners' colours.
  CornerGradient(20, -5, 1, 40, b, 256, c1, c2, c3, c4);
  EXPECT_EQ(At(b, 20, 0), 0x000D3C29u);  // (c1 * 34 + c3 * 5) / 39 per byte
  EXPECT_EQ(At(b, 19, 0), 0xFF336699u);
  CornerGradient(0, 0, 1, 1, b, 256, c1, c2, c3, c4);
  EXPECT_EQ(At(b, 0, 0), c1);
  FreePixelBuffer(b);
}

TEST(Shading, LargeCornerGradientIsSplitIntoQuartersWithAveragedCorners) {
  // (2002 - 1)^2 exceeds 4,000,000: four quarters of 1001 x 1001 whose corners are the edge
  // midpoints and the centre.
  const uint32_t c1 = 0x00000000, c2 = 0x00FF0000, c3 = 0x0000FF00, c4 = 0x00FFFFFF;
  TPixelBuffer b = Filled(2002, 2002, 0);
  CornerGradient(0, 0, 2002, 2002, b, 256, c1, c2, c3, c4);
  EXPECT_EQ(At(b, 0, 0), c1);
  EXPECT_EQ(At(b, 1000, 0), 0x007F0000u);     // top midpoint ends the first quarter
  EXPECT_EQ(At(b, 1001, 0), 0x007F0000u);     // and starts the second
  EXPECT_EQ(At(b, 1001, 1001), 0x007F7F3Fu);  // centre: (c1 + c2 + c3 + c4) / 4 per byte
  EXPECT_EQ(At(b, 2001, 1001), 0x00FF7F7Fu);  // right midpoint
  EXPECT_EQ(At(b, 2001, 2001), c4);
  FreePixelBuffer(b);
}

TEST(Shading, ShadowFrameDrawsTheFrameAndAFadingShadow) {
  TPixelBuffer b = Filled(40, 40, 0x00808080u);
  // Rectangle (5, 5) 20 x 20, frame 2 outside, shadow of 3 steps, depth 30: step 10.
  ShadowFrame(b, 5, 5, 20, 20, 2, 3, 30, 0x00FF0000u);
  for (auto [x, y] : {std::pair{3, 3}, {26, 26}, {3, 26}, {26, 3}, {4, 10}, {25, 10}, {10, 26}})
    EXPECT_EQ(At(b, x, y), 0x00FF0000u) << x << "," << y;
  for (auto [x, y] : {std::pair{5, 5}, {24, 24}, {2, 2}, {20, 30}, {30, 20}, {5, 27}})
    EXPECT_EQ(At(b, x, y), 0x00808080u) << x << "," << y;
  // Below the frame the shadow is darkened three, two and one times; the same right of it.
  EXPECT_EQ(At(b, 20, 27), 0x00626262u);
  EXPECT_EQ(At(b, 20, 28), 0x006C6C6Cu);
  EXPECT_EQ(At(b, 20, 29), 0x00767676u);
  EXPECT_EQ(At(b, 27, 20), 0x00626262u);
  EXPECT_EQ(At(b, 29, 20), 0x00767676u);
  // The arm's left end is a stepped diagonal.
  EXPECT_EQ(At(b, 9, 27), 0x00626262u);
  EXPECT_EQ(At(b, 8, 27), 0x006C6C6Cu);
  EXPECT_EQ(At(b, 7, 27), 0x006C6C6Cu);
  EXPECT_EQ(At(b, 7, 28), 0x00767676u);
  EXPECT_EQ(At(b, 6, 27), 0x00767676u);
  FreePixelBuffer(b);

  // A frame inside the rectangle; a rectangle too small after the cuts draws nothing.
  b = Filled(30, 30, 0);
  ShadowFrame(b, 2, 2, 12, 12, -1, 0, 0, 0x00112233u);
  EXPECT_EQ(At(b, 2, 2), 0x00112233u);
  EXPECT_EQ(At(b, 13, 8), 0x00112233u);
  EXPECT_EQ(At(b, 3, 3), 0u);
  EXPECT_EQ(At(b, 14, 14), 0u);
  ShadowFrame(b, 22, 0, 20, 20, 0, 2, 20, 0x00FFFFFFu);  // cut to 6 wide: too small
  ShadowFrame(b, 0, 0, 9, 30, 1, 0, 0, 0x00FFFFFFu);
  for (int y = 0; y < 30; ++y)
    for (int x = 15; x < 30; ++x) ASSERT_EQ(At(b, x, y), 0u);
  FreePixelBuffer(b);
}
