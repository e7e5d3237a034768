#include "editor/ops/effects.h"

#include <algorithm>
#include <vector>

#include "imaging/row_bands.h"
#include "imaging/shading.h"
#include "tests/editor/ops/ops_test_util.h"

using namespace opstest;

namespace {

TEST(Effects, Noise) {
  Picture p(100, 100, Rgb(128, 128, 128));
  const auto before = p.Pixels();
  AddNoise(p.buf, 0, 0, 100, 100, 0, 0, 0);
  EXPECT_EQ(p.Pixels(), before);

  AddNoise(p.buf, 0, 0, 100, 100, 0, 255, 0, 1234);  // green only
  int raised = 0, lowered = 0;
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 100; ++x) {
      const uint32_t q = p.At(x, y);
      EXPECT_EQ(q & 0xFF00FFu, Rgb(128, 0, 128));
      raised += Green(q) > 128;
      lowered += Green(q) < 128;
    }
  EXPECT_GT(raised, 4500);
  EXPECT_LT(raised, 5500);
  EXPECT_GT(lowered, 4500);
  EXPECT_LT(lowered, 5500);
  // A given seed repeats; the clock-seeded call varies.
  Picture a(10, 10, Rgb(100, 100, 100)), b(10, 10, Rgb(100, 100, 100));
  AddNoise(a.buf, 0, 0, 10, 10, 50, 50, 50, 7);
  AddNoise(b.buf, 0, 0, 10, 10, 50, 50, 50, 7);
  EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(Effects, Scatter) {
  Picture one(3, 3);
  one.Randomise(4);
  const auto before = one.Pixels();
  ScatterPixels(one.buf, 1, 1, 1, 1, 1);
  EXPECT_EQ(one.Pixels(), before);

  // Scattering only exchanges pixels of the rectangle among themselves.
  Picture p(30, 20);
  p.Randomise(5);
  const auto original = p.Pixels();
  ScatterPixels(p.buf, 5, 4, 20, 12, 3, 99);
  std::vector<uint32_t> in, out;
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 30; ++x) {
      const bool inside = x >= 5 && x < 25 && y >= 4 && y < 16;
      if (inside) {
        in.push_back(original[y * 30 + x]);
        out.push_back(p.At(x, y));
      } else {
        EXPECT_EQ(p.At(x, y), original[y * 30 + x]);
      }
    }
  EXPECT_NE(in, out);
  std::sort(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  EXPECT_EQ(in, out);
}

TEST(Effects, BevelFrame) {
  Picture p(6, 6, Rgb(100, 100, 100));
  BevelFrame(p.buf, 0, 0, 6, 6, 2, 40);
  // Ring 0 by 40, ring 1 by 40 - 40 / 2 = 20; corners where a lightened and a darkened side meet
  // cancel out, the top-left corner is lightened twice.
  EXPECT_EQ(p.At(0, 0), Rgb(180, 180, 180));
  EXPECT_EQ(p.At(3, 0), Rgb(140, 140, 140));
  EXPECT_EQ(p.At(0, 3), Rgb(140, 140, 140));
  EXPECT_EQ(p.At(3, 5), Rgb(60, 60, 60));
  EXPECT_EQ(p.At(5, 3), Rgb(60, 60, 60));
  EXPECT_EQ(p.At(0, 5), Rgb(100, 100, 100));
  EXPECT_EQ(p.At(5, 5), Rgb(20, 20, 20));
  EXPECT_EQ(p.At(2, 1), Rgb(120, 120, 120));
  EXPECT_EQ(p.At(2, 2), Rgb(100, 100, 100));
  Picture q(6, 6, Rgb(100, 100, 100));
  BevelFrame(q.buf, 0, 0, 6, 6, 2, 0);
  BevelFrame(q.buf, 0, 0, 6, 6, 0, 40);
  EXPECT_EQ(q.At(0, 0), Rgb(100, 100, 100));
}

TEST(Effects, MosaicStretchesBlocksOverTheRectangle) {
  // 105 x 50 whose 10 x 10 blocks from the top-left are uniform; block averages divide through the
  // reciprocal of 100, so they may come out one below.
  Picture p(105, 50);
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 105; ++x) p.At(x, y) = Rgb(std::min(x / 10, 9u) * 20, (y / 10) * 40, 7);
  ASSERT_TRUE(Mosaic(p.buf, 0, 0, 105, 50, 10));
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t left = 105 * i / 10, right = 105 * (i + 1) / 10;
    EXPECT_TRUE(right - left == 10 || right - left == 11);
    for (uint32_t j = 0; j < 5; ++j) {
      const uint32_t block = p.At(left, j * 10);
      EXPECT_NEAR(Red(block), i * 20, 1) << i << "," << j;
      EXPECT_NEAR(Green(block), j * 40, 1) << i << "," << j;
      EXPECT_NEAR(Blue(block), 7, 1) << i << "," << j;
      EXPECT_EQ(p.At(right - 1, j * 10 + 9), block) << i << "," << j;
      if (i > 0) {
        EXPECT_NE(p.At(left - 1, j * 10), block) << i << "," << j;
      }
    }
  }
  // A rectangle smaller than one block becomes the average of its pixels.
  Picture small(8, 8, Rgb(9, 9, 9));
  for (uint32_t y = 2; y < 7; ++y)
    for (uint32_t x = 2; x < 7; ++x) small.At(x, y) = (x + y) % 2 ? Rgb(100, 0, 50) : Rgb(200, 50, 50);
  ASSERT_TRUE(Mosaic(small.buf, 2, 2, 5, 5, 10));
  // 13 pixels of (200, 50, 50) and 12 of (100, 0, 50): about (152, 26, 50).
  for (uint32_t y = 2; y < 7; ++y)
    for (uint32_t x = 2; x < 7; ++x) {
      EXPECT_NEAR(Red(small.At(x, y)), 152, 1);
      EXPECT_NEAR(Green(small.At(x, y)), 26, 1);
      EXPECT_NEAR(Blue(small.At(x, y)), 50, 1);
    }
  EXPECT_EQ(small.At(1, 1), Rgb(9, 9, 9));
  EXPECT_EQ(small.At(7, 7), Rgb(9, 9, 9));
  // One side long enough, the other not.
  Picture strip(30, 3, Rgb(60, 60, 60));
  ASSERT_TRUE(Mosaic(strip.buf, 0, 0, 30, 3, 10));
  EXPECT_NEAR(Red(strip.At(29, 2)), 60, 1);
}

