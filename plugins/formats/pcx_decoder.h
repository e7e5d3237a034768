// ZSoft PCX reader: 1-bit monochrome, 2 and 4-bit (one plane) and 1-bit × 2..4 planes (EGA) with
// the header palette, 8-bit with the 256-colour palette at the end of the file (grey when it is
// missing), and 24/32-bit as three or four 8-bit planes; run-length encoded or uncompressed.
#pragma once

#include "plugins/formats/raster_picture.h"

// Decodes `size` bytes. False (with out.Error set and out.Pixels empty) for a file it cannot read:
// a header it does not support, data shorter than the picture needs, or a picture of more than
// `maxPixels` pixels.
bool DecodePcx(const uint8_t* data, size_t size, TRasterPicture& out,
               uint64_t maxPixels = kDefaultMaxRasterPixels);
