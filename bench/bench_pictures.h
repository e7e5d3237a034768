// Pictures the benchmarks share: red and green ramps across the picture with noise in blue, so
// that no kernel meets long runs of equal pixels. Header only; the caller frees the buffer.
#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"

inline TPixelBuffer MakeBenchPicture(int w, int h) {
  TPixelBuffer p;
  AllocPixelBuffer(p, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 10);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = PixelRow(p, y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | (seed >> 24);
    }
  }
  return p;
}
