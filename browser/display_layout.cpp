/*
 * Computes where and how large a picture is drawn in a scrolling client, and maps points between
 * client, display and picture coordinates. DisplaySizeFor sizes the picture for one client size;
 * ComputeDisplayLayout calls it repeatedly while deciding the scroll bars. The resulting
 * TDisplayLayout then drives the coordinate mappings, the zoom text and the handle tolerance. The
 * selection helpers work in picture coordinates and keep no state, and 64-bit arithmetic keeps
 * products of pixel lengths from overflowing.
 */
#include "browser/display_layout.h"

#include <algorithm>

namespace {

// Clamps to 1..INT32_MAX, so every displayed length is at least one pixel.
int AtLeastOne(int64_t v) { return v < 1 ? 1 : static_cast<int>(std::min<int64_t>(v, INT32_MAX)); }

// One box of fit mode 1: the picture scaled to touch the box's limiting side.
void FitInBox(int64_t a, int64_t b, int64_t w, int64_t h, int64_t& dw, int64_t& dh) {
  a = std::max<int64_t>(a, 0);
  b = std::max<int64_t>(b, 0);
  int64_t s, e;
  // Cross-multiplied aspect test: when the box is relatively wider than the picture, its height
  // limits the fit. For a 400 x 200 picture in a 100 x 100 box, 20000 < 40000, so s = 100 and e =
  // 400, giving 100 x 50.
  if (a * h >= b * w) {
    s = b;
    e = h;
  } else {
    s = a;
    e = w;
  }
  dw = w * s / e;
  dh = s * h / e;
}

}  // namespace

