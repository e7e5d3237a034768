// libFuzzer target: the two-core reduced JPEG decode against libjpeg-turbo alone. Whatever the
// bytes, both must succeed or fail together and give the same pixels; a difference aborts.
// The last input byte chooses the scale (1/2, 1/4, 1/8), the quality mode, where the second
// half starts and whether it stops short after a few MCUs (its top bit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t knob = data[size - 1];
  const unsigned denom = 2u << (knob % 3);
  const bool best = (knob & 4) != 0;
  static const double kSplits[] = {-1, 0, 0.25, 0.9, 1};
  TJpegDecodeOptions o;
  o.BestQuality = best;
  o.ParallelFromBytes = 0;
  o.ParallelSplit = kSplits[(knob >> 3) % 5];
  o.ParallelTrailMcus = (knob & 0x80) ? 40 : 0;
  o.NeededSize = [denom](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    nw = (w + denom - 1) / denom;
    nh = (h + denom - 1) / denom;
  };
  TPixelBuffer two, plain;
  const bool okTwo = LoadJpegScaledFromMemory(data, size, two, o);
  o.Parallel = false;
  const bool okPlain = LoadJpegScaledFromMemory(data, size, plain, o);
  if (okTwo != okPlain) std::abort();
  if (okTwo) {
    if (two.Width != plain.Width || two.Height != plain.Height ||
        std::memcmp(two.Pixels, plain.Pixels, size_t{two.Width} * two.Height * 4) != 0)
      std::abort();
    FreePixelBuffer(two);
    FreePixelBuffer(plain);
  }
  return 0;
}
