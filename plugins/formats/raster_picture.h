// The picture the formats plug-in's own decoders give: 32-bit pixels 0xAARRGGBB, rows top first,
// and the depth the file stores its pixels in. Qt-free so that the decoders can be fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TRasterPicture {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int Depth = 0;                 // bits per pixel of the file: 1, 2, 4, 8, 15, 16, 24 or 32
  bool HasAlpha = false;         // the file carries an alpha channel
  std::vector<uint32_t> Pixels;  // Width × Height, 0xAARRGGBB (alpha 0xFF when the file has none)
  std::string Error;             // why decoding failed (empty on success)
};

// The largest number of pixels a decoder allocates unless told otherwise (256 MiB of pixels,
// Qt's own image allocation limit).
constexpr uint64_t kDefaultMaxRasterPixels = uint64_t{1} << 26;
