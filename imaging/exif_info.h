// The few EXIF fields the program uses: the orientation a camera stored (applied when a JPEG is
// decoded, so pictures are shown upright) and the camera, date and exposure the viewer shows.
//
// The reader walks the TIFF structure of an APP1 "Exif" block: IFD0 and its Exif sub-IFD, either
// byte order. Every offset is checked against the block, IFDs are visited at most once each and at
// most 1000 entries are read, so a damaged or hostile block gives the fields it could read and
// never reads outside itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/pixel_buffer.h"

struct TExifInfo {
  int Orientation = 1;                        // 1..8 as stored (1 when absent or out of range)
  std::string Make;                           // "Canon"
  std::string Model;                          // "Canon EOS 5D"
  std::string DateTime;                       // DateTimeOriginal, else DateTime: "2021:06:30 14:05:09"
  uint32_t ExposureNum = 0, ExposureDen = 0;  // exposure time in seconds as a fraction
  uint32_t FNumberNum = 0, FNumberDen = 0;
  uint32_t Iso = 0;
};

// Reads the TIFF structure at `data` (what follows "Exif\0\0"). False when it is not one.
bool ReadExifTiff(const uint8_t* data, size_t size, TExifInfo& out);
// Reads the payload of an APP1 marker (starting with "Exif\0\0"). False when it is not EXIF.
bool ReadExifApp1(const uint8_t* data, size_t size, TExifInfo& out);
// Finds the EXIF block among the markers before the first scan of a JPEG file and reads it; false
// when the file has none (or is not a JPEG).
bool ReadJpegExif(const std::string& fileName, TExifInfo& out);

// "Canon EOS 5D, 2021:06:30 14:05:09, 1/125 s, f/5.6, ISO 200": the parts present, in that order
// (the make only when the model does not already start with it); empty when there are none.
std::string ExifSummary(const TExifInfo& info);

// True when orientation `o` puts the picture's width upright as its height (5..8).
inline bool OrientationSwapsSides(int o) { return o >= 5 && o <= 8; }
// Turns or mirrors `buffer` in place so that a picture stored with EXIF orientation `o` is upright.
// False (buffer unchanged) when memory for the turned copy is not to be had.
bool ApplyExifOrientation(TPixelBuffer& buffer, int o);
