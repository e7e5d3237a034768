/*
 * Builds the colour dialog's pictures and runs its channel mixer on pixels whose bytes 0, 1 and 2
 * hold blue, green and red. Mode selects the colour space the three dialog values live in: Axes
 * decides which value is the vertical axis, the horizontal axis and the strip, and ModeColour
 * turns those three back into a pixel. FillColourPlane and FillColourStrip size their buffers
 * through Ensure and then paint every pixel. MixerArguments converts a dialog matrix into the
 * byte-ordered arrays that MixChannels applies in place.
 */
#include "editor/ops/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/ops/colour.h"

namespace {

// Rounds before clamping, so -0.4 gives 0 and 255.6 gives 255.
inline int32_t RoundClamp(double v) {
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

inline uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  // The top byte stays 0; red lands in byte 2 and blue in byte 0.
  return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
}

// In mode 0 the dialog's values are Y, U, V, drawn through the integer YUV -> RGB table.
inline uint32_t YuvPixel(int32_t y, int32_t u, int32_t v) {
  // Y goes in byte 0, U in byte 1 and V in byte 2 before the table converts the pixel.
  return ConvertPixel(
      static_cast<uint32_t>(y) | static_cast<uint32_t>(u) << 8 | static_cast<uint32_t>(v) << 16,
      YuvToRgbTable);
}

bool Ensure(TPixelBuffer& buffer, uint32_t w, uint32_t h) {
  // A buffer of the right size is reused, so repeated redraws allocate nothing.
  if (!buffer.Empty() && buffer.Width == w && buffer.Height == h) return true;
  FreePixelBuffer(buffer);
  return AllocPixelBuffer(buffer, w, h, 0);
}

// The colour with the plane's vertical, horizontal and strip channel values.
uint32_t ModeColour(int mode, int32_t vertical, int32_t horizontal, int32_t strip) {
  switch (mode) {
    case 0:
      return YuvPixel(strip, vertical, horizontal);  // Y strip, U vertical, V horizontal
    case 1:
      return Rgb(strip, vertical, horizontal);  // R strip, G vertical, B horizontal
    case 2:
      return Rgb(vertical, strip, horizontal);  // G strip, R vertical, B horizontal
    default:
      return Rgb(vertical, horizontal, strip);  // B strip, R vertical, G horizontal
  }
}

// The current values of the vertical axis, the horizontal axis and the strip of a mode.
void Axes(int mode, int32_t v1, int32_t v2, int32_t v3, int32_t& vertical, int32_t& horizontal,
          int32_t& strip) {
  switch (mode) {
    case 0:
    case 1:
      vertical = v2;
      horizontal = v3;
      strip = v1;
      break;
    case 2:
      vertical = v1;
      horizontal = v3;
      strip = v2;
      break;
    default:
      vertical = v1;
      horizontal = v2;
      strip = v3;
      break;
  }
}

}  // namespace

void MixChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h,
                 const std::array<int32_t, 3>& divisors,
                 const std::array<std::array<int32_t, 3>, 3>& coefficients) {
  if (!ClipRectToBuffer(buffer, x, y, w, h)) return;
  int64_t d[3];
  // A zero divisor acts as 1, so the division below never divides by zero.
  for (int k = 0; k < 3; ++k) d[k] = divisors[k] == 0 ? 1 : divisors[k];
  for (int32_t r = y; r < y + h; ++r) {
    uint32_t* row = PixelRow(buffer, r) + x;
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t p = row[i];
      const int64_t b[3] = {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF};
      // The top byte passes through unchanged.
      uint32_t out = p & 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        const int64_t sum = coefficients[k][0] * b[0] + coefficients[k][1] * b[1] + coefficients[k][2] * b[2];
        // Integer division truncates and negative sums clamp to 0; for example, a row {1, 1, 1}
        // with divisor 3 maps bytes 30, 60, 90 to (30 + 60 + 90) / 3 = 60.
        out |= static_cast<uint32_t>(std::clamp<int64_t>(sum / d[k], 0, 255)) << (8 * k);
      }
      row[i] = out;
    }
  }
}

