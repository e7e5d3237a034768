#include "browser/display_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "imaging/resample.h"
#include "tests/common/test_pictures.h"

namespace {

TPixelBuffer MakePicture(int w, int h) { return orvtest::MakePatternPicture(w, h); }

TDisplayLayout Layout(int w, int h, int cw, int ch, int fit, int zoom) {
  return ComputeDisplayLayout({.PictureWidth = w,
                               .PictureHeight = h,
                               .ClientWidth = cw,
                               .ClientHeight = ch,
                               .BarExtent = 5,
                               .FitMode = fit,
                               .Zoom = zoom});
}

struct Display {
  TPixelBuffer buffer;
  explicit Display(const TDisplayLayout& l) { AllocPixelBuffer(buffer, l.ClientWidth, l.ClientHeight, 0); }
  ~Display() { FreePixelBuffer(buffer); }
};

// Counts pixels of the display that differ from reference(display x, y) inside the picture's
// visible part or from the background outside it.
int Mismatches(const TPixelBuffer& d, const TDisplayLayout& l, int sx, int sy, uint32_t background,
               const std::function<uint32_t(int, int)>& reference) {
  int bad = 0;
  for (int y = 0; y < int(d.Height); ++y)
    for (int x = 0; x < int(d.Width); ++x) {
      const int dx = x - l.OffsetX + sx, dy = y - l.OffsetY + sy;
      const bool inside = dx >= 0 && dy >= 0 && dx < l.DisplayWidth && dy < l.DisplayHeight;
      bad += PixelRow(d, y)[x] != (inside ? reference(dx, dy) : background);
    }
  return bad;
}

TEST(DisplayRender, MagnificationAtEveryScrollPhase) {
  TPixelBuffer picture = MakePicture(23, 17);
  for (int f = 2; f <= 5; ++f) {
    const TDisplayLayout l = Layout(23, 17, 31, 29, 0, f - 1);
    ASSERT_TRUE(l.HBar && l.VBar);
    Display d(l);
    TDisplayRenderer renderer;
    for (bool smooth : {false, true}) {
      // Every phase of the block grid, and the far edges of the scroll ranges.
      for (int sx : {0, 1, f - 1, f + 1, l.HRange - 1, l.HRange}) {
        const int sy = std::min(sx * 2 / 3, l.VRange);
        ASSERT_TRUE(renderer.Render(picture, l, sx, sy, smooth, 0x0A0B0C, d.buffer, true));
        std::function<uint32_t(int, int)> ref;
        TPixelBuffer enlarged;
        if (smooth) {
          ASSERT_TRUE(EnlargeTo(0, 0, 23, 17, picture, 23 * f, 17 * f, enlarged));
          ref = [&](int x, int y) { return PixelRow(enlarged, y)[x]; };
        } else {
          ref = [&](int x, int y) { return PixelRow(picture, y / f)[x / f]; };
        }
        EXPECT_EQ(Mismatches(d.buffer, l, sx, sy, 0x0A0B0C, ref), 0)
            << "f " << f << " smooth " << smooth << " scroll " << sx << "," << sy;
        FreePixelBuffer(enlarged);
      }
    }
  }
  FreePixelBuffer(picture);
}

// Scrolling moves the last frame and draws only the strips that came into view; every frame
// must equal a whole rendering at that position, in every mode, for steps in all directions,
// steps as large as the client, and after the display was drawn over.
TEST(DisplayRender, ScrollingFramesEqualWholeRenderings) {
  TPixelBuffer picture = MakePicture(97, 61);
  struct Mode {
    int fit, zoom;
    bool smooth;
  } modes[] = {{0, 0, false}, {0, 2, false},  {0, 2, true}, {0, 1, true},
               {0, 4, true},  {0, -1, false}, {1, 0, false}};
  const int steps[][2] = {{3, 0},  {0, 5},  {7, 4},  {-2, 0},  {0, -3},  {-6, -7},   {13, -1},
                          {-9, 8}, {40, 0}, {0, 39}, {41, 40}, {-5, -5}, {200, 200}, {-400, -400}};
  for (const Mode& m : modes) {
    const TDisplayLayout l = Layout(97, 61, 41, 39, m.fit, m.zoom);
    ASSERT_TRUE(l.HBar || l.VBar) << m.fit << " " << m.zoom;
    Display d(l), fresh(l);
    TDisplayRenderer renderer, reference;
    int sx = 1, sy = 2;
    ASSERT_TRUE(renderer.Render(picture, l, sx, sy, m.smooth, 0x0A0B0C, d.buffer, false));
    for (size_t i = 0; i < std::size(steps); ++i) {
      sx = std::clamp(sx + steps[i][0], 0, l.HRange);
      sy = std::clamp(sy + steps[i][1], 0, l.VRange);
      if (i == 5) {
        FillRect(0, 0, 41, d.buffer, 0xFFFFFFu, 39);  // marks drawn over the frame
        renderer.DisplayDrawnOver();
      }
      renderer.Render(picture, l, sx, sy, m.smooth, 0x0A0B0C, d.buffer, false);
      ASSERT_TRUE(reference.Render(picture, l, sx, sy, m.smooth, 0x0A0B0C, fresh.buffer, true));
      int bad = 0;
      for (int y = 0; y < l.ClientHeight; ++y)
        bad += std::memcmp(PixelRow(d.buffer, y), PixelRow(fresh.buffer, y), size_t(l.ClientWidth) * 4) != 0;
      EXPECT_EQ(bad, 0) << "fit " << m.fit << " zoom " << m.zoom << " smooth " << m.smooth << " step " << i
                        << " to " << sx << "," << sy;
    }
  }
  FreePixelBuffer(picture);
}

TEST(DisplayRender, SkipsUnchangedFramesAndKeepsTheScaledCopyWhileScrolling) {
  TPixelBuffer picture = MakePicture(300, 200);
  const TDisplayLayout l = Layout(300, 200, 100, 100, 1, 0);
  ASSERT_TRUE(l.HBar);
  Display d(l);
  TDisplayRenderer renderer;
  EXPECT_TRUE(renderer.Render(picture, l, 0, 0, false, 0, d.buffer, false));
  const uint8_t* scaled = renderer.ScaledCopy().Pixels;
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(int(renderer.ScaledCopy().Width), l.DisplayWidth);
  EXPECT_FALSE(renderer.Render(picture, l, 0, 0, false, 0, d.buffer, false));
  EXPECT_FALSE(renderer.Render(picture, l, 0, 1000, false, 0, d.buffer, false));  // hidden bar: no change
  EXPECT_TRUE(renderer.Render(picture, l, 0, 0, false, 0, d.buffer, true));
  EXPECT_TRUE(renderer.Render(picture, l, 7, 0, false, 0, d.buffer, false));
  EXPECT_TRUE(renderer.Render(picture, l, 7, 0, false, 0x123456, d.buffer, false));
  EXPECT_EQ(renderer.ScaledCopy().Pixels, scaled);  // made once, reused
  TPixelBuffer ref;
  ASSERT_TRUE(ResizeTo(l.DisplayWidth, l.DisplayHeight, picture, ref));
  EXPECT_EQ(Mismatches(d.buffer, l, 7, 0, 0x123456, [&](int x, int y) { return PixelRow(ref, y)[x]; }), 0);
  renderer.DiscardScaledCopy();
  EXPECT_TRUE(renderer.ScaledCopy().Empty());
  EXPECT_TRUE(renderer.Render(picture, l, 7, 0, false, 0x123456, d.buffer, false));
  FreePixelBuffer(ref);
  FreePixelBuffer(picture);
}

// Where the whole of a shrunk picture is in view, it is shrunk straight into the display (no
// scaled copy); later frames of the same picture show the same pixels whether the display still
// holds them, they were kept before being drawn over, or the display was drawn over unkept.
TEST(DisplayRender, AWholeShrunkPictureGoesStraightIntoTheDisplay) {
  TPixelBuffer a = MakePicture(300, 200), b = MakePicture(300, 200);
  FillRect(0, 0, 300, b, 0x00FF00u, 100);  // the same size, other pixels
  struct Mode {
    const char* name;
    int w, h, fit, zoom;
  } modes[] = {{"fit 2", 300, 200, 2, 0}, {"fit 1", 300, 200, 1, 0}, {"zoom -2", 150, 100, 0, -2},
               {"zoom -1", 150, 100, 0, -1}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    TPixelBuffer picture = MakePicture(m.w, m.h);
    const TDisplayLayout l = Layout(m.w, m.h, 130, 90, m.fit, m.zoom);
    ASSERT_FALSE(l.HBar || l.VBar);
    ASSERT_LT(l.DisplayWidth, m.w);
    TPixelBuffer ref;
    if (m.fit == 0)
      ASSERT_TRUE(ShrinkByFactors(0, 0, m.w, m.h, picture, 1 - m.zoom, 1 - m.zoom, ref));
    else
      ASSERT_TRUE(ShrinkTo(0, 0, m.w, m.h, picture, l.DisplayWidth, l.DisplayHeight, ref));
    const auto fromRef = [&](int x, int y) { return PixelRow(ref, y)[x]; };
    Display d(l);
    TDisplayRenderer renderer;
    ASSERT_TRUE(renderer.Render(picture, l, 0, 0, false, 0x0A0B0C, d.buffer, false));
    EXPECT_TRUE(renderer.ScaledCopy().Empty());
    EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x0A0B0C, fromRef), 0);
    // Forced, with another background: the picture stays, the rest follows.
    ASSERT_TRUE(renderer.Render(picture, l, 0, 0, false, 0x010203, d.buffer, true));
    EXPECT_TRUE(renderer.ScaledCopy().Empty());
    EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x010203, fromRef), 0);
    // Kept, then drawn over: the next frame comes from the copy.
    renderer.KeepScaledCopy(d.buffer);
    ASSERT_FALSE(renderer.ScaledCopy().Empty());
    EXPECT_EQ(std::memcmp(renderer.ScaledCopy().Pixels, ref.Pixels, size_t(ref.Width) * ref.Height * 4), 0);
    FillRect(0, 0, 130, d.buffer, 0xFFFFFFu, 90);
    renderer.DisplayDrawnOver();
    ASSERT_TRUE(renderer.Render(picture, l, 0, 0, false, 0x010203, d.buffer, true));
    EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x010203, fromRef), 0);
    // Drawn over without keeping a copy: shrunk again.
    renderer.DiscardScaledCopy();
    ASSERT_TRUE(renderer.Render(picture, l, 0, 0, false, 0x010203, d.buffer, true));
    FillRect(0, 0, 130, d.buffer, 0xFFFFFFu, 90);
    renderer.DisplayDrawnOver();
    renderer.KeepScaledCopy(d.buffer);
    EXPECT_TRUE(renderer.ScaledCopy().Empty());
    ASSERT_TRUE(renderer.Render(picture, l, 0, 0, false, 0x010203, d.buffer, true));
    EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x010203, fromRef), 0);
    FreePixelBuffer(ref);
    FreePixelBuffer(picture);
  }
  // Another picture of the same size in the same layout is shown, not the one the display holds.
  const TDisplayLayout l = Layout(300, 200, 130, 90, 2, 0);
  Display d(l);
  TDisplayRenderer renderer;
  ASSERT_TRUE(renderer.Render(a, l, 0, 0, false, 0, d.buffer, false));
  ASSERT_TRUE(renderer.Render(b, l, 0, 0, false, 0, d.buffer, true));
  TPixelBuffer ref;
  ASSERT_TRUE(ShrinkTo(0, 0, 300, 200, b, l.DisplayWidth, l.DisplayHeight, ref));
  EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0, [&](int x, int y) { return PixelRow(ref, y)[x]; }), 0);
  FreePixelBuffer(ref);
  FreePixelBuffer(a);
  FreePixelBuffer(b);
}

