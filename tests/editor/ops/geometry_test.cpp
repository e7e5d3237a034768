#include "editor/ops/geometry.h"

#include <algorithm>
#include <cmath>

#include "imaging/row_bands.h"
#include "tests/editor/ops/ops_test_util.h"

using namespace opstest;

namespace {

using Turn = bool (*)(int32_t, int32_t, int32_t, int32_t, const TPixelBuffer&, TPixelBuffer&);

bool Whole(Turn turn, const TPixelBuffer& src, TPixelBuffer& out) {
  return turn(0, 0, static_cast<int32_t>(src.Width), static_cast<int32_t>(src.Height), src, out);
}

TEST(Geometry, QuarterTurnsAndMirrors) {
  // 3 x 2:  a b c
  //         d e f
  Picture src(3, 2);
  for (uint32_t i = 0; i < 6; ++i) src.At(i % 3, i / 3) = 'a' + i;
  struct Case {
    const char* name;
    Turn turn;
    uint32_t w, h;
    const char* rows;  // expected pixels row by row
    int32_t headroom;
  } cases[] = {
      {"left", RotateLeft, 2, 3, "cfbead", 0},
      {"right", RotateRight, 2, 3, "daebfc", 0},
      {"180", Rotate180, 3, 2, "fedcba", 0},
      {"mirror horizontal", MirrorHorizontal, 3, 2, "cbafed", 0},
      {"mirror vertical", MirrorVertical, 3, 2, "defabc", 8},
  };
  for (const Case& c : cases) {
    Picture out;
    ASSERT_TRUE(Whole(c.turn, src.buf, out.buf)) << c.name;
    ASSERT_EQ(out.buf.Width, c.w) << c.name;
    ASSERT_EQ(out.buf.Height, c.h) << c.name;
    EXPECT_EQ(out.buf.DataSize, static_cast<int32_t>(c.w * c.h * 4) + c.headroom) << c.name;
    for (uint32_t i = 0; i < c.w * c.h; ++i)
      EXPECT_EQ(out.At(i % c.w, i / c.w), static_cast<uint32_t>(c.rows[i])) << c.name << " " << i;
  }
  // A rectangle of the source: columns 1..2 of row 1 turned left gives f over e.
  Picture part;
  ASSERT_TRUE(RotateLeft(1, 1, 2, 1, src.buf, part.buf));
  EXPECT_EQ(part.At(0, 0), static_cast<uint32_t>('f'));
  EXPECT_EQ(part.At(0, 1), static_cast<uint32_t>('e'));
  Picture none;
  EXPECT_FALSE(RotateLeft(5, 5, 2, 2, src.buf, none.buf));
  EXPECT_TRUE(none.buf.Empty());
}

TEST(Geometry, TurnsComposeToTheOriginal) {
  Picture src(7, 4);
  src.Randomise(3);
  Picture a, b, c, d;
  ASSERT_TRUE(Whole(RotateLeft, src.buf, a.buf));
  ASSERT_TRUE(Whole(RotateLeft, a.buf, b.buf));
  ASSERT_TRUE(Whole(RotateLeft, b.buf, c.buf));
  ASSERT_TRUE(Whole(RotateLeft, c.buf, d.buf));
  EXPECT_EQ(d.Pixels(), src.Pixels());
  Picture half;
  ASSERT_TRUE(Whole(Rotate180, src.buf, half.buf));
  EXPECT_EQ(half.Pixels(), b.Pixels());
  Picture back;
  ASSERT_TRUE(Whole(RotateRight, a.buf, back.buf));
  EXPECT_EQ(back.Pixels(), src.Pixels());
}

TEST(Geometry, RotateByAngle) {
  const uint32_t background = Rgb(1, 2, 3);
  Picture src(100, 100, Rgb(200, 100, 50));
  Picture out;
  ASSERT_TRUE(RotateByAngle(450, background, src.buf, out.buf));
  EXPECT_EQ(out.buf.Width, 142u);
  EXPECT_EQ(out.buf.Height, 142u);
  EXPECT_EQ(out.buf.DataSize, 142 * 142 * 4 + 8);
  for (auto [x, y] : {std::pair{0u, 0u}, {141u, 0u}, {0u, 141u}, {141u, 141u}})
    EXPECT_EQ(out.At(x, y), background) << x << "," << y;
  // Inside, the weights of a uniform picture add up exactly: the colour comes back unchanged.
  EXPECT_EQ(out.At(71, 71), Rgb(200, 100, 50));
  EXPECT_EQ(out.At(71, 5), Rgb(200, 100, 50));

  // Quarter angles are exact turns, any angle is taken modulo 3600.
  Picture src2(5, 3);
  src2.Randomise(8);
  struct Case {
    int32_t angle;
    Turn turn;
  } cases[] = {
      {900, RotateLeft}, {-900, RotateRight}, {2700, RotateRight}, {1800, Rotate180}, {5400, Rotate180}};
  for (const Case& c : cases) {
    Picture a, b;
    ASSERT_TRUE(RotateByAngle(c.angle, 0, src2.buf, a.buf));
    ASSERT_TRUE(Whole(c.turn, src2.buf, b.buf));
    EXPECT_EQ(a.Pixels(), b.Pixels()) << c.angle;
  }
  Picture same;
  ASSERT_TRUE(RotateByAngle(3600, 0, src2.buf, same.buf));
  EXPECT_EQ(same.Pixels(), src2.Pixels());

  // A small turn of a picture with a single bright pixel keeps it near its place.
  Picture dot(21, 21);
  dot.At(15, 10) = Rgb(255, 255, 255);
  Picture turned;
  ASSERT_TRUE(RotateByAngle(100, 0, dot.buf, turned.buf));  // 10 degrees counter-clockwise
  EXPECT_EQ(RotatedSizeOf(100, 21, 21).Width, static_cast<int32_t>(turned.buf.Width));
  uint32_t bestX = 0, bestY = 0, best = 0;
  for (uint32_t y = 0; y < turned.buf.Height; ++y)
    for (uint32_t x = 0; x < turned.buf.Width; ++x)
      if (Red(turned.At(x, y)) > best) best = Red(turned.At(x, y)), bestX = x, bestY = y;
  // Five pixels right of the centre, turned 10 degrees counter-clockwise: about one pixel up.
  const int32_t cx = static_cast<int32_t>(turned.buf.Width) / 2,
                cy = static_cast<int32_t>(turned.buf.Height) / 2;
  EXPECT_NEAR(static_cast<int32_t>(bestX) - cx, 5, 1);
  EXPECT_NEAR(static_cast<int32_t>(bestY) - cy, -1, 1);
  TPixelBuffer empty;
  Picture none;
  EXPECT_FALSE(RotateByAngle(450, 0, empty, none.buf));
}

TEST(Geometry, RotateByAngleWorkedExample) {
  // A 4 × 4 grey ramp v(x, y) = 40x + 10y turned by 30 degrees, worked by hand from the rule:
  // s = 0.5, c = 0.8660254; the result is 5 × 5 (|round(2)| + |round(3.464)|) with centre
  // cx = cy = 2, and output (X, Y) samples sx = u c - v s + 1.5, sy = u s + v c + 1.5 with
  // u = X - 1.5, v = Y - 1.5.
  Picture src(4, 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) src.At(x, y) = (40 * x + 10 * y) * 0x010101u;
  Picture out;
  ASSERT_TRUE(RotateByAngle(300, 0x00ABCDEFu, src.buf, out.buf));
  ASSERT_EQ(out.buf.Width, 5u);
  ASSERT_EQ(out.buf.Height, 5u);
  struct Case {
    uint32_t x, y, value;
    const char* how;
  } cases[] = {
      // sx = 1.6830, sy = 2.1830: pixel (1, 2), fx = 87, fy = 23; upper 60·128 + 23·10 = 7910,
      // right 100·128 + 230 = 13030; (7910·41 + 13030·87) >> 14 = 1457920 >> 14 = 88.
      {2, 2, 88, "centre"},
      // sx = 0.3170, sy = 2.5490: pixel (0, 2), fx = 40, fy = 70; (3260·88 + 8380·40) >> 14 = 37.
      {1, 3, 37, "lower left"},
      // sx = 0.9510, sy = -0.5490: inside (sy > -1), M = trunc(sy) = 0 and fy = trunc(-70.28) = -70:
      // upper 0 - 700, right 5120 - 700; (-700·7 + 4420·121) >> 14 = 529920 >> 14 = 32.
      {0, 0, 32, "negative fraction above the top row"},
      // sx = 3.9151, sy = 2.3170: pixel (3, 2) in the last column stands in for its right
      // neighbour; 140·128 + 40·10 = 18320, and 18320·128 >> 14 = 143.
      {4, 1, 143, "last column"},
  };
  for (const Case& c : cases) EXPECT_EQ(out.At(c.x, c.y), c.value * 0x010101u) << c.how;
  // sx = 2.4151, sy = 4.9151: below the source, the background.
  EXPECT_EQ(out.At(4, 4), 0x00ABCDEFu);
}

TEST(Geometry, RotateByAngleMatchesTheSamplingRule) {
  // Every result pixel by the rule itself: the source point of its centre, truncated to a pixel and
  // 1/128 fractions, blended per byte first vertically, then horizontally, with the last column
  // and row standing in for missing neighbours.
  Picture src(13, 9);
  src.Randomise(21);
  const int32_t W = 13, H = 9;
  for (int32_t angle : {37, 450, 1234, 2999, 3599, -15}) {
    Picture out;
    ASSERT_TRUE(RotateByAngle(angle, 0x00ABCDEFu, src.buf, out.buf));
    const int32_t d = ((angle % 3600) + 3600) % 3600;
    const double t = d * 0.1 * 3.14159265358979323846 / 180.0, s = std::sin(t), c = std::cos(t);
    const int32_t NW = static_cast<int32_t>(out.buf.Width), NH = static_cast<int32_t>(out.buf.Height);
    ASSERT_EQ(NW, static_cast<int32_t>(std::fabs(std::nearbyint(H * s)) + std::fabs(std::nearbyint(W * c))));
    ASSERT_EQ(NH, static_cast<int32_t>(std::fabs(std::nearbyint(W * s)) + std::fabs(std::nearbyint(H * c))));
    const int32_t cx = (NW - W) / 2 + W / 2, cy = (NH - H) / 2 + H / 2;
    int inside = 0;
    for (int32_t Y = 0; Y < NH; ++Y)
      for (int32_t X = 0; X < NW; ++X) {
        const double u = X - cx + 0.5, v = Y - cy + 0.5;
        const double sx = u * c - v * s + W / 2 - 0.5, sy = u * s + v * c + H / 2 - 0.5;
        uint32_t expected = 0x00ABCDEFu;
        if (sx > -1 && sx < W && sy > -1 && sy < H) {
          ++inside;
          const int32_t L = static_cast<int32_t>(sx), M = static_cast<int32_t>(sy);
          const int32_t fx = static_cast<int32_t>(128 * (sx - L)), fy = static_cast<int32_t>(128 * (sy - M));
          const int32_t R = std::min(L + 1, W - 1), D = std::min(M + 1, H - 1);
          expected = 0;
          for (int k = 0; k < 4; ++k) {
            const int32_t a = Byte(src.At(L, M), k), b = Byte(src.At(R, M), k);
            const int32_t e = Byte(src.At(L, D), k), f = Byte(src.At(R, D), k);
            const int32_t vl = a * 128 + fy * (e - a), vr = b * 128 + fy * (f - b);
            expected |= static_cast<uint32_t>(std::clamp((vl * (128 - fx) + vr * fx) >> 14, 0, 255))
                        << (8 * k);
          }
        }
        ASSERT_EQ(out.At(X, Y), expected) << angle << " at " << X << "," << Y;
      }
    EXPECT_GT(inside, W * H / 2) << angle;
  }
}

TEST(Geometry, ResizeDialogArithmetic) {
  EXPECT_EQ(ProportionalForWidth(1000, 750, 400), (SizePair{400, 300}));
  EXPECT_EQ(ProportionalForHeight(1000, 750, 300), (SizePair{400, 300}));
  EXPECT_EQ(ProportionalForWidth(10, 7, 3), (SizePair{3, 2}));
  EXPECT_EQ(ProportionalForWidth(10, 1000, 8000), (SizePair{300, 30000}));  // the box's other side holds
  EXPECT_EQ(ProportionalForWidth(0, 750, 400), (SizePair{0, 0}));

  struct Case {
    int64_t size;
    int32_t position;
    int64_t result;
    const char* text;
  } cases[] = {
      {300, -2, 150, "1/2"}, {300, 63, 9750, "x32.5"}, {300, 0, 300, "1:1"},    {300, 1, 450, "x1.5"},
      {300, 2, 600, "x2"},   {300, -1, 200, "1/1.5"},  {300, -3, 120, "1/2.5"}, {1, -98, 1, "1/50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpDownSize(c.size, c.position), c.result) << c.position;
    EXPECT_EQ(UpDownFactorText(c.position), c.text) << c.position;
  }
}

TEST(Geometry, ResizeBeyondTheBufferLimitIsRefused) {
  EXPECT_TRUE(PictureSizeAllowed(9750, 9750));
  EXPECT_FALSE(PictureSizeAllowed(UpDownSize(2100, 63), 10));  // 68250 wide
  EXPECT_FALSE(PictureSizeAllowed(30000, 30000));              // 3.6 GB of pixels
  EXPECT_FALSE(PictureSizeAllowed(0, 5));
  Picture src(2100, 2);
  Picture out;
  EXPECT_FALSE(ResizePicture(src.buf, UpDownSize(2100, 63), UpDownSize(2, 63), out.buf));
  EXPECT_TRUE(out.buf.Empty());
  ASSERT_TRUE(ResizePicture(src.buf, 4200, 4, out.buf));
  EXPECT_EQ(out.buf.Width, 4200u);
  EXPECT_EQ(out.buf.Height, 4u);
}

// The vector form and the split into row bands against the plain form on one thread, on random
// pictures of odd sizes (single pixels, single rows and columns, more than one tile each way) at
// angles near and away from the quarter turns, with a background carrying a fourth byte.
TEST(Geometry, RotateByAngleFormsGiveTheSameBytes) {
  const bool avx2 = Avx2Available();
  struct Size {
    uint32_t w, h;
  } sizes[] = {{1, 1}, {2, 1}, {1, 7}, {2, 2}, {3, 5}, {17, 9}, {64, 33}, {301, 157}};
  uint32_t seed = 40;
  for (const Size& size : sizes) {
    Picture src(size.w, size.h);
    src.Randomise(++seed);
    for (int32_t angle : {1, 37, 300, 450, 899, 901, 1234, 1799, 2001, 2999, 3599, -15}) {
      SetAvx2Available(false);
      SetRowBandThreads(1);
      Picture plain;
      ASSERT_TRUE(RotateByAngle(angle, 0x80ABCDEFu, src.buf, plain.buf));
      for (bool vector : {false, true})
        for (int32_t threads : {1, 3}) {
          SetAvx2Available(vector);
          SetRowBandThreads(threads);
          Picture fast;
          ASSERT_TRUE(RotateByAngle(angle, 0x80ABCDEFu, src.buf, fast.buf));
          ASSERT_EQ(fast.buf.Width, plain.buf.Width);
          ASSERT_EQ(fast.buf.Height, plain.buf.Height);
          EXPECT_EQ(fast.Pixels(), plain.Pixels()) << size.w << "x" << size.h << " angle " << angle
                                                   << " vector " << vector << " threads " << threads;
        }
    }
  }
  SetAvx2Available(avx2);
  SetRowBandThreads(0);
}

}  // namespace
