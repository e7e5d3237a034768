// Pictures the display and resampling tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/pixel_buffer.h"

namespace orvtest {

// A picture whose every pixel differs from its neighbours in all three channels.
inline TPixelBuffer MakePatternPicture(int w, int h) {
  TPixelBuffer p;
  EXPECT_TRUE(AllocPixelBuffer(p, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 10));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      PixelRow(p, y)[x] = uint32_t((x * 37 + y * 11) & 0xFF) << 16 | uint32_t((x * 7 + y * 53) & 0xFF) << 8 |
                          uint32_t((x * 91 + y * 29 + 5) & 0xFF);
  return p;
}

}  // namespace orvtest
