#include "editor/ops/colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "imaging/row_bands.h"
#include "tests/editor/ops/ops_test_util.h"

using namespace opstest;

namespace {

int Diff(uint32_t a, uint32_t b) { return static_cast<int>(a) - static_cast<int>(b); }

TEST(Colour, BrightnessIsLimitedTo255) {
  Picture p(3, 1);
  p.At(0, 0) = Rgb(0, 0, 0);
  p.At(1, 0) = Rgb(10, 200, 30);
  p.At(2, 0) = Rgb(255, 1, 128);
  AdjustChannels(p.buf, 0, 0, 3, 1, 300, 300, 300);
  for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(p.At(x, 0) & 0xFFFFFF, 0xFFFFFFu) << x;
}

TEST(Colour, ThreeChannelToolsMapParametersByColourSpace) {
  // RGB: P1 acts on red (byte 2) and P3 on blue.
  Picture rgb(1, 1, Rgb(100, 100, 100));
  ApplyThreeChannelOperation(rgb.buf, 0, 0, 1, 1, ColourSpace::Rgb, 20, 0, -30, AdjustChannels);
  EXPECT_EQ(rgb.At(0, 0), Rgb(120, 100, 70));

  // YUV: P1 = +20 raises only the luma.
  const uint32_t colours[] = {Rgb(100, 100, 100), Rgb(180, 60, 40), Rgb(30, 140, 200), Rgb(90, 200, 120)};
  Picture yuv(4, 1);
  for (uint32_t x = 0; x < 4; ++x) yuv.At(x, 0) = colours[x];
  ApplyThreeChannelOperation(yuv.buf, 0, 0, 4, 1, ColourSpace::Yuv, 20, 0, 0, AdjustChannels);
  for (uint32_t x = 0; x < 4; ++x) {
    const uint32_t before = ConvertPixel(colours[x], RgbToYuvTable),
                   after = ConvertPixel(yuv.At(x, 0), RgbToYuvTable);
    EXPECT_NEAR(Diff(Byte(after, 0), Byte(before, 0)), 20, 2) << x;
    EXPECT_NEAR(Diff(Byte(after, 1), Byte(before, 1)), 0, 2) << x;
    EXPECT_NEAR(Diff(Byte(after, 2), Byte(before, 2)), 0, 2) << x;
  }
  EXPECT_EQ(yuv.At(0, 0), Rgb(120, 120, 120));
}

TEST(Colour, ColourSpaceTables) {
  EXPECT_EQ(ConvertPixel(0xAB000000u | Rgb(255, 255, 255), RgbToYuvTable), 0xAB000000u | 0x8080FFu);
  EXPECT_EQ(ConvertPixel(Rgb(255, 255, 255), RgbToYCbCrTable), 0x8080FFu);
  EXPECT_EQ(ConvertPixel(Rgb(0, 0, 0), RgbToYuvTable), 0x808000u);
  // Round trips of colours whose converted values stay within a byte come back within the tables'
  // flooring (at most 3);
  // the fourth byte is kept throughout.
  for (ColourSpace space : {ColourSpace::Yuv, ColourSpace::YCbCr}) {
    Picture q(16, 16);
    for (uint32_t i = 0; i < 256; ++i)
      q.At(i % 16, i / 16) = (i << 24) | Rgb(64 + (i * 7) % 128, 64 + (i * 13) % 128, 64 + (i * 29) % 128);
    const auto before = q.Pixels();
    ConvertFromRgb(q.buf, space);
    ConvertToRgb(q.buf, space);
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t a = before[i], b = q.At(i % 16, i / 16);
      EXPECT_EQ(a >> 24, b >> 24);
      for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(Diff(Byte(a, k), Byte(b, k))), 3) << i;
    }
  }
  Picture grey(1, 1, Rgb(77, 77, 77));
  ConvertFromRgb(grey.buf, ColourSpace::Yuv);
  ConvertToRgb(grey.buf, ColourSpace::Yuv);
  EXPECT_NEAR(Red(grey.At(0, 0)), 77, 1);
}

