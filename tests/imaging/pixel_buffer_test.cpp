/*
 * Tests the TPixelBuffer routines: allocation, sharing of pixel blocks, copying, filling,
 * blending, tiling, borders, edge extension, line drawing and line clipping. Make and Random build
 * buffers allocated with ten extra bytes, and each test frees what it allocates with
 * FreePixelBuffer. The BothPaths fixture runs the copy tests once with the fast path switched on
 * and once with it off, restoring the previous global setting afterwards. Line drawing is checked
 * against ReferenceLine, a step-by-step walk from both ends, and ClipLine is checked against the
 * pixels DrawLine actually sets.
 */
#include "imaging/pixel_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PixelBuffer, AllocationIsAlignedZeroedAndSized) {
  TPixelBuffer b;
  // The third argument adds bytes to DataSize: 3 * 2 * 4 + 8 = 32.
  ASSERT_TRUE(AllocPixelBuffer(b, 3, 2, 8));
  EXPECT_EQ(b.DataSize, 32);
  // The pixel storage must start on a 32-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Pixels) % 32, 0u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b.Pixels[i], 0) << i;
  FreePixelBuffer(b);
  // Freeing clears Block, which is what lets a second free do nothing.
  EXPECT_EQ(b.Block, nullptr);
  FreePixelBuffer(b);  // a second free releases nothing
}

TEST(PixelBuffer, OversizedAllocationIsRefusedAsEmpty) {
  TPixelBuffer b;
  // 65535 * 65535 pixels is refused, and so is a width of 70000 even with a single row, so width
  // is limited on its own.
  EXPECT_FALSE(AllocPixelBuffer(b, 65535, 65535, 0));
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(AllocPixelBuffer(b, 70000, 1, 0));
  EXPECT_TRUE(b.Empty());
}

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A buffer of the given size with every pixel set by fn(x, y).
template <typename Fn>
TPixelBuffer Make(uint32_t w, uint32_t h, Fn fn) {
  TPixelBuffer b;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 10));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) PixelRow(b, y)[x] = fn(x, y);
  return b;
}

TPixelBuffer Random(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  // rng is captured by reference and advanced once per pixel in row order, so the seed fixes the
  // whole picture.
  return Make(w, h, [&](uint32_t, uint32_t) { return static_cast<uint32_t>(rng()); });
}

uint32_t At(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x]; }

// Runs the body once on each path.
class BothPaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The fast-path flag is global, so the setting is saved here and restored in TearDown to keep
    // other tests unaffected.
    saved_ = FastPathAvailable();
    SetFastPathAvailable(GetParam());
  }
  void TearDown() override { SetFastPathAvailable(saved_); }
  bool saved_ = false;
};

}  // namespace

TEST(PixelBuffer, CopiesOfTheRecordShareOnePixelBlock) {
  TPixelBuffer a;
  ASSERT_TRUE(AllocPixelBuffer(a, 2, 2, 0));
  // Copying the record copies only the reference to the pixel block, so a write through copy is
  // visible through a.
  TPixelBuffer copy = a;
  // SetPixel writes and GetPixel reads the global CurrentPixel rather than taking the colour as an
  // argument.
  CurrentPixel = 0x123456;
  SetPixel(copy, 1, 1);
  CurrentPixel = 0;
  GetPixel(a, 1, 1);
  EXPECT_EQ(CurrentPixel, 0x123456u);
  TPixelBuffer dup;
  ASSERT_TRUE(DuplicateBuffer(a, dup));
  EXPECT_NE(dup.Pixels, a.Pixels);
  // The duplicate has its own block and ten extra bytes, 2 * 2 * 4 + 10 = 26, although a was
  // allocated with none.
  EXPECT_EQ(dup.DataSize, 2 * 2 * 4 + 10);
  EXPECT_EQ(At(dup, 1, 1), 0x123456u);
  FreePixelBuffer(a);
  FreePixelBuffer(dup);
  // A freed record keeps its old Pixels address; duplicating it must not read through it.
  TPixelBuffer again;
  // Duplicating a freed record fails and leaves the target empty with width 0.
  EXPECT_FALSE(DuplicateBuffer(a, again));
  EXPECT_TRUE(again.Empty());
  EXPECT_EQ(again.Width, 0u);
}

