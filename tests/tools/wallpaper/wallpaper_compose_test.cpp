/*
 * Tests the wallpaper-composing helpers on buffers whose pixel values encode their own
 * coordinates, so any output pixel shows which source pixel it came from. It covers cyclic
 * shifting, the result size for each scaling mode on an 800×600 screen, tiling and shifting before
 * cutting, which rows Cover keeps, the rules for the previous wallpaper path and the take action,
 * and the two previews. Each test allocates and frees its own buffers.
 */
#include "tools/wallpaper/wallpaper_compose.h"

#include <gtest/gtest.h>

namespace {

// Every pixel names its own position: x + (y << 12).
TPixelBuffer Numbered(uint32_t w, uint32_t h) {
  TPixelBuffer p;
  AllocPixelBuffer(p, w, h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) PixelRow(p, static_cast<int32_t>(y))[x] = x + (y << 12);
  return p;
}

// No masking is applied, so comparisons are of the full stored value.
uint32_t At(const TPixelBuffer& p, int x, int y) { return PixelRow(p, y)[x]; }

}  // namespace

TEST(WallpaperCompose, CyclicShiftTakesAnyWholeShift) {
  TPixelBuffer src = Numbered(100, 100), a, b;
  // On a width of 100, a shift of 130 must equal a shift of 30. The loop checks every third row
  // for this.
  ASSERT_TRUE(CyclicShift(src, 130, 0, a));
  ASSERT_TRUE(CyclicShift(src, 30, 0, b));
  for (int y = 0; y < 100; y += 33)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(At(a, x, y), At(b, x, y));
  EXPECT_EQ(At(a, 30, 0), At(src, 0, 0));  // shifted right by 30
  EXPECT_EQ(At(a, 0, 0), At(src, 70, 0));
  // −201 on a height of 100 is the same as −1, so output (0, 0) comes from source (1, 1), and (99,
  // 99) wraps around to source (0, 0).
  ASSERT_TRUE(CyclicShift(src, -1, -201, a));  // left 1, up 201 = up 1
  EXPECT_EQ(At(a, 0, 0), At(src, 1, 1));
  EXPECT_EQ(At(a, 99, 99), At(src, 0, 0));
  ASSERT_TRUE(CyclicShift(src, INT64_MIN / 2, 0, a));  // huge shifts do not overflow
  TPixelBuffer empty;
  // An empty source makes CyclicShift return false.
  EXPECT_FALSE(CyclicShift(empty, 1, 1, b));
  FreePixelBuffer(src);
  FreePixelBuffer(a);
  FreePixelBuffer(b);
}

TEST(WallpaperCompose, ScalingsOnAnEightHundredBySixHundredScreen) {
  struct TCase {
    uint32_t w, h;
    bool tiled;
    TWallpaperScaling scaling;
    uint32_t rw, rh;
  };
  // Original cuts anything larger than the screen (1024×768 → 800×600) and keeps anything smaller.
  // Fit scales by the smaller ratio: 400×400 by 1.5 gives 600×600, and 1600×400 by 0.5 gives
  // 800×200. Cover, Stretch and tiling all fill the screen.
  const TCase cases[] = {
      {1024, 768, false, TWallpaperScaling::Original, 800, 600},
      {640, 480, false, TWallpaperScaling::Original, 640, 480},
      {400, 400, false, TWallpaperScaling::Fit, 600, 600},
      {1600, 400, false, TWallpaperScaling::Fit, 800, 200},
      {400, 400, false, TWallpaperScaling::Cover, 800, 600},
      {300, 200, false, TWallpaperScaling::Stretch, 800, 600},
      {300, 200, true, TWallpaperScaling::Original, 800, 600},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << static_cast<int>(c.scaling));
    TPixelBuffer src = Numbered(c.w, c.h), out;
    TWallpaperLayout layout;
    layout.Tiled = c.tiled;
    layout.Scaling = c.scaling;
    ASSERT_TRUE(ComposeWallpaper(src, layout, 800, 600, out));
    EXPECT_EQ(out.Width, c.rw);
    EXPECT_EQ(out.Height, c.rh);
    FreePixelBuffer(src);
    FreePixelBuffer(out);
  }
}