TEST(Colour, SaturationMovesTowardsOrAwayFromGrey) {
  const uint32_t c = Rgb(200, 100, 50);
  const int g = static_cast<int>(LumaOf(c));
  Picture grey(1, 1, c);
  Desaturate(grey.buf, 0, 0, 1, 1, 128);
  EXPECT_EQ(grey.At(0, 0) & 0xFFFFFF, static_cast<uint32_t>(g) * 0x010101u);
  Picture vivid(1, 1, Rgb(150, 120, 110));
  const int g2 = static_cast<int>(LumaOf(vivid.At(0, 0)));
  Desaturate(vivid.buf, 0, 0, 1, 1, -128);
  EXPECT_EQ(static_cast<int>(Red(vivid.At(0, 0))), 2 * 150 - g2);
  EXPECT_EQ(static_cast<int>(Green(vivid.At(0, 0))), 2 * 120 - g2);
  EXPECT_EQ(static_cast<int>(Blue(vivid.At(0, 0))), 2 * 110 - g2);
}

TEST(Colour, ChannelScaling) {
  Picture p(1, 1, Rgb(100, 100, 100));
  ScaleChannels(p.buf, 0, 0, 1, 1, -128, 64, 128);  // blue, green, red
  EXPECT_EQ(p.At(0, 0), Rgb(255, 177, 0));
}

TEST(Colour, GammaAndContrastTables) {
  Picture gamma(3, 1);
  gamma.At(0, 0) = Rgb(0, 0, 0);
  gamma.At(1, 0) = Rgb(1, 1, 1);
  gamma.At(2, 0) = Rgb(255, 255, 255);
  GammaCorrect(gamma.buf, 0, 0, 3, 1, 100);
  EXPECT_EQ(gamma.At(0, 0), 0u);
  EXPECT_EQ(gamma.At(1, 0), Rgb(154, 154, 154));  // round(255 * (1/255)^(1/11))
  EXPECT_EQ(gamma.At(2, 0), Rgb(255, 255, 255));

  struct Case {
    uint32_t in, out;
  } cases[] = {{0, 0}, {100, 72}, {127, 128}, {128, 128}, {200, 255}};
  Picture contrast(5, 1);
  for (uint32_t i = 0; i < 5; ++i) contrast.At(i, 0) = cases[i].in * 0x010101u;
  LinearContrast(contrast.buf, 0, 0, 5, 1, 256);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(contrast.At(i, 0), cases[i].out * 0x010101u) << cases[i].in;
}

TEST(Colour, SigmoidContrastTable) {
  // Worked by hand (double precision) from the rule. For a = 10: c = 10 × 0.1 × 0.5 × 0.5 = 0.25,
  // k = 1 / c − 2 = 2, s = c × 255 = 63.75, and delta[i] = round((sin((i/255 − 0.5)π) + 1 + 2i/255)
  // × 63.75) − i; for i = 60: (−0.73901 + 1 + 0.47059) × 63.75 = 46.638, so 47 − 60 = −13. For
  // a = 100 (c = 2.5, k = −1.6, s = 637.5) the curve overshoots 0..255 at both ends.
  struct Case {
    int32_t amount;
    int16_t delta[13];
  } cases[] = {
      {10, {0, -7, -11, -13, -13, -8, 0, 0, 9, 13, 11, 6, 0}},
      {-10, {0, 7, 11, 13, 13, 8, 0, 0, -9, -13, -11, -6, 0}},
      {100, {0, -68, -111, -134, -132, -84, -1, 1, 86, 134, 109, 64, 0}},
      {-100, {0, 68, 111, 134, 132, 84, 1, -1, -86, -134, -109, -64, 0}},
  };
  const int at[13] = {0, 16, 32, 60, 64, 96, 127, 128, 160, 196, 224, 240, 255};
  for (const Case& c : cases) {
    int16_t delta[256];
    SigmoidDeltas(c.amount, delta);
    for (int j = 0; j < 13; ++j)
      EXPECT_EQ(delta[at[j]], c.delta[j]) << "a = " << c.amount << ", i = " << at[j];
  }
  // Applied by each pixel's luma to all three channels, clamped: grey 60 and 196 at a = 10 become
  // 47 and 209; at a = 100, 16 and 240 go past the ends and stop at 0 and 255.
  Picture p(4, 1);
  p.At(0, 0) = Rgb(60, 60, 60);
  p.At(1, 0) = Rgb(196, 196, 196);
  p.At(2, 0) = Rgb(16, 16, 16);
  p.At(3, 0) = Rgb(240, 240, 240);
  SigmoidContrast(p.buf, 0, 0, 2, 1, 10);
  SigmoidContrast(p.buf, 2, 0, 2, 1, 100);
  EXPECT_EQ(p.At(0, 0), Rgb(47, 47, 47));
  EXPECT_EQ(p.At(1, 0), Rgb(209, 209, 209));
  EXPECT_EQ(p.At(2, 0), Rgb(0, 0, 0));
  EXPECT_EQ(p.At(3, 0), Rgb(255, 255, 255));
}