int ClampZoom(int zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

int ZoomDisplayLength(int n, int zoom) {
  // Example: n = 100 gives 300 at zoom 2 and 25 at zoom -3; n = 3 at zoom -9 gives 0, which is
  // raised to 1.
  zoom = ClampZoom(zoom);
  int64_t len = n;
  if (zoom > 0)
    len = int64_t{n} * (zoom + 1);
  else if (zoom < 0)
    len = n / (1 - zoom);
  return AtLeastOne(len);
}

void DisplaySizeFor(const TDisplayLayoutInput& in, int& displayWidth, int& displayHeight) {
  const int64_t w = in.PictureWidth, h = in.PictureHeight;
  // A missing picture yields 0 x 0, the only result that skips the one-pixel minimum.
  if (w <= 0 || h <= 0) {
    displayWidth = displayHeight = 0;
    return;
  }
  const int64_t cw = std::max(in.ClientWidth, 0), ch = std::max(in.ClientHeight, 0);
  int64_t dw = w, dh = h;
  switch (in.FitMode) {
    case 2: {
      const bool fits = w <= cw && h <= ch;
      // Only a picture smaller than the client on both axes is enlarged, and only with IncrSmall.
      const bool enlarge = in.IncrSmall && w < cw && h < ch;
      if (!fits || enlarge) {
        // True when the client is relatively narrower, so its width limits the fit: an 800 x 400
        // picture in a 400 x 400 client gives 400 x 200.
        if (cw * h < ch * w) {
          dw = cw;
          dh = cw * h / w;
        } else {
          dw = ch * w / h;
          dh = ch;
        }
      }
      break;
    }
    case 1: {
      // Three boxes; a later one wins only with a strictly larger displayed area.
      const int64_t boxes[3][2] = {
          {cw, ch},
          {cw - (in.VBarShown ? 0 : in.BarExtent), kFillBoxLength},
          {kFillBoxLength, ch - (in.HBarShown ? 0 : in.BarExtent)},
      };
      // The fill boxes subtract the bar extent in advance when the bar crossing them is not shown
      // yet, because filling one direction brings in the bar for the other.
      int64_t bestArea = -1;
      for (const auto& box : boxes) {
        int64_t bw, bh;
        FitInBox(box[0], box[1], w, h, bw, bh);
        // Only a strictly larger area wins, so a tie keeps the earlier box. For a 1000 x 4000
        // picture in a 500 x 400 client with no bars and extent 17, the boxes give 100 x 400, 483
        // x 1932 and 95 x 383, so the second wins and the picture scrolls vertically.
        if (bw * bh > bestArea) {
          bestArea = bw * bh;
          dw = bw;
          dh = bh;
        }
      }
      break;
    }
    default:
      // Fit mode 0 and any other value use the zoom.
      dw = ZoomDisplayLength(static_cast<int>(w), in.Zoom);
      dh = ZoomDisplayLength(static_cast<int>(h), in.Zoom);
      break;
  }
  displayWidth = AtLeastOne(dw);
  displayHeight = AtLeastOne(dh);
}

TDisplayLayout ComputeDisplayLayout(const TDisplayLayoutInput& in) {
  TDisplayLayout out;
  out.FitMode = in.FitMode;
  out.Zoom = ClampZoom(in.Zoom);
  // A negative extent counts as 0.
  const int ext = std::max(in.BarExtent, 0);
  // The client with no scroll bar at all.
  const int outerW = std::max(in.ClientWidth, 0) + (in.VBarShown ? ext : 0);
  const int outerH = std::max(in.ClientHeight, 0) + (in.HBarShown ? ext : 0);
  out.HasPicture = in.PictureWidth > 0 && in.PictureHeight > 0;
  // Without a picture the whole outer area becomes client, and the display fields stay 0.
  if (!out.HasPicture) {
    out.ClientWidth = outerW;
    out.ClientHeight = outerH;
    return out;
  }
  out.PictureWidth = in.PictureWidth;
  out.PictureHeight = in.PictureHeight;

  bool h = in.HBarShown, v = in.VBarShown;
  int dw = 0, dh = 0;
  // Fit mode 2 never scrolls, so it is laid out once for the outer area with both bars off.
  if (in.FitMode == 2) {
    h = v = false;
    TDisplayLayoutInput pass = in;
    pass.ClientWidth = outerW;
    pass.ClientHeight = outerH;
    pass.HBarShown = pass.VBarShown = false;
    DisplaySizeFor(pass, dw, dh);
  } else {
    // Each change of the bars changes the client, which lays the picture out again; the
    // displayed size settles after a pass or two (fit mode 0 does not depend on the client).
    for (int iteration = 0; iteration < 4; ++iteration) {
      // There are at most four passes; if the bars have not settled by then, the bars decided last
      // are kept.
      TDisplayLayoutInput pass = in;
      pass.HBarShown = h;
      pass.VBarShown = v;
      pass.ClientWidth = outerW - (v ? ext : 0);
      pass.ClientHeight = outerH - (h ? ext : 0);
      DisplaySizeFor(pass, dw, dh);
      // Bars are decided afresh (not from the bars shown now), so a picture that fits once both
      // bars are gone loses both.
      bool nh = false, nv = false;
      // Two rounds let a bar found in the first round bring in the other. With a 500 x 500 outer
      // area, extent 17 and a 490 x 510 display, round one finds no horizontal bar but a vertical
      // one; round two sees 490 > 483 and adds the horizontal bar.
      for (int rangePass = 0; rangePass < 2; ++rangePass) {
        nh = dw > outerW - (nv ? ext : 0);
        nv = dh > outerH - (nh ? ext : 0);
      }
      // Stops once a pass reproduces the bars it was laid out with.
      if (nh == h && nv == v) break;
      h = nh;
      v = nv;
    }
  }
  out.DisplayWidth = dw;
  out.DisplayHeight = dh;
  out.HBar = h;
  out.VBar = v;
  out.ClientWidth = std::max(outerW - (v ? ext : 0), 0);
  out.ClientHeight = std::max(outerH - (h ? ext : 0), 0);
  // The range is how far the picture overhangs the client; it is 0 without a bar.
  out.HRange = h ? std::max(dw - out.ClientWidth, 0) : 0;
  out.VRange = v ? std::max(dh - out.ClientHeight, 0) : 0;
  // Centring only applies on an axis without a bar; a scrolled axis keeps offset 0.
  if (in.Centre) {
    if (!h) out.OffsetX = (out.ClientWidth - dw) / 2;
    if (!v) out.OffsetY = (out.ClientHeight - dh) / 2;
  }
  return out;
}

std::string ZoomText(const TDisplayLayout& layout) {
  if (!layout.HasPicture) return {};
  if (layout.FitMode == 1 || layout.FitMode == 2)
    return std::to_string(int64_t{layout.DisplayWidth} * 100 / layout.PictureWidth) + "%";
  if (layout.Zoom >= 0) return std::to_string(layout.Zoom + 1) + " : 1";
  // Zoom -3 gives "1 : 4".
  return "1 : " + std::to_string(1 - layout.Zoom);
}

namespace {

// Display position along one axis to picture position.
int DisplayToPictureAxis(const TDisplayLayout& layout, int u, int pictureLength, int displayLength) {
  int64_t p = u;
  if (layout.FitMode == 1 || layout.FitMode == 2) {
    // The last display pixel is pinned to the last picture pixel, which truncation would miss. For
    // a picture of 1000 shown at 483, u = 241 gives 498, and u = 482 gives 999 instead of 997.
    p = u == displayLength - 1 ? pictureLength - 1 : int64_t{u} * pictureLength / displayLength;
  } else if (layout.Zoom > 0) {
    p = u / (layout.Zoom + 1);
  } else if (layout.Zoom < 0) {
    // At zoom -3, u = 10 gives picture position 40.
    p = u == displayLength - 1 ? pictureLength - 1 : int64_t{u} * (1 - layout.Zoom);
  }
  return static_cast<int>(std::clamp<int64_t>(p, 0, pictureLength - 1));
}

// Picture position to display position, without the final clamp.
int64_t PictureToDisplayAxis(const TDisplayLayout& layout, int64_t p, int pictureLength, int displayLength) {
  if (layout.FitMode == 1 || layout.FitMode == 2)
    return (p * displayLength + pictureLength - 1) / pictureLength;
  if (layout.Zoom > 0) return p * (layout.Zoom + 1);
  if (layout.Zoom < 0) return p / (1 - layout.Zoom);
  return p;
}

}  // namespace

bool DisplayClientToPicture(const TDisplayLayout& layout, int scrollX, int scrollY, int& x, int& y) {
  if (!layout.HasPicture) {
    x = y = 0;
    return false;
  }
  // Removes the centring offset and then clamps into the displayed picture; `on` records whether
  // the clamp left the point unchanged.
  int u = x - layout.OffsetX, v = y - layout.OffsetY;
  const int cu = std::clamp(u, 0, layout.DisplayWidth - 1), cv = std::clamp(v, 0, layout.DisplayHeight - 1);
  const bool on = cu == u && cv == v;
  u = cu;
  v = cv;
  // Scroll positions are clamped to the ranges and added only for visible bars.
  if (layout.HBar) u = std::min(u + std::clamp(scrollX, 0, layout.HRange), layout.DisplayWidth - 1);
  if (layout.VBar) v = std::min(v + std::clamp(scrollY, 0, layout.VRange), layout.DisplayHeight - 1);
  x = DisplayToPictureAxis(layout, u, layout.PictureWidth, layout.DisplayWidth);
  y = DisplayToPictureAxis(layout, v, layout.PictureHeight, layout.DisplayHeight);
  return on;
}

void DisplayPictureToDisplay(const TDisplayLayout& layout, int& x, int& y) {
  if (!layout.HasPicture) {
    x = y = 0;
    return;
  }
  x = static_cast<int>(std::clamp<int64_t>(
      PictureToDisplayAxis(layout, x, layout.PictureWidth, layout.DisplayWidth), 0, layout.DisplayWidth - 1));
  y = static_cast<int>(
      std::clamp<int64_t>(PictureToDisplayAxis(layout, y, layout.PictureHeight, layout.DisplayHeight), 0,
                          layout.DisplayHeight - 1));
}

void SelectionFrameDisplay(const TDisplayLayout& layout, const TSelCorners& corners, int& left, int& top,
                           int& right, int& bottom) {
  TSelCorners c = corners;
  NormaliseCorners(c);
  left = c.X1;
  top = c.Y1;
  DisplayPictureToDisplay(layout, left, top);
  auto farEdge = [&](int p, int pictureLength, int displayLength) {
    // When the picture is enlarged, the far edge is the last display pixel of picture pixel p: at
    // zoom 3 (x4), p = 5 ends at 6 * 4 - 1 = 23. Otherwise p maps like the near corner.
    const bool enlarged = displayLength > pictureLength;
    int64_t d = enlarged ? PictureToDisplayAxis(layout, int64_t{p} + 1, pictureLength, displayLength) - 1
                         : PictureToDisplayAxis(layout, p, pictureLength, displayLength);
    return static_cast<int>(std::clamp<int64_t>(d, 0, displayLength - 1));
  };
  // DisplayPictureToDisplay has already zeroed left and top in this case.
  if (!layout.HasPicture) {
    right = bottom = 0;
    return;
  }
  right = farEdge(c.X2, layout.PictureWidth, layout.DisplayWidth);
  bottom = farEdge(c.Y2, layout.PictureHeight, layout.DisplayHeight);
}

void ScrollToDisplayPoint(const TDisplayLayout& layout, int x, int y, int& scrollX, int& scrollY) {
  scrollX = layout.HBar ? std::clamp(x, 0, layout.HRange) : 0;
  scrollY = layout.VBar ? std::clamp(y, 0, layout.VRange) : 0;
}

void NormaliseCorners(TSelCorners& c) {
  if (c.X1 > c.X2) std::swap(c.X1, c.X2);
  if (c.Y1 > c.Y2) std::swap(c.Y1, c.Y2);
}

void SelectionRectOf(const TSelCorners& corners, int& x, int& y, int& w, int& h) {
  TSelCorners c = corners;
  NormaliseCorners(c);
  x = c.X1;
  y = c.Y1;
  w = c.X2 - c.X1 + 1;
  h = c.Y2 - c.Y1 + 1;
}

THandleCursor THandle::Cursor() const {
  // Grabbing both first or both second coordinates means the top-left or bottom-right corner, a
  // NW-SE diagonal; mixed grabs give the other diagonal.
  if (GrabX != 0 && GrabY != 0)
    return GrabX == GrabY ? THandleCursor::DiagonalNwSe : THandleCursor::DiagonalNeSw;
  if (GrabX != 0) return THandleCursor::Horizontal;
  if (GrabY != 0) return THandleCursor::Vertical;
  return THandleCursor::None;
}

int HandleTolerance(const TDisplayLayout& layout) {
  if (!layout.HasPicture || layout.DisplayWidth <= 0) return 2;
  // About ten display pixels expressed in picture pixels: a picture 1000 wide shown at 483 gives
  // 20.
  return std::max<int>(static_cast<int>(int64_t{layout.PictureWidth} * 10 / layout.DisplayWidth), 2);
}

THandle HitTestHandle(const TSelCorners& c, int px, int py, int tolerance) {
  THandle handle;
  const int64_t g = tolerance, x = px, y = py;
  // Points more than g - 1 outside the selection grab nothing.
  if (x < c.X1 - (g - 1) || x > c.X2 + (g - 1) || y < c.Y1 - (g - 1) || y > c.Y2 + (g - 1)) return handle;
  auto near = [&](int64_t a, int64_t b) { return (a > b ? a - b : b - a) < g; };
  // Comparing with the midpoint lets a point grab only the nearer edge, so a selection narrower
  // than the tolerance never grabs both sides; the midpoint itself goes to the first edge.
  if (2 * x <= int64_t{c.X1} + c.X2) {
    if (near(x, c.X1)) handle.GrabX = 1;
  } else if (near(x, c.X2)) {
    handle.GrabX = 2;
  }
  if (2 * y <= int64_t{c.Y1} + c.Y2) {
    if (near(y, c.Y1)) handle.GrabY = 1;
  } else if (near(y, c.Y2)) {
    handle.GrabY = 2;
  }
  return handle;
}

void MoveHandle(TSelCorners& c, const THandle& handle, int px, int py) {
  // Corners may cross here and end up unordered; NormaliseCorners orders them again.
  if (handle.GrabX == 1) c.X1 = px;
  if (handle.GrabX == 2) c.X2 = px;
  if (handle.GrabY == 1) c.Y1 = py;
  if (handle.GrabY == 2) c.Y2 = py;
}

int AutoScrollPosition(int pos, int clientLength, int scroll, int range) {
  // At or beyond the low edge, the position moves back by 10 but not below 0, so scroll 5 becomes
  // 0.
  if (pos <= 0 && scroll > 0) return std::max(scroll - kAutoScrollStep, 0);
  if (pos >= clientLength && scroll < range) return std::min(scroll + kAutoScrollStep, range);
  return scroll;
}

void NeededPictureSize(const TDisplayLayoutInput& box, uint32_t width, uint32_t height, uint32_t& needWidth,
                       uint32_t& needHeight) {
  needWidth = width;
  needHeight = height;
  // The zoom modes keep the true size.
  if (box.FitMode != 1 && box.FitMode != 2) return;
  TDisplayLayoutInput in = box;
  // Clamped so the uint32_t sizes fit the int fields.
  in.PictureWidth = static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
  in.PictureHeight = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
  const TDisplayLayout layout = ComputeDisplayLayout(in);
  const int slack = in.BarExtent;
  // Example: a width shown at 483 with extent 17 needs 500, never more than the true width and
  // never less than 1.
  needWidth = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{layout.DisplayWidth} + slack, 1, width));
  needHeight = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{layout.DisplayHeight} + slack, 1, height));
}
