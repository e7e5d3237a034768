/*
 * Keeps one shared colour-choice state and converts between a packed 0xRRGGBB colour and three
 * channel values: YUV in mode 0, RGB in modes 1 to 3. Per mode, kAxes maps the values onto a
 * picker: one channel runs down the plane (inverted, so 255 is at the top), one runs across it,
 * and the third runs along the strip.
 */
#include "editor/colour_choice.h"

#include <algorithm>

#include "editor/ops/mixer.h"

TColourChoiceState& ColourChoiceState() {
  static TColourChoiceState state;
  return state;
}

void LoadColourValues(TColourChoiceState& state, uint32_t colour) {
  // For example, 0x336699 gives r 51, g 102, b 153.
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  if (state.Mode == 0) {
    const Triple yuv = RgbToYuvExact(r, g, b);
    state.V[0] = yuv.A;
    state.V[1] = yuv.B;
    state.V[2] = yuv.C;
  } else {
    state.V[0] = r;
    state.V[1] = g;
    state.V[2] = b;
  }
}

void ChangeColourMode(TColourChoiceState& state, int mode) {
  // The colour is previewed in the old mode before the switch, so the values are re-read in the
  // new mode.
  const uint32_t colour = ColourDialogPreview(state.Mode, state.V[0], state.V[1], state.V[2]);
  state.Mode = std::clamp(mode, 0, 3);
  LoadColourValues(state, colour);
}

namespace {
// Indexes of the vertical, horizontal and strip channels per mode.
constexpr int kAxes[4][3] = {{1, 2, 0}, {1, 2, 0}, {0, 2, 1}, {0, 1, 2}};
}  // namespace

// For example, in mode 2 x is V[2] and y is 255 - V[0], so V[0] = 200 puts the cross-hair at y 55.
void CrossHairPoint(const TColourChoiceState& state, int32_t& x, int32_t& y) {
  const int m = std::clamp(state.Mode, 0, 3);
  x = state.V[kAxes[m][1]];
  y = 255 - state.V[kAxes[m][0]];
}

void SetFromPlane(TColourChoiceState& state, int32_t x, int32_t y) {
  const int m = std::clamp(state.Mode, 0, 3);
  state.V[kAxes[m][0]] = 255 - std::clamp(y, 0, 255);
  state.V[kAxes[m][1]] = std::clamp(x, 0, 255);
}

void SetFromStrip(TColourChoiceState& state, int32_t y) {
  state.V[kAxes[std::clamp(state.Mode, 0, 3)][2]] = 255 - std::clamp(y, 0, 255);
}

int32_t StripValue(const TColourChoiceState& state) {
  return state.V[kAxes[std::clamp(state.Mode, 0, 3)][2]];
}

void DrawCrossHair(TPixelBuffer& plane, int32_t cx, int32_t cy) {
  if (plane.Empty()) return;
  // The centre and the pixels one away are left bare. The arm colour changes every two pixels:
  // black at distances 2 and 3, white at 4 and 5, and so on up to black at 10.
  for (int32_t d = 2; d <= 10; ++d) {
    const uint32_t colour = ((d / 2) % 2 == 1) ? 0x000000 : 0xFFFFFF;
    const int32_t points[4][2] = {{cx - d, cy}, {cx + d, cy}, {cx, cy - d}, {cx, cy + d}};
    for (const auto& p : points) {
      if (p[0] < 0 || p[1] < 0 || p[0] >= int32_t(plane.Width) || p[1] >= int32_t(plane.Height)) continue;
      PixelRow(plane, p[1])[p[0]] = colour;
    }
  }
}