TEST_P(BothPaths, CopyRectClipsANegativeTargetOrigin) {
  TPixelBuffer src = Make(10, 10, [](uint32_t x, uint32_t y) { return y * 100 + x; });
  TPixelBuffer dst;
  ASSERT_TRUE(AllocPixelBuffer(dst, 5, 5, 0));
  // Target pixel (x, y) receives source (x + 3, y + 2), so target (0, 0) gets 203.
  CopyRect(src, -3, -2, dst, 10, 10, 0, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(dst, x, y), uint32_t((y + 2) * 100 + x + 3)) << x << "," << y;
  FreePixelBuffer(src);
  FreePixelBuffer(dst);
}

TEST_P(BothPaths, CopyRectMovesExactlyTheClippedRectangle) {
  // Widths around the 16-pixel block size, unaligned rows, clipping on every side.
  TPixelBuffer src = Random(70, 40, 1);
  struct Case {
    // Field order matches the CopyRect arguments after dst: target origin, height, width, then
    // source row and column.
    int tx, ty, h, w, sy, sx;
  } cases[] = {{0, 0, 40, 70, 0, 0},   {3, 1, 7, 17, 2, 5},     {1, 2, 5, 33, 0, 1},  {60, 30, 40, 70, 0, 0},
               {-5, -7, 20, 20, 3, 4}, {2, 2, 10, 50, 35, 40},  {0, 0, 5, 5, -2, -3}, {4, 4, 0, 10, 0, 0},
               {0, 0, 5, 15, 1, 69},   {10, 10, 3, 100, 0, -90}};
  for (const Case& c : cases) {
    // Every target pixel starts at a marker value, so any pixel written outside the clipped
    // rectangle shows up.
    TPixelBuffer dst = Make(64, 32, [](uint32_t, uint32_t) { return 0xDEADBEEFu; });
    CopyRect(src, c.tx, c.ty, dst, c.h, c.w, c.sy, c.sx);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        // The target pixel (x, y) receives source (x - tx + sx, y - ty + sy) when that lies in
        // both the rectangle and the source.
        const int rx = x - c.tx, ry = y - c.ty, sx = rx + c.sx, sy = ry + c.sy;
        // For case {3, 1, 7, 17, 2, 5}, target (3, 1) gets source (5, 2) and target (20, 7) is
        // outside the 17-wide, 7-high rectangle.
        const bool copied =
            rx >= 0 && ry >= 0 && rx < c.w && ry < c.h && sx >= 0 && sy >= 0 && sx < 70 && sy < 40;
        ASSERT_EQ(At(dst, x, y), copied ? At(src, sx, sy) : 0xDEADBEEFu)
            << "case " << c.tx << "," << c.ty << " at " << x << "," << y;
      }
    FreePixelBuffer(dst);
  }
  FreePixelBuffer(src);
}

TEST_P(BothPaths, CopyRectWithinOneBufferActsAsIfThroughACopy) {
  TPixelBuffer b = Make(40, 6, [](uint32_t x, uint32_t y) { return y * 1000 + x; });
  // Target (1, 1) must get the old (0, 0); copying row by row from the top would overwrite source
  // rows before they are read.
  CopyRect(b, 1, 1, b, 5, 39, 0, 0);  // overlapping, shifted right and down
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 40; ++x) ASSERT_EQ(At(b, x, y), uint32_t((y - 1) * 1000 + x - 1));
  // Copying from (1, 1) back to (0, 0) restores rows 0 to 4 and columns 0 to 38; row 5 and column
  // 39 keep the shifted values and are not checked.
  CopyRect(b, 0, 0, b, 5, 39, 1, 1);  // and back
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 39; ++x) ASSERT_EQ(At(b, x, y), uint32_t(y * 1000 + x));
  FreePixelBuffer(b);
}

