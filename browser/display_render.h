// Rendering of the picture display box into its off-screen 32-bit buffer, without Qt.
//
// TDisplayRenderer fills a display buffer of exactly the client size from a picture, a layout
// (display_layout.h) and the scroll positions:
//   - the area not covered by the picture gets the background colour;
//   - fit mode 2 copies the picture, or a scaled copy made once per layout (ShrinkTo when both
//     sides shrink, EnlargeTo when both grow);
//   - where the whole of a shrunk picture is in view and there is no scaled copy yet, the picture
//     is shrunk straight into the display instead (ShrinkInto, ShrinkByFactorsInto: the same
//     pixels); the copy is taken from the display when a later rendering needs it;
//   - fit mode 1 copies the visible part of a scaled copy made once per layout with ResizeTo;
//   - zoom 0 copies the visible part of the picture;
//   - zoom n < 0 copies the visible part of a copy reduced once per layout with ShrinkByFactors;
//   - zoom n > 0 magnifies only the visible part: pixel replication (ReplicatePartInto), or with
//     smoothing the visible part of the whole picture's EnlargeTo by n + 1 (EnlargePartInto), so
//     that the pixels shown never depend on the scroll position.
// A rendering whose inputs equal those of the last one is skipped unless forced. A rendering that
// only scrolls moves the part of the last frame that stays in view and draws just the strips that
// come into view (unless forced, or the display was drawn over since: DisplayDrawnOver). The
// renderer owns its scaled copy and never frees the picture or the display buffer it is given.
#pragma once

#include <cstdint>

#include "browser/display_layout.h"
#include "imaging/pixel_buffer.h"

// Everything a rendering depends on; two equal parameter sets give the same pixels.
struct TRenderParams {
  const uint8_t* Picture = nullptr;
  uint32_t PictureWidth = 0, PictureHeight = 0;
  const uint8_t* Display = nullptr;
  uint32_t DisplayBufferWidth = 0, DisplayBufferHeight = 0;
  int FitMode = 0, Zoom = 0;
  bool Smooth = false;
  int DisplayWidth = 0, DisplayHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  int ScrollX = 0, ScrollY = 0;
  uint32_t Background = 0;
  bool operator==(const TRenderParams&) const = default;
};

// The part of the display buffer the picture covers: target origin, size and the matching
// origin in display coordinates (the scaled picture's coordinates).
struct TVisiblePart {
  int TargetX = 0, TargetY = 0;
  int SourceX = 0, SourceY = 0;
  int Width = 0, Height = 0;
  bool Empty() const { return Width < 1 || Height < 1; }
  bool operator==(const TVisiblePart&) const = default;
};

// Scroll positions as the layout allows them (0 for a hidden bar).
int EffectiveScrollX(const TDisplayLayout& layout, int scrollX);
int EffectiveScrollY(const TDisplayLayout& layout, int scrollY);

TVisiblePart VisiblePart(const TDisplayLayout& layout, int scrollX, int scrollY);

class TDisplayRenderer {
 public:
  TDisplayRenderer() = default;
  ~TDisplayRenderer();
  TDisplayRenderer(const TDisplayRenderer&) = delete;
  TDisplayRenderer& operator=(const TDisplayRenderer&) = delete;

  // Frees the scaled copy; the next rendering makes a new one. Call on every layout.
  void DiscardScaledCopy();
  // Forgets the last rendering so that the next one is not skipped.
  void Invalidate() { haveLast_ = false; }
  // The display buffer was drawn over after the last rendering (marks, the selection frame): the
  // next rendering draws it whole instead of moving the last frame.
  void DisplayDrawnOver() { frameIntact_ = false; }

  // Renders into display (whose size is the client size). background is in pixel order
  // (0x00RRGGBB). An empty picture only fills the background. Returns false when skipped.
  bool Render(const TPixelBuffer& picture, const TDisplayLayout& layout, int scrollX, int scrollY,
              bool smooth, uint32_t background, TPixelBuffer& display, bool force);

  const TPixelBuffer& ScaledCopy() const { return scaled_; }
  // The display is about to be drawn over: where it holds the only scaled picture of the last frame
  // (shrunk straight into it), that picture is copied out first, so later frames need not shrink
  // again.
  void KeepScaledCopy(const TPixelBuffer& display);

 private:
  // The scaled copy of this layout is made by ShrinkTo or ShrinkByFactors.
  static bool ShrinksWhole(const TDisplayLayout& layout);
  bool ShrinkIntoDisplay(const TPixelBuffer& picture, const TDisplayLayout& layout, TPixelBuffer& display,
                         int tx, int ty);
  // The display holds the scaled picture of a frame with these parameters in this part.
  bool HoldsScaledCopy(const TRenderParams& params, const TVisiblePart& part) const;
  bool EnsureScaledCopy(const TPixelBuffer& picture, const TDisplayLayout& layout);
  // Draws the region sx, sy, w x h (display coordinates inside the visible part) at tx, ty.
  bool DrawRegion(const TPixelBuffer& picture, const TDisplayLayout& layout, bool smooth, int sx, int sy,
                  int w, int h, TPixelBuffer& display, int tx, int ty);

  TPixelBuffer scaled_;
  bool haveLast_ = false;
  TRenderParams last_;
  TVisiblePart lastPart_;
  bool frameIntact_ = false;  // the display holds exactly the last frame
  // The last frame's picture was shrunk straight into the display (there is no scaled copy): while
  // the frame is intact, the display holds the scaled picture of heldParams_ in heldPart_.
  bool held_ = false;
  TRenderParams heldParams_;
  TVisiblePart heldPart_;
};

// Draws the marquee frame of the selection into the display buffer: the corners through
// SelectionFrameDisplay, moved by the scroll positions and offsets, each line clipped to the
// buffer with ClipLine and drawn with DrawLine in MarqueeColour.
void DrawSelectionFrame(TPixelBuffer& display, const TDisplayLayout& layout, int scrollX, int scrollY,
                        const TSelCorners& corners);
