// Truevision TGA reader: colour-mapped (8-bit indices, 15/16/24/32-bit map entries), true-colour
// (15/16/24/32 bits) and grey (8 bits, 16 bits grey + alpha) pictures, uncompressed or run-length
// encoded, stored bottom-up or top-down and left-to-right or right-to-left. Run-length packets may
// run across rows, as many writers produce them.
#pragma once

#include "plugins/formats/raster_picture.h"

// Decodes `size` bytes. False (with out.Error set and out.Pixels empty) for a file it cannot read:
// a header it does not support, data shorter than the picture needs, or a picture of more than
// `maxPixels` pixels.
bool DecodeTga(const uint8_t* data, size_t size, TRasterPicture& out,
               uint64_t maxPixels = kDefaultMaxRasterPixels);
