// Bitmaps the host creates for plug-ins (OrvBitmap of plugins/orv_plugin.h) and their exchange
// with the program's pixel buffers. The host owns every such bitmap: it allocates the pixels and
// the palette, resizes on a plug-in's request through the bitmap's resize entry, and frees them.
#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"
#include "plugins/orv_plugin.h"

// A new empty bitmap (0 × 0, 24 bits) with the host's resize entry; never null.
OrvBitmap* NewHostBitmap();
void FreeHostBitmap(OrvBitmap* bitmap);
// The resize entry given to plug-ins: 1, 4, 8, 24 or 32 bits, sides 0..65535; rows padded to
// 4 bytes. Returns 0 (bitmap unchanged) for anything else or when memory is short.
int32_t HostResizeBitmap(OrvBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel);

// The bitmap as a 32-bit pixel buffer (palettes looked up, fourth byte 0); false when the bitmap
// is empty or malformed (then `out` is left empty).
bool BitmapToBuffer(const OrvBitmap& bitmap, TPixelBuffer& out);
// The buffer written into the bitmap at `bitsPerPixel` 24 or 32.
bool BufferToBitmap(const TPixelBuffer& buffer, OrvBitmap& bitmap, int32_t bitsPerPixel);
// Checks what a plug-in left in a bitmap: depth, sides, stride and palette agree with each other.
bool BitmapWellFormed(const OrvBitmap& bitmap);

// Service 20: `target` becomes `source` at `bitsPerPixel` (1, 4, 8, 24 or 32). Going from a deeper
// picture to 4 or 8 bits reduces the colours to 16 or 256 (imaging/colour_quantise.h); every other
// change copies the pixels (palette lookups included) and stores them at the new depth.
bool ConvertBitmapFormat(const OrvBitmap& source, OrvBitmap& target, int32_t bitsPerPixel);