TEST(Colour, HslShifts) {
  struct Case {
    uint32_t in;
    int hue, sat, light;
    uint32_t out;
  } cases[] = {
      {Rgb(255, 0, 0), 255, 0, 0, Rgb(0, 255, 255)},     // half a turn: red to cyan
      {Rgb(255, 0, 0), 0, -255, 0, Rgb(127, 127, 127)},  // no saturation: trunc(127.5)
      {Rgb(20, 90, 200), 0, 0, -255, Rgb(0, 0, 0)},
      {Rgb(0, 0, 255), 170, 0, 0, Rgb(255, 0, 0)},  // a third of a turn: blue to red
  };
  for (const Case& c : cases) {
    Picture p(1, 1, c.in);
    AdjustHsl(p.buf, 0, 0, 1, 1, c.hue, c.sat, c.light);
    EXPECT_EQ(p.At(0, 0), c.out) << std::hex << c.in << " " << std::dec << c.hue << "," << c.sat << ","
                                 << c.light;
  }
  // Full lightness: every step rounds toward zero, so white can come out one below 255.
  Picture light(1, 1, Rgb(20, 90, 200));
  AdjustHsl(light.buf, 0, 0, 1, 1, 0, 0, 255);
  for (int k = 0; k < 3; ++k) EXPECT_GE(Byte(light.At(0, 0), k), 254u);
}

// Per-pixel operations split into bands of rows on worker threads give the bytes of one band.
TEST(Colour, PixelOperationsGiveTheSameBytesInBands) {
  const std::function<void(TPixelBuffer&)> ops[] = {
      [](TPixelBuffer& b) { AdjustHsl(b, 3, 2, 250, 60, 77, -40, 31); },
      [](TPixelBuffer& b) { Desaturate(b, 0, 0, 256, 64, -90); },
      [](TPixelBuffer& b) { AdjustCmy(b, 0, 1, 256, 62, 40, -20, 90); },
      [](TPixelBuffer& b) { ConvertColourSpace(b, RgbToYuvTable); },
  };
  for (const auto& op : ops) {
    Picture one(256, 64), two(256, 64);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 256; ++x)
        PixelRow(one.buf, y)[x] = PixelRow(two.buf, y)[x] = Rgb(x, y * 4, 255 - x);
    SetRowBandThreads(1);
    op(one.buf);
    SetRowBandThreads(2);
    op(two.buf);
    SetRowBandThreads(0);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 256; ++x) ASSERT_EQ(one.At(x, y), two.At(x, y)) << x << "," << y;
  }
}

TEST(Colour, CmyShifts) {
  Picture white(1, 1, Rgb(255, 255, 255));
  AdjustCmy(white.buf, 0, 0, 1, 1, 0, 0, 255);  // cyan
  EXPECT_EQ(white.At(0, 0), Rgb(0, 255, 255));
  Picture p(1, 1, Rgb(200, 100, 50));
  AdjustCmy(p.buf, 0, 0, 1, 1, -40, 0, 0);  // less yellow: more blue
  EXPECT_EQ(p.At(0, 0), Rgb(200, 100, 90));
}

TEST(Colour, InvertAndGrey) {
  Picture p(2, 1);
  p.At(0, 0) = 0x12345678u;
  p.At(1, 0) = 0xFF000000u | Rgb(10, 20, 30);
  InvertColours(p.buf, 0, 0, 2, 1);
  EXPECT_EQ(p.At(0, 0), ~0x12345678u);
  InvertColours(p.buf, 0, 0, 2, 1);
  EXPECT_EQ(p.At(0, 0), 0x12345678u);
  GreyColours(p.buf, 0, 0, 2, 1);
  EXPECT_EQ(p.At(1, 0), LumaOf(Rgb(10, 20, 30)) * 0x010101u);
}

