// BMP files: the fast reader of uncompressed 24-bit files, the general reader for every other
// kind, and the 24-bit writer.
//
// What it does: ReadBmp24 reads bottom-up, uncompressed 24-bit pixel data straight into a pixel
// buffer (headroom 4, fourth byte 0). LoadBmp looks at the header: 16- and 32-bit files (plain or
// bit fields, either row order) are decoded here with every channel scaled to 0..255; every
// other kind (1/2/4/8 bits, RLE4/RLE8, top-down 24-bit, OS/2 headers) goes to the general decoder,
// a function installed at start-up by the Qt bridge (imaging/qt/general_reader.h). WriteBmp24
// writes a 54-byte header and bottom-up 24-bit rows padded to four bytes.
//
// Limits: width and height must fit the pixel buffer (1..65535, and Width × Height × 4 within
// 31 bits) and the pixel limit; the 32-bit width, height and data offset are read whole, and a
// file whose rows would lie beyond its end is refused rather than misread. An RLE file above
// 1 Mpixel needs one byte of data for every 256 pixels (imaging/decode_limits.h). All of this is
// checked on the header, before the file is read whole or anything is allocated. Without an
// installed general decoder (the Qt-free tests), palette, RLE and OS/2 BMPs load as nothing.
//
// Usage: TPixelBuffer b; int depth; if (LoadBmp("a.bmp", b, &depth)) { ...; FreePixelBuffer(b); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/picture_types.h"
#include "imaging/pixel_buffer.h"

// Decodes a whole picture file held in memory into a newly allocated pixel buffer (fourth byte
// 0). Returns false, with the buffer left empty, when the bytes cannot be decoded.
using TGeneralDecoder = bool (*)(const uint8_t* data, size_t size, TPixelBuffer& out);
void SetGeneralDecoder(TGeneralDecoder decoder);
TGeneralDecoder GeneralDecoder();

// Loads any BMP. On failure the buffer is empty (width 0) and the result false. `depth`, when
// given, receives the file's bits per pixel (1, 4, 8, 15, 16, 24 or 32).
bool LoadBmp(const std::string& fileName, TPixelBuffer& buffer, int* depth = nullptr);
bool LoadBmpFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth = nullptr);

// Reads uncompressed 24-bit bottom-up BMP data whose file header starts at `offset`. Signature,
// bit count and compression are not examined (LoadBmp does that). False and width 0 on failure.
bool ReadBmp24(const std::string& fileName, TPixelBuffer& buffer, uint64_t offset = 0);
bool ReadBmp24FromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer);

// Writes the buffer as a 24-bit BMP; 0 on success, 1 on failure (the old file is then kept).
int WriteBmp24(const std::string& fileName, const TPixelBuffer& buffer);

// The facts of a BMP's file and information headers (the first 26 bytes for the 12-byte OS/2
// header, 30 for the others, 34 with the compression field). Width and height are read whole;
// height is negative for rows stored top-down. `valid` is false for a header of no known size.
struct TBmpHeader {
  bool valid = false;
  uint32_t dataOffset = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bitCount = 0;
  uint32_t compression = 0;
};
TBmpHeader ParseBmpHeader(const uint8_t* bytes, size_t size);

// The pixel format a BMP header describes (the depth LoadBmp reports); Custom when unknown.
TPixelFormat BmpPixelFormat(const uint8_t* header, size_t size);
