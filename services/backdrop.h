// The backdrop picture of dialog panels: a tinted texture (style 0) or the button-face colour
// (styles 1 and 2); styles 0 and 1 shade the panel's bevels and light the whole picture from the
// top left with a four-corner gradient (weight 26 of 256, white, grey, grey, black); style 0 adds
// fine stripes (band height 1, amount 3). Style 2 is the flat button face alone.
//
// Bevels come with their rectangle, Tag and whether they are lowered boxes: a Tag in 1000..1199
// shifts the rectangle's channels by Tag - 1100 (the dialogs use 1112, +12); another Tag darkens a
// lowered box by 15 and leaves other bevels alone.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixel_buffer.h"

struct TBackdropBevel {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  int32_t Tag = 0;
  bool LoweredBox = false;
};

// buffer (empty on entry: it is overwritten) := a new width x height picture drawn in the style; `texture`
// (may be empty) is tiled for style 0 (the button face when it is empty). False (buffer empty) for an empty
// size or when memory is not to be had; sizes past 8192 on a side are refused as well.
bool MakeBackdrop(TPixelBuffer& buffer, int32_t width, int32_t height, int32_t style,
                  const TPixelBuffer& texture, uint32_t buttonFace,
                  const std::vector<TBackdropBevel>& bevels);

// The reuse rule: a backdrop drawn at that size with that style (its Tag) is kept and only moved.
constexpr bool BackdropReusable(int32_t oldWidth, int32_t oldHeight, int32_t oldStyle, int32_t width,
                                int32_t height, int32_t style) {
  return oldWidth == width && oldHeight == height && oldStyle == style;
}

// The next style of Ctrl+period (+1) and Ctrl+comma (-1): 0, 1, 2 with wrap-around.
constexpr int32_t CycleBackdropStyle(int32_t style, int32_t direction) {
  return ((style + direction) % 3 + 3) % 3;
}