TEST(Effects, OverlayPaste) {
  Picture picture(50, 40, Rgb(10, 10, 10));
  Picture overlay(30, 30);
  overlay.Randomise(6, 0x00FFFFFF);
  Picture out;
  ASSERT_TRUE(OverlayPaste(picture.buf, overlay.buf, -20, -20, 0, out.buf));
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 50; ++x) {
      const uint32_t expected = (x < 10 && y < 10) ? overlay.At(x + 20, y + 20) : Rgb(10, 10, 10);
      ASSERT_EQ(out.At(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(picture.At(0, 0), Rgb(10, 10, 10));  // the picture itself is untouched
  Picture unchanged;
  ASSERT_TRUE(OverlayPaste(picture.buf, overlay.buf, 5, 5, 256, unchanged.buf));
  EXPECT_EQ(unchanged.Pixels(), picture.Pixels());
  Picture half;
  Picture white(4, 4, Rgb(255, 255, 255));
  Picture black(4, 4);
  ASSERT_TRUE(OverlayPaste(black.buf, white.buf, 0, 0, 128, half.buf));
  EXPECT_EQ(half.At(2, 2), Rgb(127, 127, 127));
}

TEST(Effects, NewPictureAndShadingEffects) {
  Picture p;
  ASSERT_TRUE(NewPicture(3, 2, Rgb(1, 2, 3), p.buf));
  EXPECT_EQ(p.buf.DataSize, 3 * 2 * 4 + 10);
  EXPECT_EQ(p.At(2, 1), Rgb(1, 2, 3));
  Picture none;
  EXPECT_FALSE(NewPicture(0, 5, 0, none.buf));

  // The shadow frame draws nothing on a rectangle 9 pixels wide.
  Picture shadow(40, 40, Rgb(100, 100, 100));
  ShadowFrame(shadow.buf, 5, 5, 9, 20, 2, 4, 40, Rgb(255, 0, 0));
  EXPECT_EQ(shadow.Pixels(), std::vector<uint32_t>(1600, Rgb(100, 100, 100)));

  // Gradient with share 0 (weight 256) over 2 x 2: the four tool colours; one pixel wide: the
  // left colours from top to bottom.
  const uint32_t c1 = Rgb(255, 0, 0), c2 = Rgb(0, 255, 0), c3 = Rgb(0, 0, 255), c4 = Rgb(255, 255, 255);
  Picture g(2, 2);
  CornerGradient(0, 0, 2, 2, g.buf, 256 - 0, c1, c2, c3, c4);
  EXPECT_EQ(g.At(0, 0), c1);
  EXPECT_EQ(g.At(1, 0), c2);
  EXPECT_EQ(g.At(0, 1), c3);
  EXPECT_EQ(g.At(1, 1), c4);
  Picture column(1, 3);
  CornerGradient(0, 0, 1, 3, column.buf, 256, c1, c2, c3, c4);
  EXPECT_EQ(column.At(0, 0), c1);
  EXPECT_EQ(column.At(0, 1), Rgb(127, 0, 127));
  EXPECT_EQ(column.At(0, 2), c3);
}

TEST(Effects, TriangleStripes) {
  // Half period 2: periods of 4, lit runs of 3 and 1 pixels alternating from row to row.
  Picture p(12, 3, Rgb(100, 100, 100));
  TriangleStripes(p.buf, 2, 0, 8, 3, 40, 2, 0);
  const char* rows[] = {"..LLLDLLLD..", "..LDDDLDDD..", "..LLLDLLLD.."};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 12; ++x) {
      const char c = rows[y][x];
      const uint32_t expected = c == 'L' ? 140 : c == 'D' ? 60 : 100;
      EXPECT_EQ(p.At(x, y), expected * 0x010101u) << x << "," << y;
    }
  // Positive drift (shift 1, half period 2) from X = 2, worked by hand from the rule: the phase
  // starts at X with lit runs of 3; after each row it moves on by 1, the lit length goes 3, 1, 3, 1
  // and the phase steps back a period when h + n − g > X. Row 1 darkens X..h − 1 before its first
  // period; in row 3 the first period's lit run ends left of X, so it draws nothing and neither does
  // the stretch before the second period.
  Picture d(12, 4, Rgb(100, 100, 100));
  TriangleStripes(d.buf, 2, 0, 8, 4, 40, 2, 1);
  const char* drift[] = {"..LLLDLLLD..", "..DLDDDLDD..", "..LDLLLDLL..", ".....LDDDL.."};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 12; ++x) {
      const char c = drift[y][x];
      const uint32_t expected = c == 'L' ? 140 : c == 'D' ? 60 : 100;
      EXPECT_EQ(d.At(x, y), expected * 0x010101u) << "drift " << x << "," << y;
    }
  // A drifting field stays inside the rectangle and the buffer.
  Picture q(20, 10, Rgb(100, 100, 100));
  TriangleStripes(q.buf, 3, 2, 14, 50, 30, -5, 7);
  for (uint32_t y = 0; y < 10; ++y) {
    EXPECT_EQ(q.At(2, y), Rgb(100, 100, 100));
    EXPECT_EQ(q.At(17, y), Rgb(100, 100, 100));
  }
  EXPECT_EQ(q.At(10, 0), Rgb(100, 100, 100));
  Picture r(5, 5, Rgb(100, 100, 100));
  TriangleStripes(r.buf, 0, 0, 5, 5, 30, 0, 1);
  TriangleStripes(r.buf, 0, 0, 5, 5, 0, 3, 1);
  EXPECT_EQ(r.Pixels(), std::vector<uint32_t>(25, Rgb(100, 100, 100)));
}

