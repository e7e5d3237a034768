#include "browser/display_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/resample.h"

int EffectiveScrollX(const TDisplayLayout& layout, int scrollX) {
  return layout.HBar ? std::clamp(scrollX, 0, layout.HRange) : 0;
}
int EffectiveScrollY(const TDisplayLayout& layout, int scrollY) {
  return layout.VBar ? std::clamp(scrollY, 0, layout.VRange) : 0;
}

TVisiblePart VisiblePart(const TDisplayLayout& layout, int scrollX, int scrollY) {
  TVisiblePart part;
  if (!layout.HasPicture) return part;
  part.TargetX = layout.OffsetX;
  part.TargetY = layout.OffsetY;
  part.SourceX = EffectiveScrollX(layout, scrollX);
  part.SourceY = EffectiveScrollY(layout, scrollY);
  part.Width = layout.DisplayWidth - part.SourceX;
  part.Height = layout.DisplayHeight - part.SourceY;
  if (!ClipToTarget(part.TargetX, part.TargetY, part.SourceX, part.SourceY, part.Width, part.Height,
                    layout.ClientWidth, layout.ClientHeight)) {
    part.Width = part.Height = 0;
  }
  return part;
}

TDisplayRenderer::~TDisplayRenderer() { FreePixelBuffer(scaled_); }

void TDisplayRenderer::DiscardScaledCopy() {
  FreePixelBuffer(scaled_);
  scaled_ = TPixelBuffer{};
  haveLast_ = false;
  frameIntact_ = false;
  held_ = false;
}

bool TDisplayRenderer::ShrinksWhole(const TDisplayLayout& layout) {
  const int w = layout.PictureWidth, h = layout.PictureHeight;
  if (layout.FitMode == 2) return layout.DisplayWidth < w && layout.DisplayHeight < h;
  if (layout.FitMode == 1) return layout.DisplayWidth <= w && layout.DisplayHeight <= h;
  return layout.Zoom < 0;
}

bool TDisplayRenderer::ShrinkIntoDisplay(const TPixelBuffer& picture, const TDisplayLayout& layout,
                                         TPixelBuffer& display, int tx, int ty) {
  const int w = static_cast<int>(picture.Width), h = static_cast<int>(picture.Height);
  if (layout.FitMode != 0)
    return ShrinkInto(0, 0, w, h, picture, layout.DisplayWidth, layout.DisplayHeight, display, tx, ty);
  const int f = 1 - layout.Zoom;
  // ShrinkByFactors gives W div f x H div f (at least 1 x 1): it must be the laid-out size.
  if (std::max(1, w / f) != layout.DisplayWidth || std::max(1, h / f) != layout.DisplayHeight) return false;
  return ShrinkByFactorsInto(0, 0, w, h, picture, f, f, display, tx, ty);
}

namespace {

// The same picture scaled the same way into the same display: only where it lies (and the
// background around it) may differ.
bool SameScaling(const TRenderParams& a, TRenderParams b) {
  b.OffsetX = a.OffsetX;
  b.OffsetY = a.OffsetY;
  b.ScrollX = a.ScrollX;
  b.ScrollY = a.ScrollY;
  b.Background = a.Background;
  return a == b;
}

}  // namespace

bool TDisplayRenderer::HoldsScaledCopy(const TRenderParams& params, const TVisiblePart& part) const {
  if (!held_ || !frameIntact_) return false;
  // All but the background as held.
  TRenderParams same = params;
  same.Background = heldParams_.Background;
  return same == heldParams_ && part == heldPart_;
}

void TDisplayRenderer::KeepScaledCopy(const TPixelBuffer& display) {
  if (!scaled_.Empty() || !HoldsScaledCopy(last_, lastPart_) || display.Pixels != last_.Display) return;
  if (!AllocPixelBuffer(scaled_, static_cast<uint32_t>(heldPart_.Width), static_cast<uint32_t>(heldPart_.Height),
                        10)) {
    scaled_ = TPixelBuffer{};
    return;
  }
  CopyRect(display, 0, 0, scaled_, heldPart_.Height, heldPart_.Width, heldPart_.TargetY, heldPart_.TargetX);
}

