// libFuzzer target: the EXIF reader over arbitrary bytes, as a TIFF structure and as an APP1
// payload; whatever it reads must stay a valid orientation and a printable summary.
#include <cstddef>
#include <cstdint>

#include "imaging/exif_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TExifInfo info;
  ReadExifTiff(data, size, info);
  if (info.Orientation < 1 || info.Orientation > 8) __builtin_trap();
  ReadExifApp1(data, size, info);
  if (info.Orientation < 1 || info.Orientation > 8) __builtin_trap();
  (void)ExifSummary(info).size();
  return 0;
}
