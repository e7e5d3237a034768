// Channel mixing and the pixel content of the colour dialog.
//
// MixChannels recombines bytes 0..2 of each pixel of a rectangle through a 3 x 3 integer matrix with
// one divisor per output byte (0 is used as 1); quotients truncate toward zero and are clamped to a
// byte. RgbToYuvExact and YuvToRgbExact are the rounded floating-point conversions of the colour
// dialog; FillColourPlane and FillColourStrip draw its 256 x 256 plane and 23 x 256 strip.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/pixel_buffer.h"

// coefficients[k] = {weight of byte 0, weight of byte 1, weight of byte 2} for output byte k;
// divisors[k] divides output byte k. The rectangle is clipped to the buffer; the fourth byte is kept.
void MixChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h,
                 const std::array<int32_t, 3>& divisors,
                 const std::array<std::array<int32_t, 3>, 3>& coefficients);

// The mixer dialog's matrix in displayed order: column c (output channel) over rows r (input
// channels), channels ordered R, G, B in RGB and Y, U(Cb), V(Cr) otherwise. Fills the pixel-order
// arguments of MixChannels from it.
struct MixerMatrix {
  int32_t K[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // K[column][row]
  int32_t D[3] = {1, 1, 1};
};
void MixerArguments(const MixerMatrix& matrix, bool rgb, std::array<int32_t, 3>& divisors,
                    std::array<std::array<int32_t, 3>, 3>& coefficients);
// The caption of a column's button and the divisor it sets: the column's sum, 1 when it is 0.
int32_t MixerColumnSum(const MixerMatrix& matrix, int column);

struct Triple {
  int32_t A, B, C;
  bool operator==(const Triple&) const = default;
};
// Y, U, V of R, G, B, each rounded to nearest and clamped to 0..255.
Triple RgbToYuvExact(int32_t red, int32_t green, int32_t blue);
// R, G, B of Y, U, V, each rounded to nearest and clamped to 0..255.
Triple YuvToRgbExact(int32_t y, int32_t u, int32_t v);

// Display modes of the colour dialog: 0 "UV  Y" (values Y, U, V), 1 "GB  R", 2 "RB  G", 3 "RG  B"
// (values R, G, B).
constexpr int32_t ColourPlaneSize = 256;
constexpr int32_t ColourStripWidth = 23;
// The colour (pixel order) the dialog previews for the three values of a mode.
uint32_t ColourDialogPreview(int mode, int32_t v1, int32_t v2, int32_t v3);
// Allocates (freeing a buffer of another size first, unless it is already 256 x 256) and fills the plane: at
// column x, row y the colour whose vertical-axis channel is 255 - y, horizontal-axis channel x and third
// channel the strip's value. False when memory is not to be had or the mode is unknown.
bool FillColourPlane(int mode, int32_t v1, int32_t v2, int32_t v3, TPixelBuffer& plane);
// Allocates (when not already 23 x 256) and fills the strip: row y holds the colour whose strip
// channel is 255 - y and whose other channels are the current values.
bool FillColourStrip(int mode, int32_t v1, int32_t v2, int32_t v3, TPixelBuffer& strip);