bool TDisplayRenderer::EnsureScaledCopy(const TPixelBuffer& picture, const TDisplayLayout& layout) {
  const auto dw = static_cast<uint32_t>(layout.DisplayWidth),
             dh = static_cast<uint32_t>(layout.DisplayHeight);
  if (!scaled_.Empty() && scaled_.Width == dw && scaled_.Height == dh) return true;
  FreePixelBuffer(scaled_);
  scaled_ = TPixelBuffer{};
  const int w = static_cast<int>(picture.Width), h = static_cast<int>(picture.Height);
  bool ok = false;
  if (layout.FitMode == 2) {
    if (layout.DisplayWidth < w && layout.DisplayHeight < h)
      ok = ShrinkTo(0, 0, w, h, picture, layout.DisplayWidth, layout.DisplayHeight, scaled_);
    else if (layout.DisplayWidth >= w && layout.DisplayHeight >= h)
      ok = EnlargeTo(0, 0, w, h, picture, layout.DisplayWidth, layout.DisplayHeight, scaled_);
    else
      ok = ResizeTo(layout.DisplayWidth, layout.DisplayHeight, picture, scaled_);
  } else if (layout.FitMode == 1) {
    ok = ResizeTo(layout.DisplayWidth, layout.DisplayHeight, picture, scaled_);
  } else {
    const int f = 1 - layout.Zoom;
    ok = ShrinkByFactors(0, 0, w, h, picture, f, f, scaled_);
  }
  // A copy of another size than the layout's would be read out of bounds: drop it.
  if (ok && (scaled_.Width != dw || scaled_.Height != dh)) ok = false;
  if (!ok) {
    FreePixelBuffer(scaled_);
    scaled_ = TPixelBuffer{};
  }
  return ok;
}

namespace {

// Fills the display buffer except the visible part with the colour.
void FillAround(TPixelBuffer& display, const TVisiblePart& part, uint32_t colour) {
  const int cw = static_cast<int>(display.Width), ch = static_cast<int>(display.Height);
  if (part.Empty()) {
    FillRect(0, 0, cw, display, colour, ch);
    return;
  }
  FillRect(0, 0, cw, display, colour, part.TargetY);
  FillRect(0, part.TargetY + part.Height, cw, display, colour, ch - part.TargetY - part.Height);
  FillRect(0, part.TargetY, part.TargetX, display, colour, part.Height);
  FillRect(part.TargetX + part.Width, part.TargetY, cw - part.TargetX - part.Width, display, colour,
           part.Height);
}

}  // namespace

bool TDisplayRenderer::DrawRegion(const TPixelBuffer& picture, const TDisplayLayout& layout, bool smooth,
                                  int sx, int sy, int w, int h, TPixelBuffer& display, int tx, int ty) {
  const bool direct = (layout.FitMode == 0 && layout.Zoom == 0) ||
                      (layout.FitMode == 2 && layout.DisplayWidth == layout.PictureWidth &&
                       layout.DisplayHeight == layout.PictureHeight);
  if (direct) {
    CopyRect(picture, tx, ty, display, h, w, sy, sx);
    return true;
  }
  if (layout.FitMode == 0 && layout.Zoom > 0) {
    const int f = layout.Zoom + 1;
    if (smooth) return EnlargePartInto(picture, f, sx, sy, w, h, display, tx, ty);
    return ReplicatePartInto(picture, f, sx, sy, w, h, display, tx, ty);
  }
  // The whole scaled picture in view and no scaled copy yet: it is shrunk straight into the
  // display, and a copy is only made when a later rendering needs it (KeepScaledCopy).
  if (scaled_.Empty() && sx == 0 && sy == 0 && w == layout.DisplayWidth && h == layout.DisplayHeight &&
      ShrinksWhole(layout) && ShrinkIntoDisplay(picture, layout, display, tx, ty)) {
    held_ = true;
    return true;
  }
  if (!EnsureScaledCopy(picture, layout)) return false;
  CopyRect(scaled_, tx, ty, display, h, w, sy, sx);
  return true;
}