INSTANTIATE_TEST_SUITE_P(Paths, BothPaths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Fast" : "Plain"; });

TEST(PixelBuffer, CopyRectToMemoryPacksRowsAndRefusesRectanglesOutside) {
  TPixelBuffer b = Make(5, 4, [](uint32_t x, uint32_t y) { return y * 10 + x; });
  std::vector<uint32_t> mem(6, 0xFFFFFFFFu);
  // Two rows of three pixels from column 1, row 2 are packed with no gap: rows 2 and 3 give 21 to
  // 23 and 31 to 33.
  CopyRectToMemory(b, 1, 2, mem.data(), 2, 3);
  EXPECT_EQ(mem, (std::vector<uint32_t>{21, 22, 23, 31, 32, 33}));
  std::vector<uint32_t> untouched(6, 7);
  // Three columns from column 3 and two rows from row 3 need column 5 and row 4 of a 5 x 4 buffer,
  // so nothing is written at all.
  CopyRectToMemory(b, 3, 3, untouched.data(), 2, 3);
  EXPECT_EQ(untouched, std::vector<uint32_t>(6, 7));
  FreePixelBuffer(b);
}

TEST(PixelBuffer, FillRectSetsColourInBothFormsAndStaysInside) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 6, 5, 0));
  // The separate colour bytes 0x10, 0x20, 0x30 are packed with the first in the low byte, giving
  // 0x00302010, over columns 1 to 3 and rows 1 to 2.
  FillRect(1, 1, 3, b, 0x10, 0x20, 0x30, 2);
  // The 10 x 10 rectangle from (4, 3) is cut to the 2 x 2 corner that exists.
  FillRect(4, 3, 10, b, 0x00ABCDEFu, 10);  // reaches past the right and bottom edges
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t want = 0;
      if (x >= 1 && x < 4 && y >= 1 && y < 3) want = 0x00302010;
      if (x >= 4 && y >= 3) want = 0x00ABCDEF;
      EXPECT_EQ(At(b, x, y), want) << x << "," << y;
    }
  FreePixelBuffer(b);
}

