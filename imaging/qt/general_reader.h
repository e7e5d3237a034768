// The general picture reader over Qt's image readers, installed into the Qt-free core.
//
// The core reads uncompressed 24-bit BMPs itself; every other BMP (palettes, RLE, bit fields,
// top-down rows, OS/2 headers) goes through the decoder hook of imaging/bmp_codec.h. Call
// InstallGeneralReader() once at start-up, after the QGuiApplication exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/pixel_buffer.h"

// Decodes picture bytes with Qt into a new pixel buffer (headroom 8, fourth byte 0). Palette
// indices beyond the palette take its last colour. A picture whose header declares more pixels
// than DecodedPixelLimit() is refused before decoding (recorded as a PixelLimit refusal, see
// imaging/decode_limits.h), and Qt's own allocation limit is set to match. False, and an empty
// buffer, on failure.
bool DecodeWithQt(const uint8_t* data, size_t size, TPixelBuffer& out);

// Makes DecodeWithQt the core's general decoder.
void InstallGeneralReader();