bool TDisplayRenderer::Render(const TPixelBuffer& picture, const TDisplayLayout& layout, int scrollX,
                              int scrollY, bool smooth, uint32_t background, TPixelBuffer& display,
                              bool force) {
  if (display.Empty()) return false;
  background &= 0xFFFFFF;
  const bool hasPicture = layout.HasPicture && !picture.Empty() &&
                          picture.Width == static_cast<uint32_t>(layout.PictureWidth) &&
                          picture.Height == static_cast<uint32_t>(layout.PictureHeight);
  TRenderParams params;
  params.Display = display.Pixels;
  params.DisplayBufferWidth = display.Width;
  params.DisplayBufferHeight = display.Height;
  params.Background = background;
  if (hasPicture) {
    params.Picture = picture.Pixels;
    params.PictureWidth = picture.Width;
    params.PictureHeight = picture.Height;
    params.FitMode = layout.FitMode;
    params.Zoom = layout.Zoom;
    params.Smooth = smooth && layout.FitMode == 0 && layout.Zoom > 0;
    params.DisplayWidth = layout.DisplayWidth;
    params.DisplayHeight = layout.DisplayHeight;
    params.OffsetX = layout.OffsetX;
    params.OffsetY = layout.OffsetY;
    params.ScrollX = EffectiveScrollX(layout, scrollX);
    params.ScrollY = EffectiveScrollY(layout, scrollY);
  }
  if (!force && haveLast_ && params == last_) return false;

  // The layout was made for a client of the display buffer's size; clip to the buffer anyway.
  TDisplayLayout clipped = layout;
  clipped.ClientWidth = static_cast<int>(display.Width);
  clipped.ClientHeight = static_cast<int>(display.Height);
  const TVisiblePart part = hasPicture ? VisiblePart(clipped, scrollX, scrollY) : TVisiblePart{};

  // The display may hold the scaled picture of the last frame instead of a scaled copy: a frame that
  // shows it in the same place needs nothing drawn there, any other takes a copy of it first.
  const bool heldInPlace = scaled_.Empty() && HoldsScaledCopy(params, part);
  if (!heldInPlace) {
    if (held_ && SameScaling(heldParams_, params)) KeepScaledCopy(display);
    held_ = false;
  }

  // Scrolling: where only the scroll positions changed and the display still holds the last frame,
  // the part both frames show is moved and only the uncovered strips are drawn.
  TRenderParams scrolled = last_;
  scrolled.ScrollX = params.ScrollX;
  scrolled.ScrollY = params.ScrollY;
  const int dx = part.SourceX - lastPart_.SourceX, dy = part.SourceY - lastPart_.SourceY;
  const bool reuse = !force && haveLast_ && frameIntact_ && !part.Empty() && scrolled == params &&
                     part.TargetX == lastPart_.TargetX && part.TargetY == lastPart_.TargetY &&
                     part.Width == lastPart_.Width && part.Height == lastPart_.Height &&
                     std::abs(dx) < part.Width && std::abs(dy) < part.Height;
  last_ = params;
  lastPart_ = part;
  haveLast_ = true;
  frameIntact_ = false;

  bool drawn = false;
  if (reuse) {
    const int keptW = part.Width - std::abs(dx), keptH = part.Height - std::abs(dy);
    CopyRect(display, part.TargetX + std::max(-dx, 0), part.TargetY + std::max(-dy, 0), display, keptH, keptW,
             part.TargetY + std::max(dy, 0), part.TargetX + std::max(dx, 0));
    drawn = true;
    // The columns that came into view, then the rows that came into view beside them.
    const int colX = dx > 0 ? part.Width - dx : 0, colW = std::abs(dx);
    if (colW > 0)
      drawn = DrawRegion(picture, layout, params.Smooth, part.SourceX + colX, part.SourceY, colW, part.Height,
                         display, part.TargetX + colX, part.TargetY);
    const int rowY = dy > 0 ? part.Height - dy : 0, rowH = std::abs(dy);
    const int restX = dx < 0 ? colW : 0;
    if (drawn && rowH > 0)
      drawn = DrawRegion(picture, layout, params.Smooth, part.SourceX + restX, part.SourceY + rowY, keptW,
                         rowH, display, part.TargetX + restX, part.TargetY + rowY);
  } else if (heldInPlace) {
    FillAround(display, part, background);
    drawn = true;
  } else {
    // The picture first: a shrink straight into a fresh display takes the first touches of its
    // pages on the worker threads.
    if (!part.Empty())
      drawn = DrawRegion(picture, layout, params.Smooth, part.SourceX, part.SourceY, part.Width, part.Height,
                         display, part.TargetX, part.TargetY);
    FillAround(display, part, background);
    if (part.Empty()) return true;
  }
  if (!drawn) FillRect(part.TargetX, part.TargetY, part.Width, display, background, part.Height);
  frameIntact_ = drawn;
  if (held_) {
    heldParams_ = params;
    heldPart_ = part;
  }
  return true;
}

void DrawSelectionFrame(TPixelBuffer& display, const TDisplayLayout& layout, int scrollX, int scrollY,
                        const TSelCorners& corners) {
  if (display.Empty() || display.Width == 0 || display.Height == 0 || !layout.HasPicture) return;
  int l, t, r, b;
  SelectionFrameDisplay(layout, corners, l, t, r, b);
  const int dx = layout.OffsetX - EffectiveScrollX(layout, scrollX);
  const int dy = layout.OffsetY - EffectiveScrollY(layout, scrollY);
  l += dx;
  r += dx;
  t += dy;
  b += dy;
  TClipBounds bounds;
  bounds.Left = 0;
  bounds.Top = 0;
  bounds.Right = static_cast<int32_t>(display.Width) - 1;
  bounds.Bottom = static_cast<int32_t>(display.Height) - 1;
  const int lines[4][4] = {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
  for (const auto& line : lines) {
    int32_t x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];
    if (ClipLine(x1, y1, x2, y2, bounds)) DrawLine(x1, y1, x2, display, MarqueeColour, y2);
  }
}