TEST(PixelBuffer, BlendRectMixesTruncatingAndClearsTheFourthByte) {
  TPixelBuffer white = Make(9, 3, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
  TPixelBuffer black = Make(9, 3, [](uint32_t, uint32_t) { return 0xFF000000u; });
  // Each channel becomes (0 * 128 + 255 * 128) >> 8 = 127, and the fourth byte comes out zero even
  // though both inputs have 0xFF there.
  BlendRect(0, 0, 0, black, white, 128, 3, 9, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(black, x, y), 0x007F7F7Fu);
  // Weight 0 leaves the target alone, weight 256 is a plain copy (fourth byte included).
  BlendRect(0, 0, 0, black, white, 0, 3, 9, 0);
  EXPECT_EQ(At(black, 4, 1), 0x007F7F7Fu);
  // Weight 256 copies the two pixels (2, 1) and (3, 1) exactly; (4, 1) is outside the one-row,
  // two-wide rectangle.
  BlendRect(2, 1, 0, black, white, 256, 1, 2, 0);
  EXPECT_EQ(At(black, 2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(At(black, 4, 1), 0x007F7F7Fu);
  FreePixelBuffer(white);
  FreePixelBuffer(black);

  // Random pixels and weights against the formula, clipped at the target's top-left.
  TPixelBuffer s = Random(23, 7, 5), t0 = Random(20, 9, 6);
  for (int weight : {1, 77, 128, 255}) {
    TPixelBuffer t;
    ASSERT_TRUE(DuplicateBuffer(t0, t));
    // Target (x, y) is mixed with source (x + 3, y + 1); the rectangle is seven rows from row -1,
    // so only target rows 0 to 5 change.
    BlendRect(-2, -1, 1, t, s, weight, 7, 22, 0);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 20; ++x) {
        uint32_t want = At(t0, x, y);
        if (y < 6) {
          const uint32_t a = At(t0, x, y), b = At(s, x + 3, y + 1);
          want = 0;
          for (int sh = 0; sh < 24; sh += 8)
            want |= ((((a >> sh) & 255) * (256 - weight) + ((b >> sh) & 255) * weight) >> 8) << sh;
        }
        ASSERT_EQ(At(t, x, y), want) << weight << " at " << x << "," << y;
      }
    FreePixelBuffer(t);
  }
  FreePixelBuffer(s);
  FreePixelBuffer(t0);
}

TEST(PixelBuffer, TileBufferRepeatsTheSourceCutAtTheEdges) {
  TPixelBuffer src = Make(3, 3, [](uint32_t x, uint32_t y) { return 1 + y * 3 + x; });
  TPixelBuffer dst;
  ASSERT_TRUE(AllocPixelBuffer(dst, 7, 4, 0));
  // The 3 x 3 source repeats across 7 x 4, cut at the right and bottom; pixel (6, 3) repeats
  // source (0, 0), value 1.
  TileBuffer(src, dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(dst, x, y), uint32_t(1 + (y % 3) * 3 + x % 3));
  FreePixelBuffer(src);
  FreePixelBuffer(dst);
}

TEST(PixelBuffer, AddBorderSurroundsTheSourceWithTheColour) {
  TPixelBuffer src = Make(3, 2, [](uint32_t x, uint32_t y) { return 100 + y * 3 + x; });
  TPixelBuffer dst;
  // A margin of 2 columns on each side and 1 row above and below turns 3 x 2 into 7 x 4.
  ASSERT_TRUE(AddBorder(2, 1, 0x00FF0000u, dst, src));
  ASSERT_EQ(dst.Width, 7u);
  ASSERT_EQ(dst.Height, 4u);
  EXPECT_EQ(dst.DataSize, 7 * 4 * 4 + 10);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inner = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(At(dst, x, y), inner ? uint32_t(100 + (y - 1) * 3 + x - 2) : 0x00FF0000u);
    }
  FreePixelBuffer(dst);
  // 40000 columns on each side give width 80003, above the width limit, so it fails and dst stays
  // empty.
  EXPECT_FALSE(AddBorder(40000, 0, 0, dst, src));  // wider than a buffer may be
  EXPECT_TRUE(dst.Empty());
  FreePixelBuffer(src);
}

TEST(PixelBuffer, ExtendEdgesRepeatsTheNearestEdgePixel) {
  TPixelBuffer src = Make(5, 4, [](uint32_t x, uint32_t y) { return y * 10 + x; });
  struct Case {
    int x, y, cols, rows, margin;
  } cases[] = {{0, 0, 5, 4, 2}, {1, 1, 3, 2, 1}, {3, 2, 2, 2, 3}, {2, 0, 1, 4, 1}, {0, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    TPixelBuffer dst;
    // The result is the rectangle plus margin on every side, each pixel taken from the nearest
    // source pixel; for case {3, 2, 2, 2, 3}, pixel (0, 0) maps to source (clamp(0), clamp(-1)) =
    // (0, 0).
    ASSERT_TRUE(ExtendEdges(c.x, c.y, c.cols, dst, src, c.margin, c.rows));
    ASSERT_EQ(dst.Width, uint32_t(c.cols + 2 * c.margin));
    ASSERT_EQ(dst.Height, uint32_t(c.rows + 2 * c.margin));
    for (int y = 0; y < int(dst.Height); ++y)
      for (int x = 0; x < int(dst.Width); ++x) {
        const int sx = std::clamp(c.x - c.margin + x, 0, 4), sy = std::clamp(c.y - c.margin + y, 0, 3);
        EXPECT_EQ(At(dst, x, y), uint32_t(sy * 10 + sx)) << c.x << "," << c.y << " at " << x << "," << y;
      }
    FreePixelBuffer(dst);
  }
  TPixelBuffer dst;
  // The rectangle from (9, 9) lies wholly outside the 5 x 4 source, so extension is refused.
  EXPECT_FALSE(ExtendEdges(9, 9, 2, dst, src, 1, 2));  // nothing of the rectangle exists
  EXPECT_TRUE(dst.Empty());
  FreePixelBuffer(src);
}

TEST(PixelBuffer, DrawLineSetsTheWalkedPixels) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 8, 8, 0));
  // The second y coordinate is the last argument; the line from (0, 0) to (4, 0) includes both
  // ends.
  DrawLine(0, 0, 4, b, 0x00112233u, 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(b, x, 0), x <= 4 ? 0x00112233u : 0u) << x;
  for (int y = 1; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(b, x, y), 0u);
  // Steep and diagonal lines: exactly one pixel per row, ends included, in either direction.
  for (auto [x1, y1, x2, y2] : {std::array{1, 7, 3, 0}, std::array{7, 0, 0, 7}, std::array{5, 5, 5, 5}}) {
    TPixelBuffer c;
    ASSERT_TRUE(AllocPixelBuffer(c, 8, 8, 0));
    DrawLine(x1, y1, x2, c, 1, y2);
    EXPECT_EQ(At(c, x1, y1), 1u);
    EXPECT_EQ(At(c, x2, y2), 1u);
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
      int n = 0;
      for (int x = 0; x < 8; ++x) n += At(c, x, y) == 1;
      EXPECT_EQ(n, 1) << "row " << y;
    }
    FreePixelBuffer(c);
  }
  // Points off the buffer are skipped, not written.
  DrawLine(-20, 3, 30, b, 5, 3);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(b, x, 3), 5u);
  FreePixelBuffer(b);
}

