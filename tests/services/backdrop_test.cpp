/*
 * Checks MakeBackdrop in its three styles: 2 fills with the face colour and ignores bevels, 1
 * shades from the top left and raises or lowers the bevel boxes, and 0 adds texture stripes. It
 * also checks the rule for reusing a backdrop and the stepping through styles. Px keeps only the
 * low 24 bits, so the top byte never affects a comparison.
 */
#include "services/backdrop.h"

#include <gtest/gtest.h>

namespace {

uint32_t Px(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x] & 0xFFFFFF; }

TEST(Backdrop, StyleTwoIsTheFlatButtonFace) {
  TPixelBuffer b;
  const std::vector<TBackdropBevel> bevels = {{2, 2, 10, 10, 1112, false}, {20, 2, 5, 5, 0, true}};
  // Style 2 ignores both the missing texture and the bevels, so every pixel stays 0xC0C0C0.
  ASSERT_TRUE(MakeBackdrop(b, 40, 30, 2, TPixelBuffer{}, 0xC0C0C0, bevels));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(b, x, y), 0xC0C0C0u) << x << "," << y;
  FreePixelBuffer(b);
}

TEST(Backdrop, PlainStyleShadesBevelsAndLightsFromTheTopLeft) {
  TPixelBuffer plain, bevelled;
  ASSERT_TRUE(MakeBackdrop(plain, 40, 30, 1, TPixelBuffer{}, 0x808080, {}));
  ASSERT_TRUE(MakeBackdrop(bevelled, 40, 30, 1, TPixelBuffer{}, 0x808080,
                           {{2, 2, 10, 10, 1112, false}, {20, 2, 5, 5, 0, true}, {30, 2, 5, 5, 0, false}}));
  // Top-left lighter than bottom-right.
  EXPECT_GT(Px(plain, 0, 0) & 0xFF, Px(plain, 39, 29) & 0xFF);
  // Tag 1112 raises by about 12, a lowered box darkens by about 15, another bevel stays.
  EXPECT_NEAR(int(Px(bevelled, 5, 5) & 0xFF) - int(Px(plain, 5, 5) & 0xFF), 11, 1);
  EXPECT_NEAR(int(Px(plain, 22, 4) & 0xFF) - int(Px(bevelled, 22, 4) & 0xFF), 14, 1);
  // A bevel with tag 0 that is not lowered leaves the plain shading untouched.
  EXPECT_EQ(Px(bevelled, 32, 4), Px(plain, 32, 4));
  FreePixelBuffer(plain);
  FreePixelBuffer(bevelled);
}

TEST(Backdrop, TexturedStyleAddsStripes) {
  TPixelBuffer texture, b, plain;
  ASSERT_TRUE(AllocPixelBuffer(texture, 4, 4, 8));
  FillRect(0, 0, 4, texture, 0x808080, 4);
  ASSERT_TRUE(MakeBackdrop(b, 16, 16, 0, texture, 0x808080, {}));
  ASSERT_TRUE(MakeBackdrop(plain, 16, 16, 1, TPixelBuffer{}, 0x808080, {}));
  // Compared on the low byte against the plain style of the same colour, row 0 is 3 brighter and
  // row 1 is 3 darker.
  EXPECT_EQ(int(Px(b, 8, 0) & 0xFF) - int(Px(plain, 8, 0) & 0xFF), 3);
  EXPECT_EQ(int(Px(b, 8, 1) & 0xFF) - int(Px(plain, 8, 1) & 0xFF), -3);
  FreePixelBuffer(b);
  // A zero width fails and leaves the buffer empty.
  EXPECT_FALSE(MakeBackdrop(b, 0, 10, 0, texture, 0, {}));
  EXPECT_TRUE(b.Empty());
  FreePixelBuffer(texture);
  FreePixelBuffer(plain);
}

TEST(Backdrop, ReuseRuleAndStyleCycle) {
  // A backdrop is reusable only when width, height and style all match.
  EXPECT_TRUE(BackdropReusable(100, 50, 1, 100, 50, 1));
  EXPECT_FALSE(BackdropReusable(100, 50, 1, 100, 51, 1));
  EXPECT_FALSE(BackdropReusable(100, 50, 1, 100, 50, 0));
  // Styles wrap within 0 to 2 in both directions.
  EXPECT_EQ(CycleBackdropStyle(2, 1), 0);
  EXPECT_EQ(CycleBackdropStyle(0, -1), 2);
  EXPECT_EQ(CycleBackdropStyle(1, 1), 2);
}

}  // namespace
