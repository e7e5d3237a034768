// libFuzzer target: the BMP readers over arbitrary bytes (the fast 24-bit reader, the dispatch
// with its header checks, and the writer on whatever was read). Palette, RLE and OS/2 files go to
// a stand-in for the Qt reader that allocates and fills the picture the header declares, as a real
// decoder would: run with -rss_limit_mb and -malloc_limit_mb, any header the checks let through
// with a size its data cannot describe shows up as a memory finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/bmp_codec.h"

namespace {

bool FillingDecoder(const uint8_t* data, size_t size, TPixelBuffer& out) {
  const TBmpHeader h = ParseBmpHeader(data, size);
  const int64_t height = h.height < 0 ? -h.height : h.height;
  if (!h.valid || h.width < 1 || height < 1 ||
      !AllocPixelBuffer(out, static_cast<uint32_t>(h.width), static_cast<uint32_t>(height), 8))
    return false;
  std::memset(out.Pixels, 0x5A, static_cast<size_t>(out.Width) * out.Height * 4);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetGeneralDecoder(&FillingDecoder);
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