TEST(PixelBuffer, MarqueeLineAlternatesTwoTonesFromBothEnds) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 32, 2, 0));
  DrawLine(4, 0, 24, b, MarqueeColour, 0);  // length 20: phase starts at (32 * 0 + 4) & 7 = 4
  // (4 OR 0) has bit 2 set, so the first tone is the dark one.
  EXPECT_EQ(At(b, 4, 0), 0x00373737u);
  EXPECT_EQ(At(b, 24, 0), 0x00373737u);
  // The phase becomes 5, 6, 7, 8 after steps 0..3, so the tone turns after the fourth pixel.
  for (int i = 0; i < 10; ++i) {
    // The light tone is the bitwise complement of the dark one, so its fourth byte is 0xFF.
    const uint32_t want = (i / 4) % 2 ? 0xFFC8C8C8u : 0x00373737u;
    EXPECT_EQ(At(b, 4 + i, 0), want) << i;
    EXPECT_EQ(At(b, 24 - i, 0), want) << i;
  }
  // Bit 2 of (x1 OR y1) clear: the first tone is the light one.
  DrawLine(0, 1, 3, b, MarqueeColour, 1);
  EXPECT_EQ(At(b, 0, 1), 0x00C8C8C8u);
  FreePixelBuffer(b);
}

namespace {

// The walk exactly as the rule states it, step by step from both ends, setting only points inside
// the buffer: what DrawLine must give however far its ends lie.
void ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, TPixelBuffer& b, uint32_t colour) {
  // Coordinates are 64-bit so ends near the 32-bit limits do not overflow, and points outside the
  // buffer are skipped.
  auto set = [&](int64_t x, int64_t y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < b.Width && y < b.Height) PixelRow(b, static_cast<int32_t>(y))[x] = c;
  };
  const int64_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int64_t sx = (x2 > x1) - (x2 < x1), sy = (y2 > y1) - (y2 < y1);
  // Any colour above 24 bits selects the two-tone marquee.
  const bool marquee = colour > 0xFFFFFF;
  uint32_t phase = 0;
  if (marquee) {
    colour = ((x1 | y1) & 4) ? 0x373737u : 0xC8C8C8u;
    // Lines spanning 16 or more in either axis take the phase from the start position; shorter
    // ones use 8 - max(dx, dy) / 3, so dx = 3 gives 7 and the tone turns after the first pixel.
    phase = dx >= 16 || dy >= 16 ? static_cast<uint32_t>((int64_t{b.Width} * y1 + x1) & 7)
                                 : static_cast<uint32_t>(8 - std::max(dx, dy) / 3);
  }
  int64_t x = x1, y = y1;
  auto step = [&] {
    // The tone flips on every fourth step; the complement inverts all 32 bits.
    if (marquee && ++phase % 4 == 0) colour = ~colour;
  };
  // Each pass paints one point from the start and its mirror from the end; for dy = 6, three
  // passes paint y1 to y1 + 2 and y1 + 4 to y1 + 6, and the final set paints the middle row y1 +
  // 3.
  if (dy > dx) {
    int64_t error = 2 * dx - dy;
    for (int64_t i = 0; i < (dy + 1) / 2; ++i) {
      set(x, y, colour);
      set(x1 + x2 - x, y1 + y2 - y, colour);
      step();
      while (error >= 0) x += sx, error -= 2 * dy;
      y += sy;
      error += 2 * dx;
    }
  } else {
    int64_t error = 2 * dy - dx;
    for (int64_t i = 0; i < (dx + 1) / 2; ++i) {
      set(x, y, colour);
      set(x1 + x2 - x, y1 + y2 - y, colour);
      step();
      while (error >= 0 && dx > 0) y += sy, error -= 2 * dx;
      x += sx;
      error += 2 * dy;
    }
  }
  set(x, y, colour);
}

}  // namespace

