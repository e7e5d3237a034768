// The picture display box as a widget: rendering in every fit mode and zoom compared with the
// resamplers' own results, selection with handles and auto-scroll, panning, zoom changes that
// keep the top-left picture point, and the notifications.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "browser/display_render.h"
#include "services/ui/display_box.h"
#include "imaging/pixel_buffer.h"
#include "imaging/resample.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"

namespace {

// The shared QApplication from the test helpers; it must exist before any widget does, so SetUp
// calls it first.
QApplication& App() { return orvtest::GuiApp(); }

TPixelBuffer MakePicture(int w, int h) { return orvtest::MakePatternPicture(w, h); }

// Each test gets a shown box whose client area is 200 by 200.
class DisplayBox : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    box = std::make_unique<TSavScrollBox>();
    SetClient(200, 200);
    box->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The box is destroyed before the pictures are freed, so it never refers to freed pixels; the
    // pixels belong to the test.
    box.reset();
    for (TPixelBuffer& p : pictures) FreePixelBuffer(p);
  }
  void SetClient(int w, int h) {
    // frameWidth is taken on each side, so adding it twice makes the viewport exactly w by h while
    // no scroll bar shows; processEvents applies the resize before the layout is read.
    const int frame = 2 * box->frameWidth();
    box->resize(w + frame, h + frame);
    QApplication::processEvents();
  }
  const TPixelBuffer& Picture(int w, int h) {
    // Kept in a deque so earlier references stay valid, and freed in TearDown.
    pictures.push_back(MakePicture(w, h));
    return pictures.back();
  }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton) {
    // Positions are viewport coordinates; the event goes straight to the viewport, which handles
    // the mouse, and it is handled before sendEvent returns.
    QMouseEvent event(type, QPointF(pos), box->viewport()->mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(box->viewport(), &event);
  }
  void Press(QPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void Drag(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::LeftButton); }
  void Hover(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
  // After a release no button is held, so the buttons set is empty and button names the one
  // released.
  void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton); }
  Qt::CursorShape Cursor() const { return box->viewport()->cursor().shape(); }

  std::unique_ptr<TSavScrollBox> box;
  std::deque<TPixelBuffer> pictures;  // references stay valid as it grows
};

// Every pixel of the display buffer: inside the visible part it is reference(display x, y),
// elsewhere the background.
void ExpectDisplay(TSavScrollBox& box, uint32_t background,
                   const std::function<uint32_t(int, int)>& reference) {
  const TDisplayLayout& l = box.Layout();
  TPixelBuffer& d = box.DisplayBuffer();
  ASSERT_EQ(int(d.Width), l.ClientWidth);
  ASSERT_EQ(int(d.Height), l.ClientHeight);
  // A client pixel's display point is the client point minus the centring offset plus the scroll
  // position; points outside the shown size must be background.
  const int sx = box.ScrollX(), sy = box.ScrollY();
  int mismatches = 0;
  // Stops after five mismatches so that one wrong frame does not flood the output.
  for (int y = 0; y < int(d.Height) && mismatches < 5; ++y) {
    for (int x = 0; x < int(d.Width) && mismatches < 5; ++x) {
      const int dx = x - l.OffsetX + sx, dy = y - l.OffsetY + sy;
      const bool inside = dx >= 0 && dy >= 0 && dx < l.DisplayWidth && dy < l.DisplayHeight;
      const uint32_t want = inside ? reference(dx, dy) : background;
      const uint32_t got = PixelRow(d, y)[x];
      if (got != want) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected " << want;
        ++mismatches;
      }
    }
  }
}

std::function<uint32_t(int, int)> From(const TPixelBuffer& b, int originX = 0, int originY = 0) {
  // The buffer is captured by reference, so it must outlive the returned function; the origin
  // shifts coordinates into it.
  return [&b, originX, originY](int x, int y) { return PixelRow(b, y - originY)[x - originX]; };
}

