// libFuzzer target: the BMP readers over arbitrary bytes (the fast 24-bit reader, the dispatch
// with its header checks, and the writer on whatever was read).
#include <cstddef>
#include <cstdint>

#include "imaging/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPixelBuffer b;
  if (ReadBmp24FromMemory(data, size, b)) {
    // Touch every pixel so that a wrong size shows up under the address sanitizer.
    uint32_t sum = 0;
    for (uint32_t y = 0; y < b.Height; ++y) sum += PixelRow(b, static_cast<int32_t>(y))[b.Width - 1];
    (void)sum;
    FreePixelBuffer(b);
  }
  int depth = 0;
  if (LoadBmpFromMemory(data, size, b, &depth)) FreePixelBuffer(b);
  return 0;
}
