/*
 * Tests the layout arithmetic. ComputeDisplayLayout turns picture size, client size, bar extent,
 * fit mode and zoom into a display size, offsets, scroll bars and scroll ranges. The remaining
 * functions take that layout to map points between client, display and picture, place selection
 * frames, hit-test handles and work out scroll positions. Every input comes from Input, so a shown
 * bar always takes 17 of the 200-pixel clients used here.
 */
#include "browser/display_layout.h"

#include <gtest/gtest.h>

namespace {

// Fixes the bar extent at 17 and the zoom at 0 unless given. Fields not set here keep their struct
// defaults. Those defaults leave Centre on, since later tests turn it off to stop centring.
TDisplayLayoutInput Input(int w, int h, int cw, int ch, int fit, int zoom = 0) {
  return {.PictureWidth = w,
          .PictureHeight = h,
          .ClientWidth = cw,
          .ClientHeight = ch,
          .BarExtent = 17,
          .FitMode = fit,
          .Zoom = zoom};
}

TEST(DisplayLayout, FitWholePictureShrinksAndCentres) {
  // Scale is 200/400 = 0.5, giving 200 x 150. The 50 spare rows split evenly into OffsetY 25.
  TDisplayLayout l = ComputeDisplayLayout(Input(400, 300, 200, 200, 2));
  EXPECT_EQ(l.DisplayWidth, 200);
  EXPECT_EQ(l.DisplayHeight, 150);
  EXPECT_EQ(l.OffsetX, 0);
  EXPECT_EQ(l.OffsetY, 25);
  EXPECT_FALSE(l.HBar || l.VBar);
  EXPECT_EQ(ZoomText(l), "50%");

  // A fit-2 layout hides bars that were shown and uses the whole client.
  TDisplayLayoutInput in = Input(400, 300, 183, 183, 2);
  // The client is passed as 183 x 183 because both bars are shown. The layout adds the two extents
  // back, so the picture gets the full 200.
  in.HBarShown = in.VBarShown = true;
  l = ComputeDisplayLayout(in);
  EXPECT_EQ(l.ClientWidth, 200);
  EXPECT_EQ(l.DisplayWidth, 200);
  EXPECT_EQ(l.DisplayHeight, 150);
}

TEST(DisplayLayout, FitWholePictureSmallerThanClient) {
  // Without IncrSmall a smaller picture keeps its natural size and is centred: (1000-400)/2 = 300
  // and (1000-300)/2 = 350.
  TDisplayLayoutInput in = Input(400, 300, 1000, 1000, 2);
  TDisplayLayout l = ComputeDisplayLayout(in);
  EXPECT_EQ(l.DisplayWidth, 400);
  EXPECT_EQ(l.DisplayHeight, 300);
  EXPECT_EQ(l.OffsetX, 300);
  EXPECT_EQ(l.OffsetY, 350);
  EXPECT_EQ(ZoomText(l), "100%");
  // IncrSmall enlarges by 1000/400 = 2.5 to 1000 x 750, centred vertically at (1000-750)/2 = 125.
  in.IncrSmall = true;
  l = ComputeDisplayLayout(in);
  EXPECT_EQ(l.DisplayWidth, 1000);
  EXPECT_EQ(l.DisplayHeight, 750);
  EXPECT_EQ(l.OffsetY, 125);
  // Enlarging needs room in both directions: touching one side keeps the natural size.
  in.ClientWidth = 400;
  l = ComputeDisplayLayout(in);
  EXPECT_EQ(l.DisplayWidth, 400);
  EXPECT_EQ(l.DisplayHeight, 300);
  // With centring off, the picture sits at the top-left even though the client has room around it.
  in.Centre = false;
  in.ClientWidth = 1000;
  l = ComputeDisplayLayout(in);
  EXPECT_EQ(l.OffsetX, 0);
  EXPECT_EQ(l.OffsetY, 0);
}

TEST(DisplayLayout, FillModePicksLargestBoxAndShowsItsBar) {
  // Fill mode needs a horizontal bar, so the height drops to 183. The scale 183/300 gives a width
  // of 400*183/300 = 244, a range of 244-200 = 44 and a zoom text of 61%.
  TDisplayLayout l = ComputeDisplayLayout(Input(400, 300, 200, 200, 1));
  EXPECT_EQ(l.DisplayWidth, 244);
  EXPECT_EQ(l.DisplayHeight, 183);
  EXPECT_TRUE(l.HBar);
  EXPECT_FALSE(l.VBar);
  EXPECT_EQ(l.ClientHeight, 183);
  EXPECT_EQ(l.HRange, 44);
  EXPECT_EQ(l.OffsetY, 0);
  EXPECT_EQ(ZoomText(l), "61%");

  // Laid out again with the bar now shown (the client is 200 x 183): the same result.
  TDisplayLayoutInput again = Input(400, 300, 200, 183, 1);
  again.HBarShown = true;
  TDisplayLayout l2 = ComputeDisplayLayout(again);
  EXPECT_EQ(l2.DisplayWidth, 244);
  EXPECT_EQ(l2.DisplayHeight, 183);
  EXPECT_TRUE(l2.HBar);

  // A tall picture fills the width and scrolls vertically.
  l = ComputeDisplayLayout(Input(300, 900, 200, 200, 1));
  EXPECT_EQ(l.DisplayWidth, 183);
  EXPECT_EQ(l.DisplayHeight, 549);
  EXPECT_TRUE(l.VBar);
  EXPECT_FALSE(l.HBar);
  EXPECT_EQ(l.OffsetX, 0);  // the 183 columns fill the narrowed client exactly
}

TEST(DisplayLayout, ZoomDisplayLengthsAndTexts) {
  // Zoom -2 shows 1:3, so 401/3 = 133 and 301/3 = 100. Zoom 2 shows 3:1, giving 1203 x 903. An
  // empty picture gives an empty zoom text.
  TDisplayLayout l = ComputeDisplayLayout(Input(401, 301, 1000, 1000, 0, -2));
  EXPECT_EQ(l.DisplayWidth, 133);
  EXPECT_EQ(l.DisplayHeight, 100);
  EXPECT_EQ(ZoomText(l), "1 : 3");
  l = ComputeDisplayLayout(Input(401, 301, 1000, 1000, 0, 2));
  EXPECT_EQ(l.DisplayWidth, 1203);
  EXPECT_EQ(l.DisplayHeight, 903);
  EXPECT_EQ(ZoomText(l), "3 : 1");
  EXPECT_EQ(ZoomText(ComputeDisplayLayout(Input(401, 301, 10, 10, 0, 0))), "1 : 1");
  EXPECT_EQ(ZoomText(ComputeDisplayLayout(Input(0, 0, 10, 10, 2))), "");

  // Zero lengths are raised to 1; zoom is kept within its limits.
  EXPECT_EQ(ZoomDisplayLength(2, -5), 1);
  EXPECT_EQ(ZoomDisplayLength(65535, 100000), 65535 * (kMaxZoom + 1));
  // The height 1*200/10000 rounds to 0 and is raised to 1.
  l = ComputeDisplayLayout(Input(10000, 1, 200, 200, 2));
  EXPECT_EQ(l.DisplayWidth, 200);
  EXPECT_EQ(l.DisplayHeight, 1);
}

TEST(DisplayLayout, ScrollBarsTwoPassRule) {
  struct Case {
    int w, h;
    bool shownH, shownV;
    bool hbar, vbar;
    int clientW, clientH;
  } cases[] = {
      {190, 190, false, false, false, false, 200, 200},
      {190, 190, true, true, false, false, 200, 200},  // bars shown before go away
      {190, 210, false, false, true, true, 183, 183},  // the vertical bar brings the horizontal
      {210, 190, false, false, true, true, 183, 183},
      {210, 150, false, false, true, false, 200, 183},
      {150, 250, false, false, false, true, 183, 200},
  };
  for (const Case& c : cases) {
    // The client passed in is 17 smaller along each side whose bar is marked shown, as the window
    // would report it.
    TDisplayLayoutInput in = Input(c.w, c.h, 200 - (c.shownV ? 17 : 0), 200 - (c.shownH ? 17 : 0), 0);
    in.HBarShown = c.shownH;
    in.VBarShown = c.shownV;
    TDisplayLayout l = ComputeDisplayLayout(in);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(l.HBar, c.hbar);
    EXPECT_EQ(l.VBar, c.vbar);
    EXPECT_EQ(l.ClientWidth, c.clientW);
    EXPECT_EQ(l.ClientHeight, c.clientH);
    // A range is the overhang of the picture past the client that is left once the bars are in
    // place. It is 0 along any side without a bar.
    EXPECT_EQ(l.HRange, c.hbar ? c.w - c.clientW : 0);
    EXPECT_EQ(l.VRange, c.vbar ? c.h - c.clientH : 0);
    // Centring only where no bar is shown.
    EXPECT_EQ(l.OffsetX, c.hbar ? 0 : (c.clientW - c.w) / 2);
    EXPECT_EQ(l.OffsetY, c.vbar ? 0 : (c.clientH - c.h) / 2);
  }
}

TEST(DisplayLayout, ClientToPictureMapsLastDisplayPositionToLastPixel) {
  // 1 : 3 on 401 columns: display 132 is the last position and maps to 400, not 396.
  TDisplayLayoutInput in = Input(401, 301, 133, 100, 0, -2);
  in.Centre = false;
  TDisplayLayout l = ComputeDisplayLayout(in);
  int x = 132, y = 99;
  EXPECT_TRUE(DisplayClientToPicture(l, 0, 0, x, y));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  x = 131;
  y = 0;
  EXPECT_TRUE(DisplayClientToPicture(l, 0, 0, x, y));
  EXPECT_EQ(x, 393);
  EXPECT_EQ(y, 0);

  // Fit 2 with a vertical offset of 25: points above the picture clamp and report "off".
  l = ComputeDisplayLayout(Input(400, 300, 200, 200, 2));
  // Display 199 and row 149 are the last positions, so they map to the last pixels 399 and 299.
  x = 199;
  y = 25 + 149;
  EXPECT_TRUE(DisplayClientToPicture(l, 0, 0, x, y));
  EXPECT_EQ(x, 399);
  EXPECT_EQ(y, 299);
  // y 10 lies above the 25-row offset. It clamps to row 0 and the call returns false; x 100 still
  // maps to 200.
  x = 100;
  y = 10;
  EXPECT_FALSE(DisplayClientToPicture(l, 0, 0, x, y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 0);

  // Zoom 3 (x4) with scrolling: client (5, 7) at scroll (40, 80) is display (45, 87).
  l = ComputeDisplayLayout(Input(100, 100, 200, 200, 0, 3));
  ASSERT_TRUE(l.HBar && l.VBar);
  x = 5;
  y = 7;
  EXPECT_TRUE(DisplayClientToPicture(l, 40, 80, x, y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 21);
  // A hidden bar's position is ignored.
  l = ComputeDisplayLayout(Input(100, 10, 200, 200, 0, 3));
  ASSERT_TRUE(l.HBar && !l.VBar);
  x = 0;
  y = l.OffsetY;
  EXPECT_TRUE(DisplayClientToPicture(l, 400, 400, x, y));
  EXPECT_EQ(x, 50);  // the scroll position is limited to the range of 200
  EXPECT_EQ(y, 0);
}

TEST(DisplayLayout, PictureToDisplay) {
  // At half size, pixel 2 lands on 1, pixel 3 on 2 and pixel 399 on the last column 199.
  TDisplayLayout l = ComputeDisplayLayout(Input(400, 300, 200, 200, 2));
  struct Case {
    int px, py, dx, dy;
  } fit[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 2, 2}, {399, 299, 199, 149}};
  for (const Case& c : fit) {
    int x = c.px, y = c.py;
    DisplayPictureToDisplay(l, x, y);
    EXPECT_EQ(x, c.dx) << c.px;
    EXPECT_EQ(y, c.dy) << c.py;
  }
  // Zoom 2 triples, so 400 becomes 1200 and 10 becomes 30.
  l = ComputeDisplayLayout(Input(401, 301, 100, 100, 0, 2));
  int x = 400, y = 10;
  DisplayPictureToDisplay(l, x, y);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 30);
  l = ComputeDisplayLayout(Input(401, 301, 100, 100, 0, -2));
  x = 400;
  y = 5;
  DisplayPictureToDisplay(l, x, y);
  EXPECT_EQ(x, 132);  // 133 clamped to the last display column
  EXPECT_EQ(y, 1);
}

TEST(DisplayLayout, SelectionFrameCoversLastPixelWhenEnlarged) {
  // The corners are given unordered. At x4 the left edge is 2*4 = 8 and the top is 3*4 = 12. The
  // right edge is (5+1)*4-1 = 23 and the bottom is (6+1)*4-1 = 27, so the frame covers the whole
  // block of the last pixel.
  TSelCorners c{5, 6, 2, 3};
  int l, t, r, b;
  TDisplayLayout zoom = ComputeDisplayLayout(Input(100, 100, 50, 50, 0, 3));
  SelectionFrameDisplay(zoom, c, l, t, r, b);
  EXPECT_EQ(l, 8);
  EXPECT_EQ(t, 12);
  EXPECT_EQ(r, 23);
  EXPECT_EQ(b, 27);
  TSelCorners all{0, 0, 99, 99};
  SelectionFrameDisplay(zoom, all, l, t, r, b);
  EXPECT_EQ(r, 399);
  EXPECT_EQ(b, 399);
  TDisplayLayout reduced = ComputeDisplayLayout(Input(400, 300, 200, 200, 2));
  // Reversed corners at half size give the full 0..199 by 0..149 frame.
  SelectionFrameDisplay(reduced, TSelCorners{399, 299, 0, 0}, l, t, r, b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 199);
  EXPECT_EQ(b, 149);

  int x, y, w, h;
  // The rectangle starts at the smaller corner, 2 and 3, and spans 5-2+1 = 4 by 6-3+1 = 4.
  SelectionRectOf(c, x, y, w, h);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
}

TEST(DisplayLayout, HandleToleranceAndHitTest) {
  // 100 columns shown 1000 wide: 100 * 10 / 1000 = 1, raised to 2.
  EXPECT_EQ(HandleTolerance(ComputeDisplayLayout(Input(100, 100, 50, 50, 0, 9))), 2);
  // 1000 columns shown at 1:10 are 100 wide, so 1000*10/100 = 100.
  EXPECT_EQ(HandleTolerance(ComputeDisplayLayout(Input(1000, 1000, 50, 50, 0, -9))), 100);

  // GrabX is 1 for the left edge and 2 for the right; GrabY is 1 for the top and 2 for the bottom.
  // With tolerance 2, points 1 away hit (9, 41) and points 2 or more away miss (8, 12, 43).
  const TSelCorners c{10, 10, 50, 40};
  struct Case {
    int x, y, gx, gy;
    THandleCursor cursor;
  } cases[] = {
      {10, 10, 1, 1, THandleCursor::DiagonalNwSe}, {50, 40, 2, 2, THandleCursor::DiagonalNwSe},
      {50, 10, 2, 1, THandleCursor::DiagonalNeSw}, {11, 39, 1, 2, THandleCursor::DiagonalNeSw},
      {9, 25, 1, 0, THandleCursor::Horizontal},    {51, 25, 2, 0, THandleCursor::Horizontal},
      {30, 41, 0, 2, THandleCursor::Vertical},     {30, 9, 0, 1, THandleCursor::Vertical},
      {30, 25, 0, 0, THandleCursor::None},         {8, 25, 0, 0, THandleCursor::None},
      {12, 25, 0, 0, THandleCursor::None},         {30, 43, 0, 0, THandleCursor::None},
  };
  for (const Case& k : cases) {
    THandle h = HitTestHandle(c, k.x, k.y, 2);
    EXPECT_EQ(h.GrabX, k.gx) << k.x << "," << k.y;
    EXPECT_EQ(h.GrabY, k.gy) << k.x << "," << k.y;
    EXPECT_EQ(h.Cursor(), k.cursor) << k.x << "," << k.y;
  }
  TSelCorners moved = c;
  // The right-edge handle (2, 0) moves only the right side to 70; the y of 99 is ignored.
  // THandle{1, 1} moves the top-left corner to (0, 1).
  MoveHandle(moved, HitTestHandle(c, 51, 25, 2), 70, 99);
  EXPECT_EQ(moved, (TSelCorners{10, 10, 70, 40}));
  MoveHandle(moved, THandle{1, 1}, 0, 1);
  EXPECT_EQ(moved, (TSelCorners{0, 1, 70, 40}));
}

TEST(DisplayLayout, AutoScroll) {
  struct Case {
    int pos, scroll, expect;
  } cases[] = {
      {0, 50, 40},   {-30, 5, 0},   {-3, 0, 0},     {1, 50, 50},
      {199, 50, 50}, {200, 50, 60}, {250, 95, 100}, {300, 100, 100},
  };
  // The arguments are pointer position, client length 200, scroll and range 100. Positions 1..199
  // keep the scroll. Position 0 steps 50 back to 40 and 200 steps 50 on to 60; results are clamped
  // to 0 and 100.
  for (const Case& c : cases) EXPECT_EQ(AutoScrollPosition(c.pos, 200, c.scroll, 100), c.expect) << c.pos;
}

TEST(DisplayLayout, ScrollToDisplayPointClampsToRanges) {
  // Only a horizontal bar exists, so x 1000 clamps to HRange and the vertical scroll stays 0.
  TDisplayLayout l = ComputeDisplayLayout(Input(100, 10, 200, 200, 0, 3));
  int sx, sy;
  ScrollToDisplayPoint(l, 1000, 30, sx, sy);
  EXPECT_EQ(sx, l.HRange);
  EXPECT_EQ(sy, 0);
}

}  // namespace
