/*
 * Checks the channel mixer and the colour dialog helpers. MixOne sends one pixel through two
 * calls: MixerArguments turns a MixerMatrix and the RGB or YUV choice into divisors and
 * coefficients, and MixChannels rewrites a rectangle of pixels with them. Other tests fix
 * MixerColumnSum, the rectangle bounds and the exact YUV conversions. The rest cover the planes,
 * strips and previews of the colour dialog.
 */
#include "editor/ops/mixer.h"

#include "editor/ops/colour.h"
#include "tests/editor/ops/ops_test_util.h"

using namespace opstest;

namespace {

uint32_t MixOne(uint32_t pixel, const MixerMatrix& m, bool rgb = true) {
  Picture p(1, 1, pixel);
  std::array<int32_t, 3> d;
  std::array<std::array<int32_t, 3>, 3> k;
  MixerArguments(m, rgb, d, k);
  MixChannels(p.buf, 0, 0, 1, 1, d, k);
  return p.At(0, 0);
}

TEST(Mixer, RgbMatrixCases) {
  MixerMatrix identity;
  MixerMatrix blueIntoRed;
  blueIntoRed.K[0][0] = 0;
  blueIntoRed.K[0][2] = 1;  // column R = 0, 0, 1
  MixerMatrix hundreds;
  hundreds.K[1][0] = hundreds.K[1][1] = hundreds.K[1][2] = 100;  // column G
  MixerMatrix zeroDivisor;
  zeroDivisor.D[0] = zeroDivisor.D[1] = zeroDivisor.D[2] = 0;
  MixerMatrix average;
  average.K[0][0] = 1;
  average.K[0][1] = 2;
  average.K[0][2] = 1;
  // Dividing by the column sum 4 gives a weighted mean, so the red of the case below is (100 +
  // 2·200 + 40) / 4 = 135.
  average.D[0] = MixerColumnSum(average, 0);
  MixerMatrix truncating;  // (-5) / (-2) = 2 in red, 5 / -2 = -2 -> 0 in green, 7 / 2 = 3 in blue
  truncating.K[0][0] = -1;
  truncating.D[0] = -2;
  truncating.D[1] = -2;
  truncating.D[2] = 2;
  // The cases also show that the top byte 0xAA passes through, that sums far above 255 end at 255,
  // and that a zero divisor leaves the pixel unchanged.
  struct Case {
    const char* name;
    const MixerMatrix& m;
    uint32_t in, out;
  } cases[] = {
      {"identity", identity, 0xAA000000u | Rgb(12, 34, 56), 0xAA000000u | Rgb(12, 34, 56)},
      {"blue into red", blueIntoRed, Rgb(10, 20, 30), Rgb(30, 20, 30)},
      {"100,100,100 on white", hundreds, Rgb(255, 255, 255), Rgb(255, 255, 255)},
      {"100,100,100 on black", hundreds, Rgb(0, 0, 0), Rgb(0, 0, 0)},
      {"divisor 0", zeroDivisor, Rgb(1, 2, 3), Rgb(1, 2, 3)},
      {"1,2,1 / 4", average, Rgb(100, 200, 40), Rgb(135, 200, 40)},
      {"truncation", truncating, Rgb(5, 5, 7), Rgb(2, 0, 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(MixOne(c.in, c.m), c.out) << c.name;
}

TEST(Mixer, ButtonRuleAndYuvOrder) {
  MixerMatrix m;
  m.K[2][0] = 1;
  m.K[2][1] = 2;
  m.K[2][2] = 1;
  EXPECT_EQ(MixerColumnSum(m, 2), 4);
  m.K[1][0] = m.K[1][1] = m.K[1][2] = 0;
  // An all-zero column sums to 1 rather than 0, and column 0 with 3 and −3 is expected to give 1
  // as well.
  EXPECT_EQ(MixerColumnSum(m, 1), 1);
  m.K[0][0] = 3;
  m.K[0][1] = -3;
  EXPECT_EQ(MixerColumnSum(m, 0), 1);

  // In YUV and YCbCr column 1 produces byte 0 from bytes 0, 1, 2 in that order.
  MixerMatrix yuv;
  yuv.K[0][0] = 0;
  yuv.K[0][2] = 1;
  std::array<int32_t, 3> d;
  std::array<std::array<int32_t, 3>, 3> k;
  // Outside RGB, k[0] comes out as given. So the matrix that fills red from blue in RGB fills byte
  // 0 from byte 2 here, and 0x0C becomes 0x0A.
  MixerArguments(yuv, false, d, k);
  EXPECT_EQ(k[0][2], 1);
  EXPECT_EQ(k[0][0], 0);
  EXPECT_EQ(MixOne(0x000A0B0Cu, yuv, false), 0x000A0B0Au);
}

TEST(Mixer, MixStaysInsideTheRectangle) {
  Picture p(4, 3);
  p.Randomise(2);
  const auto before = p.Pixels();
  std::array<std::array<int32_t, 3>, 3> k{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
  // Zero coefficients clear the colour bytes of (1, 1) and (2, 1) but keep their top byte, as the
  // loop below checks against the saved copy.
  MixChannels(p.buf, 1, 1, 2, 1, {1, 1, 1}, k);
  // Its rows start at 5, below all three rows of the picture, so its overlapping columns do not
  // matter.
  MixChannels(p.buf, -3, 5, 10, 10, {1, 1, 1}, k);  // outside: nothing
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(p.At(x, y),
                (y == 1 && (x == 1 || x == 2)) ? (before[y * 4 + x] & 0xFF000000u) : before[y * 4 + x]);
}

TEST(Mixer, ExactYuv) {
  EXPECT_EQ(RgbToYuvExact(255, 255, 255), (Triple{255, 128, 128}));
  EXPECT_EQ(YuvToRgbExact(255, 128, 128), (Triple{255, 255, 255}));
  EXPECT_EQ(RgbToYuvExact(0, 0, 0), (Triple{0, 128, 128}));
  EXPECT_EQ(RgbToYuvExact(255, 0, 0), (Triple{76, 91, 255}));  // V clamps at 255
  for (int r = 20; r < 240; r += 37)
    for (int g = 20; g < 240; g += 41)
      for (int b = 20; b < 240; b += 43) {
        const Triple yuv = RgbToYuvExact(r, g, b);
        const Triple back = YuvToRgbExact(yuv.A, yuv.B, yuv.C);
        // Only colours whose U and V were not clamped are compared, since clamping cannot be
        // undone.
        if (yuv.C > 0 && yuv.C < 255 && yuv.B > 0 && yuv.B < 255) {
          EXPECT_NEAR(back.A, r, 2);
          EXPECT_NEAR(back.B, g, 2);
          EXPECT_NEAR(back.C, b, 2);
        }
      }
}

TEST(Mixer, ColourDialogPlaneAndStrip) {
  Picture plane, strip;
  // Mode 1 "GB  R": vertical G, horizontal B, strip R.
  ASSERT_TRUE(FillColourPlane(1, 10, 20, 30, plane.buf));
  ASSERT_EQ(plane.buf.Width, 256u);
  ASSERT_EQ(plane.buf.Height, 256u);
  // Mode 1 keeps red at the first value, runs green as 255 − y down the plane and runs blue along
  // x.
  EXPECT_EQ(plane.At(5, 0), Rgb(10, 255, 5));
  EXPECT_EQ(plane.At(200, 255), Rgb(10, 0, 200));
  // Mode 2 "RB  G" and mode 3 "RG  B".
  ASSERT_TRUE(FillColourPlane(2, 10, 20, 30, plane.buf));
  // Mode 2 runs red as 255 − y and blue along x with green held at 20. Mode 3 puts x into green
  // and holds blue at 30.
  EXPECT_EQ(plane.At(7, 3), Rgb(252, 20, 7));
  ASSERT_TRUE(FillColourPlane(3, 10, 20, 30, plane.buf));
  EXPECT_EQ(plane.At(7, 3), Rgb(252, 7, 30));
  // Mode 0 "UV  Y": built in YUV (U vertical, V horizontal, Y the strip) through the integer table.
  ASSERT_TRUE(FillColourPlane(0, 128, 60, 90, plane.buf));
  // The expected pixel has Y = 128 in byte 0, U = 255 − 100 = 155 in byte 1 and V = x = 40 in byte
  // 2.
  EXPECT_EQ(plane.At(40, 100), ConvertPixel(128u | 155u << 8 | 40u << 16, YuvToRgbTable));

  ASSERT_TRUE(FillColourStrip(3, 10, 20, 30, strip.buf));
  ASSERT_EQ(strip.buf.Width, 23u);
  ASSERT_EQ(strip.buf.Height, 256u);
  EXPECT_EQ(strip.At(0, 0), Rgb(10, 20, 255));
  // The strip channel, blue in mode 3, falls from 255 in row 0 to 0 in row 255.
  EXPECT_EQ(strip.At(22, 255), Rgb(10, 20, 0));
  ASSERT_TRUE(FillColourStrip(0, 128, 128, 128, strip.buf));
  EXPECT_EQ(strip.At(11, 0), ConvertPixel(255u | 128u << 8 | 128u << 16, YuvToRgbTable));

  EXPECT_EQ(ColourDialogPreview(0, 255, 128, 128), Rgb(255, 255, 255));
  EXPECT_EQ(ColourDialogPreview(2, 1, 2, 300), Rgb(1, 2, 255));
  EXPECT_FALSE(FillColourPlane(4, 0, 0, 0, plane.buf));
}

}  // namespace