void MixerArguments(const MixerMatrix& m, bool rgb, std::array<int32_t, 3>& divisors,
                    std::array<std::array<int32_t, 3>, 3>& coefficients) {
  // Displayed channel index c (0..2) -> pixel byte: RGB shows R, G, B (bytes 2, 1, 0); the other
  // spaces show bytes 0, 1, 2 in order.
  auto byteOf = [rgb](int c) { return rgb ? 2 - c : c; };
  for (int c = 0; c < 3; ++c) {
    // With rgb set, displayed row 0 (R) fills coefficients[2], and its entries K[0][0..2] go to
    // columns 2, 1 and 0.
    divisors[byteOf(c)] = m.D[c];
    for (int r = 0; r < 3; ++r) coefficients[byteOf(c)][byteOf(r)] = m.K[c][r];
  }
}

int32_t MixerColumnSum(const MixerMatrix& m, int column) {
  const int32_t sum = m.K[column][0] + m.K[column][1] + m.K[column][2];
  // Never returns 0, even when the three coefficients cancel.
  return sum == 0 ? 1 : sum;
}

Triple RgbToYuvExact(int32_t red, int32_t green, int32_t blue) {
  const double r = red, g = green, b = blue;
  // U and V are centred on 128: grey (100, 100, 100) gives 100, 128, 128 because each chroma row
  // sums to 0.
  return {RoundClamp(0.299 * r + 0.587 * g + 0.114 * b), RoundClamp(-0.146 * r - 0.288 * g + 0.434 * b + 128),
          RoundClamp(0.617 * r - 0.517 * g - 0.1 * b + 128)};
}

Triple YuvToRgbExact(int32_t y, int32_t u, int32_t v) {
  const double Y = y, U = u - 128.0, V = v - 128.0;
  return {RoundClamp(Y - 0.00094005008334057 * U + 1.1359201826383019 * V),
          RoundClamp(Y - 0.39591907669702737 * U - 0.57828879286509886 * V),
          RoundClamp(Y + 2.0411015175094202 * U - 0.0016194140091161159 * V)};
}

uint32_t ColourDialogPreview(int mode, int32_t v1, int32_t v2, int32_t v3) {
  v1 = std::clamp(v1, 0, 255);
  v2 = std::clamp(v2, 0, 255);
  v3 = std::clamp(v3, 0, 255);
  if (mode == 0) {
    const Triple rgb = YuvToRgbExact(v1, v2, v3);
    // Mode 0 previews through the double-precision inverse, not through the integer table the
    // plane uses.
    return Rgb(rgb.A, rgb.B, rgb.C);
  }
  return Rgb(v1, v2, v3);
}

bool FillColourPlane(int mode, int32_t v1, int32_t v2, int32_t v3, TPixelBuffer& plane) {
  if (mode < 0 || mode > 3 || !Ensure(plane, ColourPlaneSize, ColourPlaneSize)) return false;
  int32_t vertical, horizontal, strip;
  Axes(mode, std::clamp(v1, 0, 255), std::clamp(v2, 0, 255), std::clamp(v3, 0, 255), vertical, horizontal,
       strip);
  for (int32_t row = 0; row < ColourPlaneSize; ++row) {
    uint32_t* out = PixelRow(plane, row);
    // Row 0 carries vertical value 255, so the axis rises upward and the column index is the
    // horizontal value; of the current values, only the strip value is used.
    for (int32_t col = 0; col < ColourPlaneSize; ++col) out[col] = ModeColour(mode, 255 - row, col, strip);
  }
  return true;
}

bool FillColourStrip(int mode, int32_t v1, int32_t v2, int32_t v3, TPixelBuffer& strip) {
  if (mode < 0 || mode > 3 || !Ensure(strip, ColourStripWidth, ColourPlaneSize)) return false;
  int32_t vertical, horizontal, value;
  Axes(mode, std::clamp(v1, 0, 255), std::clamp(v2, 0, 255), std::clamp(v3, 0, 255), vertical, horizontal,
       value);
  for (int32_t row = 0; row < ColourPlaneSize; ++row) {
    // Each row's strip value runs from 255 at the top downward, with the other two values held at
    // their current settings.
    const uint32_t colour = ModeColour(mode, vertical, horizontal, 255 - row);
    uint32_t* out = PixelRow(strip, row);
    std::fill(out, out + ColourStripWidth, colour);
  }
  return true;
}