TEST(Colour, OperationsStayInsideTheRectangle) {
  using Op = std::function<void(TPixelBuffer&, int32_t, int32_t, int32_t, int32_t)>;
  const Op ops[] = {
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) { Desaturate(b, x, y, w, h, 100); },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) {
        ScaleChannels(b, x, y, w, h, 50, 9, -9);
      },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) { GammaCorrect(b, x, y, w, h, 40); },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) {
        SigmoidContrast(b, x, y, w, h, -60);
      },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) { LinearContrast(b, x, y, w, h, 90); },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) {
        AdjustHsl(b, x, y, w, h, 30, 40, 50);
      },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) {
        AdjustCmy(b, x, y, w, h, 30, 40, 50);
      },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) { InvertColours(b, x, y, w, h); },
      [](TPixelBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h) { GreyColours(b, x, y, w, h); },
  };
  int index = 0;
  for (const Op& op : ops) {
    Picture p(6, 5);
    p.Randomise(11);
    const auto before = p.Pixels();
    op(p.buf, 2, 1, 3, 2);
    int changedInside = 0;
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 6; ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
        if (!inside)
          EXPECT_EQ(p.At(x, y), before[y * 6 + x]) << "op " << index << " at " << x << "," << y;
        else
          changedInside += p.At(x, y) != before[y * 6 + x];
      }
    EXPECT_GT(changedInside, 0) << "op " << index;
    // Rectangles reaching past the buffer are clipped, not written outside it.
    op(p.buf, -4, -4, 100, 100);
    op(p.buf, 6, 0, 5, 5);
    ++index;
  }
}

TEST(Colour, LutVariantsGiveIdenticalResults) {
  std::mt19937 rng(3);
  uint8_t table[256];
  for (auto& t : table) t = static_cast<uint8_t>(rng());
  for (size_t count : {0u, 1u, 3u, 4u, 5u, 1023u, 71999u}) {
    Picture a(300, 240), b(300, 240);
    a.Randomise(static_cast<uint32_t>(count));
    b.Randomise(static_cast<uint32_t>(count));
    ApplyLutPlain(a.buf.Pixels, table, count);
    ApplyLutInterleaved(b.buf.Pixels, table, count);
    EXPECT_EQ(a.Pixels(), b.Pixels()) << count;
  }
  Picture c(5, 1, 0x7F010203u);
  ApplyLutPlain(c.buf.Pixels, table, 5);
  EXPECT_EQ(c.At(4, 0), 0x7F000000u | uint32_t{table[1]} << 16 | uint32_t{table[2]} << 8 | table[3]);

  const LutVariant chosen = SelectLutVariant();
  EXPECT_EQ(CurrentLutVariant(), chosen);
  for (LutVariant v : {LutVariant::Plain, LutVariant::Interleaved}) {
    SetLutVariant(v);
    Picture d(37, 3), e(37, 3);
    d.Randomise(9);
    e.Randomise(9);
    ApplyLutRect(d.buf, 1, 0, 35, 3, table);
    for (uint32_t y = 0; y < 3; ++y)
      ApplyLutPlain(PixelAddress(e.buf, 1, static_cast<int32_t>(y)), table, 35);
    EXPECT_EQ(d.Pixels(), e.Pixels());
  }
  SetLutVariant(chosen);
}

}  // namespace