TEST(PixelBuffer, DrawLineWalksOnlyWhatLiesInsideAndGivesTheWholeWalksPixels) {
  // Lines with ends far outside a small buffer, plain and marquee, against the step-by-step walk.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-700, 740);
  // Every third trial is a marquee line; y ranges are halved so more lines pass through the 41 x
  // 29 buffer.
  for (int trial = 0; trial < 3000; ++trial) {
    const int32_t x1 = coord(rng), y1 = coord(rng) / 2, x2 = coord(rng), y2 = coord(rng) / 2;
    const uint32_t colour = trial % 3 == 0 ? MarqueeColour : 0x00102030u;
    TPixelBuffer got, want;
    ASSERT_TRUE(AllocPixelBuffer(got, 41, 29, 0));
    ASSERT_TRUE(AllocPixelBuffer(want, 41, 29, 0));
    DrawLine(x1, y1, x2, got, colour, y2);
    ReferenceLine(x1, y1, x2, y2, want, colour);
    // The whole pixel area is compared byte for byte: 41 * 29 * 4.
    ASSERT_EQ(std::memcmp(got.Pixels, want.Pixels, 41 * 29 * 4), 0)
        << x1 << "," << y1 << " to " << x2 << "," << y2 << (colour == MarqueeColour ? " marquee" : "");
    FreePixelBuffer(got);
    FreePixelBuffer(want);
  }
  // Ends at the extremes of 32 bits (a whole walk would be 2^32 steps): the pixels are still the
  // line's own.
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 16, 16, 0));
  // A row at y = 3, a column at x = 5 and a diagonal through (x, x), drawn in that order.
  DrawLine(INT32_MIN, 3, INT32_MAX, b, 7, 3);
  DrawLine(5, INT32_MAX, 5, b, 8, INT32_MIN);
  DrawLine(-1000000000, -1000000000, 1000000000, b, 9, 1000000000);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Later lines overwrite earlier ones: (5, 3) holds 8 from the column, and (3, 3) and (5, 5)
      // hold 9 from the diagonal.
      const uint32_t expected = x == y ? 9u : x == 5 ? 8u : y == 3 ? 7u : 0u;
      EXPECT_EQ(At(b, x, y), expected) << x << "," << y;
    }
  FreePixelBuffer(b);
}

TEST(PixelBuffer, ClipLineKeepsTheDrawnPointsInsideTheBounds) {
  // As the cases use them: left 10, right 50, top 5, bottom 40, all inclusive.
  const TClipBounds bounds{10, 50, 5, 40};
  int32_t a = 20, b = 10, c = 30, d = 20;
  EXPECT_TRUE(ClipLine(a, b, c, d, bounds));  // wholly inside: unchanged
  EXPECT_EQ((std::array<int32_t, 4>{a, b, c, d}), (std::array<int32_t, 4>{20, 10, 30, 20}));
  a = 0, b = 0, c = 5, d = 100;
  EXPECT_FALSE(ClipLine(a, b, c, d, bounds));  // both left of the left bound
  a = 0, b = 45, c = 100, d = 45;
  EXPECT_FALSE(ClipLine(a, b, c, d, bounds));  // both below the bottom bound

  // Random segments: the clipped ends are the first and last drawn points inside the bounds.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-30, 90);
  for (int trial = 0; trial < 400; ++trial) {
    int32_t x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    TPixelBuffer canvas;
    ASSERT_TRUE(AllocPixelBuffer(canvas, 200, 200, 0));
    // Shifting by 50 puts coordinates from -30 to 90 inside the 200 x 200 canvas.
    DrawLine(x1 + 50, y1 + 50, x2 + 50, canvas, 1, y2 + 50);
    bool anyInside = false;
    for (int y = bounds.Top; y <= bounds.Bottom; ++y)
      for (int x = bounds.Left; x <= bounds.Right; ++x) anyInside |= At(canvas, x + 50, y + 50) == 1;
    int32_t cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    const bool kept = ClipLine(cx1, cy1, cx2, cy2, bounds);
    // A segment must be kept exactly when some pixel the walk draws lies inside the bounds.
    ASSERT_EQ(kept, anyInside) << x1 << "," << y1 << " " << x2 << "," << y2;
    if (!kept) {
      FreePixelBuffer(canvas);
      continue;
    }
    for (auto [x, y] : {std::pair{cx1, cy1}, std::pair{cx2, cy2}}) {
      EXPECT_TRUE(x >= bounds.Left && x <= bounds.Right && y >= bounds.Top && y <= bounds.Bottom);
      EXPECT_EQ(At(canvas, x + 50, y + 50), 1u) << "clipped end not on the line";
    }
    // Ordered along the segment: the first clipped end is nearer the original start.
    const auto dist = [](int px, int py, int qx, int qy) {
      // Chebyshev distance, the larger of the two axis differences.
      return std::max(std::abs(px - qx), std::abs(py - qy));
    };
    EXPECT_LE(dist(cx1, cy1, x1, y1), dist(cx2, cy2, x1, y1));
    FreePixelBuffer(canvas);
  }
}
