// The colour dialog's process-wide state (display mode, channel values, swatches and the current
// swatch, kept so that the dialog reopens as it was left) and its cross-hair.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/pixel_buffer.h"

struct TColourChoiceState {
  int Mode = 0;  // 0 "UV  Y", 1 "GB  R", 2 "RB  G", 3 "RG  B"
  int32_t V[3] = {0, 128, 128};
  int CurrentSwatch = 1;  // 1..10
  std::array<uint32_t, 10> Swatches = {0xFFFFFF, 0xA0A0A0, 0x000000, 0xFF0000, 0x00FF00,
                                       0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x44A183};
};
TColourChoiceState& ColourChoiceState();

// Loads a colour (pixel order) into V1..V3 for the mode (Y, U, V through RgbToYuvExact in mode 0).
void LoadColourValues(TColourChoiceState& state, uint32_t colour);
// Switches the mode keeping the previewed colour.
void ChangeColourMode(TColourChoiceState& state, int mode);
// The plane's point of the current values: (horizontal value, 255 - vertical value).
void CrossHairPoint(const TColourChoiceState& state, int32_t& x, int32_t& y);
// Sets the vertical and horizontal channels from a point of the plane (clamped to 0..255).
void SetFromPlane(TColourChoiceState& state, int32_t x, int32_t y);
// Sets the strip's channel from a row of the strip (clamped to 0..255).
void SetFromStrip(TColourChoiceState& state, int32_t y);
int32_t StripValue(const TColourChoiceState& state);

// Draws the cross-hair at (cx, cy): for distances 2..10 from the centre one pixel in each of the
// four directions, the colour switching between black and white at every even distance (2 and 3
// black, 4 and 5 white, ...). Points outside the buffer are skipped.
void DrawCrossHair(TPixelBuffer& plane, int32_t cx, int32_t cy);