TEST(DisplayRender, BackgroundOnlyWithoutAPicture) {
  const TDisplayLayout l = Layout(0, 0, 20, 10, 2, 0);
  Display d(l);
  TDisplayRenderer renderer;
  EXPECT_TRUE(renderer.Render(TPixelBuffer{}, l, 0, 0, false, 0xFF112233, d.buffer, false));
  EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x112233, nullptr), 0);
  // A picture that does not match the layout is not read.
  TPixelBuffer tiny = MakePicture(2, 2);
  const TDisplayLayout big = Layout(50, 50, 20, 10, 0, 0);
  EXPECT_TRUE(renderer.Render(tiny, big, 0, 0, false, 0x010203, d.buffer, true));
  EXPECT_EQ(Mismatches(d.buffer, l, 0, 0, 0x010203, nullptr), 0);
  FreePixelBuffer(tiny);
}

TEST(DisplayRender, SelectionFrameIsClippedToTheDisplay) {
  TPixelBuffer picture = MakePicture(100, 100);
  const TDisplayLayout l = Layout(100, 100, 40, 40, 0, 1);  // 200 x 200 shown, scrolled
  Display d(l);
  TDisplayRenderer renderer;
  renderer.Render(picture, l, 30, 30, false, 0, d.buffer, true);
  TPixelBuffer before;
  ASSERT_TRUE(DuplicateBuffer(d.buffer, before));
  // Left and top edges visible at client 10, right and bottom far outside.
  DrawSelectionFrame(d.buffer, l, 30, 30, TSelCorners{99, 99, 20, 20});
  int changed = 0;
  for (int y = 0; y < int(d.buffer.Height); ++y)
    for (int x = 0; x < int(d.buffer.Width); ++x) {
      const uint32_t now = PixelRow(d.buffer, y)[x];
      if (now == PixelRow(before, y)[x]) continue;
      ++changed;
      EXPECT_TRUE((x == 10 && y >= 10) || (y == 10 && x >= 10)) << x << "," << y;
      EXPECT_TRUE((now & 0xFFFFFF) == 0x373737 || (now & 0xFFFFFF) == 0xC8C8C8);
    }
  EXPECT_GT(changed, 40);
  // Wholly outside: nothing drawn.
  std::memcpy(d.buffer.Pixels, before.Pixels, size_t(before.Width) * before.Height * 4);
  DrawSelectionFrame(d.buffer, l, 30, 30, TSelCorners{0, 0, 5, 5});
  EXPECT_EQ(std::memcmp(d.buffer.Pixels, before.Pixels, size_t(before.Width) * before.Height * 4), 0);
  FreePixelBuffer(before);
  FreePixelBuffer(picture);
}

}  // namespace
