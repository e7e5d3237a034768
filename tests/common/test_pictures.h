// Pictures the display and resampling tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/picture_cache.h"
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

// The scale of the picture of `path` in the picture cache that a view taking any reduction would
// get (1 full, 2, 4 or 8 reduced); 0 when the cache holds none. Looking takes nothing out.
inline int CachedViewScale(const std::string& path) { return PictureCache().CachedScale(path, 8); }

}  // namespace orvtest
