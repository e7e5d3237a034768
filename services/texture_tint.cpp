/*
 * Shifts the colour channels of every pixel in place, in one pass over count words.
 */
#include "services/texture_tint.h"

#include <algorithm>

void TintPixels(uint32_t* pixels, size_t count, uint8_t buttonRed, uint8_t buttonGreen, uint8_t buttonBlue) {
  // Indexed by byte position (0 blue, 1 green, 2 red): button red 200 gives +6, so red 252 clamps
  // to 255; button red 150 turns red 100 into 56.
  const int shift[3] = {buttonBlue - 194, buttonGreen - 194, buttonRed - 194};
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      int v = static_cast<int>((p >> (8 * c)) & 0xFF) + shift[c];
      out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * c);
    }
    pixels[i] = out;
  }
}
