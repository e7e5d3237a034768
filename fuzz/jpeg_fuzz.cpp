// libFuzzer target: the JPEG decoder over arbitrary bytes, in both quality modes.
#include <cstddef>
#include <cstdint>

#include "imaging/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPixelBuffer b;
  int depth = 0;
  const bool best = size > 0 && (data[size - 1] & 1);
  if (LoadJpegFromMemory(data, size, b, &depth, best)) {
    uint32_t sum = 0;
    for (uint32_t y = 0; y < b.Height; ++y) sum += PixelRow(b, static_cast<int32_t>(y))[b.Width - 1];
    (void)sum;
    FreePixelBuffer(b);
  }
  return 0;
}
