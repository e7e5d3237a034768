// libFuzzer target: the formats plug-in's TGA decoder over arbitrary bytes. Every pixel of a
// decoded picture is read so that a wrong size shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>

#include "plugins/formats/tga_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterPicture picture;
  if (DecodeTga(data, size, picture)) {
    uint32_t sum = 0;
    for (const uint32_t v : picture.Pixels) sum += v;
    if (picture.Pixels.size() != size_t{picture.Width} * picture.Height) __builtin_trap();
    (void)sum;
  }
  return 0;
}