TEST(WallpaperCompose, TilingAndOriginalShiftBeforeCutting) {
  TPixelBuffer src = Numbered(300, 200), out;
  TWallpaperLayout layout;
  layout.Tiled = true;
  layout.ShiftX = 10;
  ASSERT_TRUE(ComposeWallpaper(src, layout, 800, 600, out));
  EXPECT_EQ(At(out, 10, 0), At(src, 0, 0));
  // (310 − 10) mod 300 = 0 and 250 mod 200 = 50, so every tile repeats the same 10-pixel shift.
  EXPECT_EQ(At(out, 310, 250), At(src, 0, 50));  // the next tile carries the same shift
  layout.Tiled = false;
  layout.ShiftX = 0;
  layout.ShiftY = 5;
  TPixelBuffer big = Numbered(1024, 768);
  ASSERT_TRUE(ComposeWallpaper(big, layout, 800, 600, out));
  // Shifting down by 5 brings source row 768 − 5 = 763 to the top before the 800×600 cut.
  EXPECT_EQ(At(out, 0, 0), At(big, 0, 763));  // the shifted source's top-left part
  EXPECT_EQ(At(out, 799, 599), At(big, 799, 594));
  FreePixelBuffer(src);
  FreePixelBuffer(big);
  FreePixelBuffer(out);
}

TEST(WallpaperCompose, CoverKeepsTheTopOfTheScaledSource) {
  // 400 x 400 on 800 x 600: scaled to 800 x 800; its top 600 rows are the result. A source whose
  // bottom quarter is white must give a result without white.
  TPixelBuffer src, out;
  ASSERT_TRUE(AllocPixelBuffer(src, 400, 400, 0));
  FillRect(0, 0, 400, src, 0x000000u, 300);
  FillRect(0, 300, 400, src, 0xFFFFFFu, 100);
  TWallpaperLayout layout;
  layout.Scaling = TWallpaperScaling::Cover;
  ASSERT_TRUE(ComposeWallpaper(src, layout, 800, 600, out));
  // Output row 590 comes from source row 295 at twice the size, which lies inside the black rows
  // 0–299.
  EXPECT_EQ(At(out, 400, 590) & 0xFFFFFFu, 0u);
  FreePixelBuffer(src);
  FreePixelBuffer(out);
}

TEST(WallpaperCompose, PreviousAndCurrentWallpaperRules) {
  // The first argument is returned, except in the second case, where the second argument is
  // returned instead.
  EXPECT_EQ(PreviousWallpaperPath("/home/u/Pics/Sea.bmp", "/x/old.bmp"), "/home/u/Pics/Sea.bmp");
  EXPECT_EQ(PreviousWallpaperPath("/home/u/.local/share/Orvane/ORV.bmp", "/x/Old.bmp"), "/x/Old.bmp");
  struct TCase {
    const char* path;
    bool exists, previous;
    const char* current;
    TWallpaperTake action;
  };
  // In the cases, a BMP extension is matched without regard to case, a JPEG is ignored, and a
  // missing file or empty path beeps. A path equal to the current one, compared without regard to
  // case, beeps when previous is true and loads when it is false.
  const TCase cases[] = {
      {"/p/sea.BMP", true, true, "/d/orv.bmp", TWallpaperTake::Load},
      {"/p/sea.jpg", true, true, "/d/orv.bmp", TWallpaperTake::Ignore},  // JPEG: nothing happens
      {"/p/sea.bmp", false, false, "/p/sea.bmp", TWallpaperTake::Beep},
      {"", false, true, "", TWallpaperTake::Beep},
      {"/d/ORV.bmp", true, true, "/d/Orv.BMP", TWallpaperTake::Beep},
      {"/d/orv.bmp", true, false, "/d/orv.bmp", TWallpaperTake::Load},  // current: taken
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WallpaperTakeAction(c.path, c.exists, c.previous, c.current), c.action);
  }
}

TEST(WallpaperCompose, ResultPreviewShowsTheScreenAroundASmallResult) {
  // A 400 x 600 white result on an 800 x 600 screen: centred on a black screen, then 200 x 150.
  TPixelBuffer result, preview;
  ASSERT_TRUE(AllocPixelBuffer(result, 400, 600, 0));
  FillRect(0, 0, 400, result, 0xFFFFFFu, 600);
  // The 400-wide result on the 800 screen spans columns 200–599, which is 50–149 after the
  // quarter-size reduction. Column 10 is therefore screen, and column 100 is picture.
  ASSERT_TRUE(ResultPreview(result, 800, 600, 0x000000u, preview));
  EXPECT_EQ(preview.Width, 200u);
  EXPECT_EQ(preview.Height, 150u);
  EXPECT_EQ(At(preview, 10, 75) & 0xFFFFFFu, 0u);          // screen left of the picture
  EXPECT_EQ(At(preview, 100, 75) & 0xFFFFFFu, 0xFFFFFFu);  // the picture in the middle
  // Column 10 lies left of the fitted picture and so shows the background colour passed in.
  ASSERT_TRUE(SourcePreview(result, 0x123456u, preview));  // 400 x 600 fitted to 100 x 150
  EXPECT_EQ(At(preview, 10, 75) & 0xFFFFFFu, 0x123456u);
  EXPECT_EQ(At(preview, 100, 75) & 0xFFFFFFu, 0xFFFFFFu);
  FreePixelBuffer(result);
  FreePixelBuffer(preview);
}