TEST(Effects, Raster) {
  Picture p(5, 4, Rgb(100, 100, 100));
  Raster(p.buf, 0, 0, 5, 4, 50, 0, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      EXPECT_EQ(p.At(x, y), (y % 2 == 0 && x % 2 == 0) ? Rgb(150, 150, 150) : Rgb(100, 100, 100))
          << x << "," << y;
  Picture q(4, 3, Rgb(100, 100, 100));
  Raster(q.buf, 1, 1, 10, 10, -20, 200, 7);  // cut to the picture; counted from the rectangle
  EXPECT_EQ(q.At(1, 1), Rgb(80, 80, 80));
  EXPECT_EQ(q.At(2, 1), Rgb(255, 255, 255));
  EXPECT_EQ(q.At(1, 2), Rgb(107, 107, 107));
  EXPECT_EQ(q.At(2, 2), Rgb(100, 100, 100));
  EXPECT_EQ(q.At(0, 0), Rgb(100, 100, 100));
  Picture r(4, 3, Rgb(100, 100, 100));
  Raster(r.buf, -1, 0, 10, 10, 50, 50, 50);  // starts outside
  Raster(r.buf, 4, 0, 10, 10, 50, 50, 50);
  EXPECT_EQ(r.Pixels(), std::vector<uint32_t>(12, Rgb(100, 100, 100)));
}

// Raster on random pixels against the pixel-by-pixel rule, for rectangles starting at odd and even
// columns and rows, rows whose ends fall inside a four-pixel step, one and two bands of rows.
TEST(Effects, RasterMatchesThePixelRule) {
  struct Case {
    int32_t x, y, w, h, p1, p2, p3;
  } cases[] = {{0, 0, 37, 9, 40, -30, 20},
               {3, 2, 30, 6, -20, 200, 7},
               {1, 1, 6, 7, 255, -255, -1},
               {2, 0, 50, 50, 0, 0, -300},
               {0, 3, 5, 1, 300, 1, 0}};
  for (int32_t threads : {1, 2}) {
    SetRowBandThreads(threads);
    for (const Case& c : cases) {
      Picture p(37, 9);
      p.Randomise(static_cast<uint32_t>(c.x * 31 + c.w));
      const std::vector<uint32_t> before = p.Pixels();
      Raster(p.buf, c.x, c.y, c.w, c.h, c.p1, c.p2, c.p3);
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 37; ++x) {
          const uint32_t in = before[size_t(y) * 37 + size_t(x)];
          uint32_t want = in;
          const int32_t r = y - c.y, i = x - c.x;
          if (r >= 0 && r < c.h && i >= 0 && i < c.w && (r % 2 == 0 || i % 2 == 0)) {
            const int32_t d = std::clamp(r % 2 ? c.p3 : (i % 2 ? c.p2 : c.p1), -255, 255);
            want = in & 0xFF000000u;
            for (int k = 0; k < 3; ++k)
              want |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(Byte(in, k)) + d, 0, 255))
                      << (8 * k);
          }
          ASSERT_EQ(p.At(uint32_t(x), uint32_t(y)), want)
              << "case " << c.x << "," << c.y << " threads " << threads << " at " << x << "," << y;
        }
    }
  }
  SetRowBandThreads(0);
}

}  // namespace