TEST_F(DisplayBox, RendersEveryModeLikeTheResamplers) {
  const uint32_t backgr = 0x00563412;  // Windows colour: blue 0x56, green 0x34, red 0x12
  // The same colour as the display buffer stores it, with red in the high byte.
  const uint32_t backgrPixel = 0x123456;
  box->SetBackgr(backgr);
  SetClient(120, 90);
  const TPixelBuffer& big = Picture(301, 203);
  const TPixelBuffer& small = Picture(37, 23);

  // Each case sets fit mode, zoom, smoothing, the enlarging of small pictures and a scroll
  // request; the 100000 scroll checks clamping at the far edge.
  struct Case {
    const char* name;
    const TPixelBuffer* picture;
    int fit, zoom;
    bool smooth, incrSmall;
    int scrollX, scrollY;
  } cases[] = {
      {"fit 2 reduced", &big, 2, 0, false, false, 0, 0},
      {"fit 2 natural", &small, 2, 0, false, false, 0, 0},
      {"fit 2 enlarged", &small, 2, 0, false, true, 0, 0},
      {"fit 1", &big, 1, 0, false, false, 0, 17},
      {"zoom 0", &big, 0, 0, false, false, 33, 41},
      {"zoom -2", &big, 0, -2, false, false, 5, 3},
      {"zoom -1 small", &small, 0, -1, false, false, 0, 0},
      {"zoom 2", &big, 0, 2, false, false, 301, 97},
      {"zoom 2 smooth", &big, 0, 2, true, false, 301, 97},
      {"zoom 1 smooth", &big, 0, 1, true, false, 15, 8},
      {"zoom 3 smooth at the far edge", &big, 0, 3, true, false, 100000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->SetFitMode(c.fit);
    box->SetZoom(c.zoom);
    box->SetSmooth(c.smooth);
    box->SetIncrSmall(c.incrSmall);
    box->SetPicture(*c.picture, true);
    box->horizontalScrollBar()->setValue(c.scrollX);
    box->verticalScrollBar()->setValue(c.scrollY);
    ASSERT_TRUE(box->RenderNow());
    const TDisplayLayout& l = box->Layout();
    const int w = int(c.picture->Width), h = int(c.picture->Height);
    SCOPED_TRACE(testing::Message() << "shown " << l.DisplayWidth << "x" << l.DisplayHeight << " in "
                                    << l.ClientWidth << "x" << l.ClientHeight);
    TPixelBuffer ref;
    std::function<uint32_t(int, int)> reference;
    // The reference is the resampler the mode implies: fit mode 2 shows the picture itself at
    // natural size, uses ShrinkTo when smaller, and uses EnlargeTo when larger, which needs
    // incrSmall.
    if (c.fit == 2 && l.DisplayWidth == w) {
      reference = From(*c.picture);
    } else if (c.fit == 2 && l.DisplayWidth < w) {
      ASSERT_TRUE(ShrinkTo(0, 0, w, h, *c.picture, l.DisplayWidth, l.DisplayHeight, ref));
      reference = From(ref);
    } else if (c.fit == 2) {
      ASSERT_TRUE(EnlargeTo(0, 0, w, h, *c.picture, l.DisplayWidth, l.DisplayHeight, ref));
      reference = From(ref);
    } else if (c.fit == 1) {
      // Fit mode 1 resizes to exactly the shown size.
      ASSERT_TRUE(ResizeTo(l.DisplayWidth, l.DisplayHeight, *c.picture, ref));
      reference = From(ref);
    } else if (c.zoom == 0) {
      reference = From(*c.picture);
    } else if (c.zoom < 0) {
      // Zoom −2 shrinks by 1 − (−2) = 3 in each direction.
      ASSERT_TRUE(ShrinkByFactors(0, 0, w, h, *c.picture, 1 - c.zoom, 1 - c.zoom, ref));
      reference = From(ref);
    } else if (!c.smooth) {
      // Without smoothing, zoom 2 repeats each picture pixel in a 3 by 3 block, so display x 7
      // reads picture x 2.
      const int f = c.zoom + 1;
      reference = [&, f](int x, int y) { return PixelRow(*c.picture, y / f)[x / f]; };
    } else {
      const int f = c.zoom + 1;
      // Smooth zoom enlarges to the whole multiplied size, of which the display shows the scrolled
      // part.
      ASSERT_TRUE(EnlargeTo(0, 0, w, h, *c.picture, w * f, h * f, ref));
      reference = From(ref);
    }
    // Scrolling is clamped to the layout's range, so a request of 100000 becomes HRange.
    EXPECT_EQ(box->ScrollX(), std::min(c.scrollX, l.HRange));
    EXPECT_EQ(box->ScrollY(), std::min(c.scrollY, l.VRange));
    ExpectDisplay(*box, backgrPixel, reference);
    FreePixelBuffer(ref);
  }
}

TEST_F(DisplayBox, LaysOutWithTheStylesScrollBarExtent) {
  box->SetFitMode(1);
  box->SetPicture(Picture(400, 300), true);
  const TDisplayLayout& l = box->Layout();
  // Fit mode 1 fits the picture's height to the client and lets the width overflow, so only a
  // horizontal bar appears and it takes height from the client.
  EXPECT_TRUE(l.HBar);
  EXPECT_FALSE(l.VBar);
  EXPECT_EQ(l.ClientWidth, box->viewport()->width());
  EXPECT_EQ(l.ClientHeight, box->viewport()->height());
  EXPECT_EQ(l.ClientHeight, 200 - box->ScrollBarExtent());
  EXPECT_EQ(l.DisplayHeight, l.ClientHeight);
  EXPECT_EQ(l.DisplayWidth, 400 * l.ClientHeight / 300);
  EXPECT_EQ(box->horizontalScrollBar()->maximum(), l.DisplayWidth - l.ClientWidth);

  box->SetFitMode(2);
  EXPECT_FALSE(box->Layout().HBar);
  EXPECT_EQ(box->viewport()->height(), 200);
  // Fit mode 2 shows the picture at 200 by 150 in 200 by 200 with no bar, centred at (200 − 150) /
  // 2 = 25, which is 50%.
  EXPECT_EQ(box->Layout().OffsetY, 25);
  EXPECT_EQ(box->ZoomText(), "50%");
  // Client (199, 174) is the last shown pixel, and it maps to the last picture pixel.
  int x = 199, y = 25 + 149;
  EXPECT_TRUE(box->ClientToPicture(x, y));
  EXPECT_EQ(x, 399);
  EXPECT_EQ(y, 299);
  x = 399;
  y = 299;
  // PictureToDisplay leaves out the offset, so y 299 maps to 149 rather than 174.
  box->PictureToDisplay(x, y);
  EXPECT_EQ(x, 199);
  EXPECT_EQ(y, 149);
}

TEST_F(DisplayBox, CommandsAndZoomKeepTheTopLeftPoint) {
  box->SetPicture(Picture(400, 300), true);
  // At 1 : 1 the top-left point is picture (100, 50).
  box->horizontalScrollBar()->setValue(100);
  box->verticalScrollBar()->setValue(50);
  // 2 : 1 doubles that point to scroll (200, 100), and 3 : 1 triples it to (300, 150).
  box->Command(5);  // zoom + 1
  EXPECT_EQ(box->Zoom(), 1);
  EXPECT_EQ(box->ZoomText(), "2 : 1");
  EXPECT_EQ(box->ScrollX(), 200);
  EXPECT_EQ(box->ScrollY(), 100);
  box->Command(5);
  EXPECT_EQ(box->ZoomText(), "3 : 1");
  EXPECT_EQ(box->ScrollX(), 300);
  EXPECT_EQ(box->ScrollY(), 150);
  // Command 6 goes straight from 3 : 1 to 1 : 1, and command 4 then steps below it.
  box->Command(6);
  EXPECT_EQ(box->ZoomText(), "1 : 1");
  EXPECT_EQ(box->ScrollX(), 100);
  EXPECT_EQ(box->ScrollY(), 50);
  box->Command(4);
  EXPECT_EQ(box->ZoomText(), "1 : 2");

  // In the fit modes a zoom is only stored.
  box->Command(2);
  EXPECT_EQ(box->FitMode(), 2);
  // The stored zoom was −1 (1 : 2). Command 5 raises it to 0 while the text still shows the fit
  // percentage, and leaving fit mode with command 3 reveals 1 : 1.
  box->Command(5);
  EXPECT_EQ(box->Zoom(), 0);
  EXPECT_EQ(box->ZoomText(), "50%");
  box->Command(1);
  EXPECT_EQ(box->FitMode(), 1);
  box->Command(3);
  EXPECT_EQ(box->FitMode(), 0);
  EXPECT_EQ(box->ZoomText(), "1 : 1");
  box->Command(9);
  EXPECT_EQ(box->CursorMode(), 2);
  box->Command(7);
  EXPECT_EQ(box->CursorMode(), 0);
}

TEST_F(DisplayBox, HandPansTheScrollBars) {
  box->SetPicture(Picture(400, 300), true);
  // The hand is the default cursor mode: hovering shows an open hand and pressing shows a closed
  // one.
  ASSERT_EQ(box->CursorMode(), 1);
  Hover({100, 100});
  EXPECT_EQ(Cursor(), Qt::OpenHandCursor);
  Press({100, 100});
  EXPECT_EQ(Cursor(), Qt::ClosedHandCursor);
  // Scrolling moves opposite to the mouse by the distance from the press, so moving from (100,
  // 100) to (80, 90) scrolls by (20, 10).
  Drag({80, 90});
  EXPECT_EQ(box->ScrollX(), 20);
  EXPECT_EQ(box->ScrollY(), 10);
  // Moving to (90, 200) asks for a y scroll of 10 − 100, which is clamped at 0.
  Drag({90, 200});
  EXPECT_EQ(box->ScrollX(), 10);
  EXPECT_EQ(box->ScrollY(), 0);
  Release({90, 200});
  EXPECT_EQ(Cursor(), Qt::ArrowCursor);

  // Replaces the cursor used for mode 1; the setting is shared between tests, so the open hand is
  // put back afterwards.
  SetProgramCursor(1, QCursor(Qt::PointingHandCursor));
  Hover({90, 90});
  EXPECT_EQ(Cursor(), Qt::PointingHandCursor);
  SetProgramCursor(1, QCursor(Qt::OpenHandCursor));
}

TEST_F(DisplayBox, SelectionDraggedPastTheRightEdgeScrolls) {
  box->SetPicture(Picture(400, 300), true);
  box->SetCursorMode(2);
  ASSERT_TRUE(box->Layout().HBar);
  Press({50, 60});
  EXPECT_TRUE(box->Selected());
  // Each move beyond the client edge scrolls by 10 pixels.
  Drag({250, 100});  // beyond the right edge
  EXPECT_EQ(box->ScrollX(), 10);
  // The corner uses the scroll position from before this move scrolls: first 250 + 0, then 260 +
  // 10 = 270.
  EXPECT_EQ(box->SelectionCorners(), (TSelCorners{50, 60, 250, 100}));
  Drag({260, 100});
  EXPECT_EQ(box->ScrollX(), 20);
  EXPECT_EQ(box->SelectionCorners().X2, 270);
  Drag({150, 100});  // inside again: no scrolling
  EXPECT_EQ(box->ScrollX(), 20);
  Drag({0, 100});  // at the left edge: back by 10
  EXPECT_EQ(box->ScrollX(), 10);
  Release({0, 100});
  int x, y, w, h;
  // The rectangle is normalised and inclusive: x runs from 20 to 50, giving w = 31, and y runs
  // from 60 to 100, giving h = 41.
  box->SelectionRect(x, y, w, h);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(w, 31);
  EXPECT_EQ(h, 41);
}

TEST_F(DisplayBox, SelectionHandlesAndChangeNotifications) {
  box->SetPicture(Picture(100, 100), true);
  box->SetCursorMode(2);
  int changes = 0;
  box->OnSelChange = [&](TSavScrollBox&) { ++changes; };
  // The picture is centred, so picture points are shifted by the layout's offset.
  const int ox = box->Layout().OffsetX, oy = box->Layout().OffsetY;
  auto at = [&](int px, int py) { return QPoint(px + ox, py + oy); };

  Press(at(10, 10));
  // A press reports a change, but drags that leave the rectangle as it is do not.
  EXPECT_EQ(changes, 1);
  Drag(at(10, 10));  // no change of the rectangle
  EXPECT_EQ(changes, 1);
  Drag(at(40, 30));
  EXPECT_EQ(changes, 2);
  Drag(at(40, 30));
  EXPECT_EQ(changes, 2);
  Release(at(40, 30));
  Hover(at(60, 60));
  // Away from the selection there is no handle, so the cursor is the arrow.
  EXPECT_EQ(Cursor(), Qt::ArrowCursor);
  EXPECT_EQ(changes, 2);

  // Handles: corners and sides within the tolerance of 2 picture pixels.
  Hover(at(40, 30));
  EXPECT_EQ(Cursor(), Qt::SizeFDiagCursor);
  // (41, 10) lies within 2 of the top-right corner, (25, 31) of the bottom side and (9, 20) of the
  // left side.
  Hover(at(41, 10));
  EXPECT_EQ(Cursor(), Qt::SizeBDiagCursor);
  Hover(at(25, 31));
  EXPECT_EQ(Cursor(), Qt::SizeVerCursor);
  Hover(at(9, 20));
  EXPECT_EQ(Cursor(), Qt::SizeHorCursor);
  Hover(at(25, 20));
  EXPECT_EQ(Cursor(), Qt::ArrowCursor);

  // Dragging the right side moves only x2.
  Hover(at(41, 20));
  Press(at(41, 20));
  EXPECT_EQ(changes, 2);  // grabbing changes nothing
  // Only x2 follows the mouse; the y of 55 is ignored.
  Drag(at(70, 55));
  EXPECT_EQ(box->SelectionCorners(), (TSelCorners{10, 10, 70, 30}));
  EXPECT_EQ(changes, 3);
  Release(at(70, 55));

  // A press inside, away from the handles, starts a new selection.
  Hover(at(30, 20));
  Press(at(30, 20));
  // A fresh selection starts as the single point that was pressed.
  EXPECT_EQ(box->SelectionCorners(), (TSelCorners{30, 20, 30, 20}));
  EXPECT_EQ(changes, 4);
  Release(at(30, 20));

  box->ClearSelection();
  EXPECT_FALSE(box->Selected());
  EXPECT_EQ(changes, 5);
  box->ClearSelection();  // always reported
  EXPECT_EQ(changes, 6);
  int x, y, w, h;
  box->SelectionRect(x, y, w, h);
  // With nothing selected, the rectangle covers the whole picture.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
}

TEST_F(DisplayBox, DrawNotificationThenMarqueeFrame) {
  box->SetPicture(Picture(100, 100), true);
  box->SetCursorMode(2);
  int draws = 0;
  // Runs after the picture is rendered and before the selection frame is drawn, so the frame lands
  // over what it paints.
  box->OnDraw = [&](TSavScrollBox& b) {
    ++draws;
    FillRect(0, 0, 200, b.DisplayBuffer(), 0x00FF00u, 1);  // overlay across the top row
  };
  box->RenderNow();
  EXPECT_EQ(draws, 1);
  // RenderNow returns false and does not call OnDraw when nothing has changed since the last
  // frame.
  EXPECT_FALSE(box->RenderNow());  // nothing changed: skipped
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(PixelRow(box->DisplayBuffer(), 0)[0], 0x00FF00u);

  const int ox = box->Layout().OffsetX, oy = box->Layout().OffsetY;
  Press({ox + 5, oy});  // the frame's top edge lies on the overlaid row
  Drag({ox + 60, oy + 40});
  Release({ox + 60, oy + 40});
  ASSERT_TRUE(box->RenderNow());
  EXPECT_EQ(draws, 2);
  for (int x = ox + 5; x <= ox + 60; ++x) {
    const uint32_t p = PixelRow(box->DisplayBuffer(), oy)[x] & 0xFFFFFF;
    // The frame's top edge is drawn in these two colours over the overlaid row, and its right edge
    // is drawn the same way.
    EXPECT_TRUE(p == 0x373737 || p == 0xC8C8C8) << x;
  }
  for (int y = oy; y <= oy + 40; ++y) {
    const uint32_t p = PixelRow(box->DisplayBuffer(), y)[ox + 60] & 0xFFFFFF;
    EXPECT_TRUE(p == 0x373737 || p == 0xC8C8C8) << y;
  }
  // Only the outline is drawn, so the inside still shows the picture.
  EXPECT_EQ(PixelRow(box->DisplayBuffer(), oy + 20)[ox + 30], PixelRow(box->Picture(), 20)[30]);
}

// A fitted big picture is shrunk straight into the display; a selection dragged over it is drawn
// over that frame, and every later frame shows the shrunk picture with only the frame of the
// selection as it is now.
TEST_F(DisplayBox, ASelectionDraggedOverAFittedPictureLeavesNoOldFrames) {
  SetClient(120, 90);
  box->SetFitMode(2);
  box->SetCursorMode(2);
  const TPixelBuffer& big = Picture(301, 203);
  box->SetPicture(big, true);
  ASSERT_TRUE(box->RenderNow());
  const TDisplayLayout& l = box->Layout();
  TPixelBuffer shrunk;
  // The shrunk picture as fit mode 2 shows it, which every later frame must contain.
  ASSERT_TRUE(ShrinkTo(0, 0, 301, 203, big, l.DisplayWidth, l.DisplayHeight, shrunk));
  ExpectDisplay(*box, 0, From(shrunk));
  auto at = [&](int px, int py) {
    int x = px, y = py;
    box->PictureToDisplay(x, y);
    return QPoint(x + l.OffsetX, y + l.OffsetY);
  };
  Press(at(20, 20));
  // The drag first grows the selection and then shrinks it, so frames left over from larger sizes
  // would show up.
  for (QPoint to : {at(250, 180), at(200, 150), at(60, 40)}) {
    Drag(to);
    ASSERT_TRUE(box->RenderNow());
    TPixelBuffer want;
    // The expected frame is background 0 everywhere, then the shrunk picture at the layout offset,
    // then the frame of the current selection only.
    ASSERT_TRUE(AllocPixelBuffer(want, uint32_t(l.ClientWidth), uint32_t(l.ClientHeight), 0));
    FillRect(0, 0, l.ClientWidth, want, 0u, l.ClientHeight);
    CopyRect(shrunk, l.OffsetX, l.OffsetY, want, l.DisplayHeight, l.DisplayWidth, 0, 0);
    DrawSelectionFrame(want, l, 0, 0, box->SelectionCorners());
    // Compared byte for byte, at 4 bytes per pixel.
    EXPECT_EQ(std::memcmp(want.Pixels, box->DisplayBuffer().Pixels, size_t(want.Width) * want.Height * 4), 0)
        << "dragged to " << to.x() << "," << to.y();
    FreePixelBuffer(want);
  }
  Release(at(60, 40));
  FreePixelBuffer(shrunk);
}

TEST_F(DisplayBox, FreezeClearAndTheCallersPixels) {
  TPixelBuffer picture = MakePicture(50, 40);
  {
    // A local box, so its destructor runs before the checks that follow the block.
    TSavScrollBox local;
    local.resize(120, 120);
    local.show();
    QApplication::processEvents();
    local.SetPicture(picture, true);
    ASSERT_TRUE(local.RenderNow());
    const uint32_t shown = PixelRow(local.DisplayBuffer(), local.Layout().OffsetY)[local.Layout().OffsetX];
    EXPECT_EQ(shown, PixelRow(picture, 0)[0]);

    // Frozen: rendering leaves the display alone even when forced.
    local.Freeze();
    // Freeze keeps the display as it is even when a redraw is requested.
    local.Redraw();
    EXPECT_FALSE(local.RenderNow());
    local.SetPicture(picture, false);  // a new picture unfreezes
    EXPECT_FALSE(local.Frozen());

    local.SetBackgr(0x0000FF);  // red in the Windows order
    local.ClearPicture();
    EXPECT_FALSE(local.HasPicture());
    EXPECT_EQ(local.ZoomText(), "");
    ASSERT_TRUE(local.RenderNow());
    // The colour given as 0x0000FF is stored as 0xFF0000, and with no picture it fills the whole
    // buffer.
    EXPECT_EQ(PixelRow(local.DisplayBuffer(), 0)[0], 0xFF0000u);
    EXPECT_EQ(PixelRow(local.DisplayBuffer(), 60)[60], 0xFF0000u);
    // The box holds the picture again at the moment it is destroyed.
    local.SetPicture(picture, true);
  }
  // The box is gone; the pixels are still the caller's, unchanged, and freed by the caller.
  TPixelBuffer again = MakePicture(50, 40);
  // A fresh picture of the same size has the same pattern, so equal bytes show the box neither
  // changed nor freed the pixels.
  EXPECT_EQ(std::memcmp(picture.Pixels, again.Pixels, 50 * 40 * 4), 0);
  FreePixelBuffer(again);
  FreePixelBuffer(picture);
}

// What the window shows is the display buffer, for a paint of the whole client and of a part; a
// frozen box that was resized shows the background in its new buffer until it renders again.
TEST_F(DisplayBox, WindowShowsTheDisplayBuffer) {
  auto shown = [this](const QRect& part) {
    // Converted to RGB32 so that pixel() can be compared with the buffer on the low 24 bits.
    return box->viewport()->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto expectPart = [this](const QImage& image, const QRect& part, const char* what) {
    ASSERT_EQ(image.size(), part.size()) << what;
    const TPixelBuffer& d = box->DisplayBuffer();
    int mismatches = 0;
    for (int y = 0; y < part.height() && mismatches < 3; ++y)
      for (int x = 0; x < part.width() && mismatches < 3; ++x) {
        const uint32_t want = PixelRow(d, part.y() + y)[part.x() + x] & 0xFFFFFF;
        const uint32_t got = image.pixel(x, y) & 0xFFFFFF;
        if (got != want) {
          ADD_FAILURE() << what << ": pixel (" << part.x() + x << ", " << part.y() + y << ") is " << std::hex
                        << got << ", expected " << want;
          ++mismatches;
        }
      }
  };
  box->SetBackgr(0x00FF00);  // green
  box->SetPicture(Picture(120, 90), true);
  const QRect whole(QPoint(0, 0), box->viewport()->size());
  const struct {
    QRect part;
    const char* what;
  } cases[] = {{whole, "whole client"},
               {QRect(10, 20, 60, 30), "inner part"},
               {QRect(150, 0, 50, 200), "right strip"}};
  for (const auto& c : cases) expectPart(shown(c.part), c.part, c.what);

  box->Freeze();
  SetClient(260, 230);
  // After the resize, the frozen box's new 260 by 230 buffer is never rendered into; the corners
  // and the centre are checked against the green background.
  const QImage frozen = shown(QRect(QPoint(0, 0), box->viewport()->size()));
  ASSERT_EQ(frozen.size(), QSize(260, 230));
  for (const QPoint p : {QPoint(0, 0), QPoint(130, 115), QPoint(259, 229)})
    EXPECT_EQ(frozen.pixel(p) & 0xFFFFFF, 0x00FF00u) << p.x() << ", " << p.y();
  box->Unfreeze();
  // After unfreezing, a redraw fills the new buffer and the window shows it again.
  box->Redraw();
  const QRect grown(QPoint(0, 0), box->viewport()->size());
  expectPart(shown(grown), grown, "after unfreezing");
}

}  // namespace