namespace {

// Puts back the LUT kernel, the AVX-512 switch and the band count a test changes.
struct LutFormsGuard {
  LutKernel kernel = CurrentLutKernel();
  bool avx512 = Avx512Available();
  bool avx2 = Avx2Available();
  LutVariant variant = CurrentLutVariant();
  ~LutFormsGuard() {
    SetAvx512Available(avx512);
    SetAvx2Available(avx2);
    SetLutKernel(kernel);
    SetLutVariant(variant);
    SetRowBandThreads(0);
  }
};

struct LutForm {
  LutKernel kernel;
  LutVariant variant;
  int32_t threads;
};

std::vector<LutForm> LutForms() {
  std::vector<LutForm> forms;
  for (LutKernel kernel : {LutKernel::Portable, LutKernel::Avx2, LutKernel::Avx512Vbmi})
    for (LutVariant variant : {LutVariant::Plain, LutVariant::Interleaved})
      for (int32_t threads : {1, 3}) forms.push_back({kernel, variant, threads});
  return forms;
}

// ApplyLut in every form (vector kernel where the processor has it, either variant, one or three
// bands) against ApplyLutPlain on random bytes: odd counts around the vector step and the piece
// size of the bands, a start that is not even 4-byte aligned, and guard bytes on both sides that
// must not change.
TEST(Colour, ApplyLutFormsMatchThePlainVariant) {
  LutFormsGuard guard;
  std::mt19937 rng(17);
  const size_t counts[] = {0,  1,  2,   3,    15,   16,   17,           31,   32,
                           33, 47, 100, 4095, 4096, 4097, 3 * 4096 + 5, 70001};
  for (const LutForm& form : LutForms()) {
    const bool kernelRuns = SetLutKernel(form.kernel) == form.kernel;
    if (!kernelRuns) continue;  // the processor lacks it; the portable forms still run
    SetLutVariant(form.variant);
    SetRowBandThreads(form.threads);
    for (size_t count : counts) {
      for (size_t offset : {size_t{0}, size_t{1}, size_t{4}}) {
        uint8_t table[256];
        for (auto& t : table) t = static_cast<uint8_t>(rng());
        std::vector<uint8_t> a(count * 4 + 128);
        for (auto& b : a) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> b = a;
        ApplyLut(a.data() + 64 + offset, table, count);
        ApplyLutPlain(b.data() + 64 + offset, table, count);
        ASSERT_EQ(a, b) << "kernel " << int(form.kernel) << " variant " << int(form.variant) << " threads "
                        << form.threads << " count " << count << " offset " << offset;
      }
    }
  }
}

// ApplyLutRect on rectangles (whole rows and parts of rows, reaching past the edges) in every
// form against row by row ApplyLutPlain of the clipped rectangle.
TEST(Colour, ApplyLutRectFormsMatchThePlainVariant) {
  LutFormsGuard guard;
  uint8_t table[256];
  std::mt19937 rng(5);
  for (auto& t : table) t = static_cast<uint8_t>(rng());
  struct Rect {
    int32_t x, y, w, h;
  } rects[] = {{0, 0, 67, 45}, {0, 7, 67, 30},   {3, 2, 33, 40},
               {1, 0, 66, 45}, {-5, -3, 20, 90}, {60, 40, 50, 50}};
  for (const LutForm& form : LutForms()) {
    if (SetLutKernel(form.kernel) != form.kernel) continue;
    SetLutVariant(form.variant);
    SetRowBandThreads(form.threads);
    for (const Rect& r : rects) {
      Picture a(67, 45), b(67, 45);
      a.Randomise(31);
      b.Randomise(31);
      ApplyLutRect(a.buf, r.x, r.y, r.w, r.h, table);
      int32_t x = r.x, y = r.y, w = r.w, h = r.h;
      ASSERT_TRUE(ClipRectToBuffer(b.buf, x, y, w, h));
      for (int32_t row = y; row < y + h; ++row) ApplyLutPlain(PixelAddress(b.buf, x, row), table, size_t(w));
      EXPECT_EQ(a.Pixels(), b.Pixels()) << "kernel " << int(form.kernel) << " threads " << form.threads
                                        << " rect " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
  }
}

// Every kernel over all 256 values of each of the three looked-up bytes (with every fourth byte)
// through random tables, in a run short enough for the per-byte tables and one long enough for the
// pair table, against ApplyLutPlain.
TEST(Colour, LutKernelsMapEveryValueLikeThePlainVariant) {
  LutFormsGuard guard;
  std::mt19937 rng(23);
  std::vector<uint8_t> every(256 * 4);
  for (uint32_t v = 0; v < 256; ++v) {
    every[v * 4] = static_cast<uint8_t>(v);
    every[v * 4 + 1] = static_cast<uint8_t>(v * 7 + 3);
    every[v * 4 + 2] = static_cast<uint8_t>(255 - v);
    every[v * 4 + 3] = static_cast<uint8_t>(v * 13);
  }
  std::vector<uint8_t> longRun;
  for (int k = 0; k < 300; ++k) longRun.insert(longRun.end(), every.begin(), every.end());
  for (LutKernel kernel : {LutKernel::Portable, LutKernel::Avx2, LutKernel::Avx512Vbmi}) {
    if (SetLutKernel(kernel) != kernel) continue;
    SetRowBandThreads(1);
    for (int t = 0; t < 8; ++t) {
      uint8_t table[256];
      for (auto& b : table) b = static_cast<uint8_t>(rng());
      for (const std::vector<uint8_t>* source : {&every, &longRun}) {
        std::vector<uint8_t> a = *source, b = *source;
        ApplyLut(a.data(), table, a.size() / 4);
        ApplyLutPlain(b.data(), table, b.size() / 4);
        ASSERT_EQ(a, b) << "kernel " << int(kernel) << " table " << t << " pixels " << a.size() / 4;
      }
    }
  }
}

TEST(Colour, LutKernelFollowsTheProcessorAndTheAvx512Switch) {
  LutFormsGuard guard;
  EXPECT_EQ(SetLutKernel(LutKernel::Portable), LutKernel::Portable);
  EXPECT_EQ(CurrentLutKernel(), LutKernel::Portable);
  const LutKernel vector = SetLutKernel(LutKernel::Avx512Vbmi);
  EXPECT_EQ(CurrentLutKernel(), vector);
  SetAvx512Available(false);
  EXPECT_EQ(CurrentLutKernel(), LutKernel::Portable);
  const LutKernel gathering = SetLutKernel(LutKernel::Avx2);
  EXPECT_EQ(gathering, ProcessorHasAvx2() ? LutKernel::Avx2 : LutKernel::Portable);
  EXPECT_EQ(CurrentLutKernel(), gathering);
  SetAvx2Available(false);
  EXPECT_EQ(CurrentLutKernel(), LutKernel::Portable);
  // Nothing is done for an empty run or a null run.
  uint8_t table[256] = {};
  ApplyLut(nullptr, table, 5);
  uint8_t one[4] = {1, 2, 3, 4};
  ApplyLut(one, table, 0);
  EXPECT_EQ(one[0], 1);
}

// The vector forms of the per-pixel operations against their plain forms over every colour (each
// with a different fourth byte), on a rectangle whose rows end in a few pixels short of a vector
// step, for parameters across and beyond the dialog's ranges and the shifts the vector forms
// rebuild their arithmetic for.
TEST(Colour, PixelKernelsMatchThePlainForms) {
  using Op = std::function<void(TPixelBuffer&, int32_t, int32_t)>;
  struct Case {
    const char* name;
    Op op;
  };
  const auto desaturate = [](int32_t amount, int32_t shift) {
    return [=](TPixelBuffer& b, int32_t w, int32_t h) { Desaturate(b, 1, 0, w, h, amount, shift); };
  };
  const auto scale = [](int32_t blue, int32_t green, int32_t red, int32_t shift) {
    return
        [=](TPixelBuffer& b, int32_t w, int32_t h) { ScaleChannels(b, 1, 0, w, h, blue, green, red, shift); };
  };
  const auto sigmoid = [](int32_t amount) {
    return [=](TPixelBuffer& b, int32_t w, int32_t h) { SigmoidContrast(b, 1, 0, w, h, amount); };
  };
  const auto cmy = [](int32_t yellow, int32_t magenta, int32_t cyan) {
    return [=](TPixelBuffer& b, int32_t w, int32_t h) { AdjustCmy(b, 1, 0, w, h, yellow, magenta, cyan); };
  };
  const auto hsl = [](int32_t hue, int32_t saturation, int32_t lightness) {
    return
        [=](TPixelBuffer& b, int32_t w, int32_t h) { AdjustHsl(b, 1, 0, w, h, hue, saturation, lightness); };
  };
  const Case cases[] = {
      {"desaturate 128", desaturate(128, 7)},
      {"desaturate -256", desaturate(-256, 7)},
      {"desaturate 384", desaturate(384, 7)},
      {"desaturate -1", desaturate(-1, 7)},
      {"desaturate 8191", desaturate(8191, 7)},
      {"desaturate 9000", desaturate(9000, 7)},
      {"desaturate 9000000 (plain)", desaturate(9000000, 7)},
      {"desaturate 77 shift 0", desaturate(77, 0)},
      {"desaturate -300 shift 12", desaturate(-300, 12)},
      {"desaturate 5 shift 16", desaturate(5, 16)},
      {"desaturate 5 shift 20", desaturate(5, 20)},
      {"scale -128 64 128", scale(-128, 64, 128, 7)},
      {"scale 1 -1 0", scale(1, -1, 0, 7)},
      {"scale -37 99 -128 shift 0", scale(-37, 99, -128, 0)},
      {"scale 128 -128 3 shift 15", scale(128, -128, 3, 15)},
      {"scale 129 0 0 (plain)", scale(129, 0, 0, 7)},
      {"sigmoid -100", sigmoid(-100)},
      {"sigmoid -1", sigmoid(-1)},
      {"sigmoid 37", sigmoid(37)},
      {"sigmoid 100", sigmoid(100)},
      {"cmy 255 0 0", cmy(255, 0, 0)},
      {"cmy -255 40 -20", cmy(-255, 40, -20)},
      {"cmy 300 -300 7", cmy(300, -300, 7)},
      {"cmy 0 0 -1", cmy(0, 0, -1)},
      {"hsl 255 0 0", hsl(255, 0, 0)},
      {"hsl -77 -40 31", hsl(-77, -40, 31)},
      {"hsl 0 255 0", hsl(0, 255, 0)},
      {"hsl 0 -255 -255", hsl(0, -255, -255)},
      {"hsl 13 200 -100", hsl(13, 200, -100)},
      {"hsl 510 0 1", hsl(510, 0, 1)},
  };
  // Column 0 and the last columns stay outside the rectangle; 4096 x 4096 pixels hold every colour.
  constexpr uint32_t kWidth = 4096 + 4, kHeight = 4096;
  Picture original(kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      original.At(x, y) = ((y * 4096 + (x + 4095) % 4096) & 0xFFFFFFu) | ((x * 7 + y * 13) & 0xFF) << 24;
  const size_t bytes = size_t(kWidth) * kHeight * 4;
  const auto* before = reinterpret_cast<const uint32_t*>(original.buf.Pixels);
  Picture plain(kWidth, kHeight), vector(kWidth, kHeight);
  const PixelKernel saved = CurrentPixelKernel();
  const bool avx2 = Avx2Available(), avx512 = Avx512Available();
  for (const Case& c : cases) {
    SetPixelKernel(PixelKernel::Scalar);
    std::memcpy(plain.buf.Pixels, original.buf.Pixels, bytes);
    c.op(plain.buf, 4096 + 1, kHeight);
    const auto* want = reinterpret_cast<const uint32_t*>(plain.buf.Pixels);
    EXPECT_NE(std::memcmp(want, before, bytes), 0) << c.name;
    // The vector forms: SSE2, AVX2 and, where a kernel has one, AVX-512.
    for (int width : {0, 1, 2}) {
      if ((width == 1 && !ProcessorHasAvx2()) || (width == 2 && !ProcessorHasAvx512Bw())) continue;
      const bool wide = width > 0;
      SetAvx2Available(wide);
      SetAvx512Available(width == 2);
      SetPixelKernel(PixelKernel::Vector);
      std::memcpy(vector.buf.Pixels, original.buf.Pixels, bytes);
      c.op(vector.buf, 4096 + 1, kHeight);
      const auto* got = reinterpret_cast<const uint32_t*>(vector.buf.Pixels);
      size_t wrong = 0, first = 0;
      for (size_t i = 0; i < bytes / 4; ++i)
        if (want[i] != got[i] && wrong++ == 0) first = i;
      EXPECT_EQ(wrong, 0u) << c.name
                           << (width == 2 ? " AVX-512"
                               : wide     ? " AVX2"
                                          : "")
                           << ": first at pixel " << first << " input " << std::hex << before[first]
                           << " plain " << want[first] << " vector " << got[first];
    }
    SetAvx2Available(avx2);
    SetAvx512Available(avx512);
    SetPixelKernel(saved);
  }
}

}  // namespace
