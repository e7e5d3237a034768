// JPEG files on libjpeg-turbo: decoding into a pixel buffer and encoding from one.
//
// What it does: LoadJpeg decodes straight into the 32-bit buffer (blue, green, red, 0). Colour
// (YCbCr, RGB), grayscale, CMYK and YCCK files (Adobe-inverted or plain) all come out as correct
// colours. Best quality uses the accurate integer DCT with smooth chroma upsampling; best speed the
// fast integer DCT without it. A damaged or truncated file keeps what was decoded when at least one
// scan line came out; the rest of the picture stays black.
//
// Limits: pictures must fit the pixel buffer (sides up to 65535, Width × Height × 4 within 31
// bits); pictures above 4 Mpixels must have at least one byte of data for every 1024 pixels, so a
// tiny hostile header cannot demand a huge buffer. Progressive files may use at most 1000 scans
// and 512 MB of decoder memory. Errors never propagate as exceptions or long jumps through C++
// frames: libjpeg's error exit returns to a plain C-style function that holds no C++ objects.
//
// Usage: TPixelBuffer b; int depth; if (LoadJpeg("a.jpg", b, &depth)) { ...; FreePixelBuffer(b); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

// Decodes a JPEG file. `depth` receives 8 for grayscale files, 24 otherwise. False (and an empty
// buffer) when nothing could be decoded.
bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth, bool bestQuality);
// The same with the mode of the process-wide JpegBestQuality flag.
bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth = nullptr);
bool LoadJpegFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth, bool bestQuality);
// Decodes JPEG bytes held in memory, always in best quality.
bool JpegFromStream(const std::vector<uint8_t>& stream, TPixelBuffer& buffer);

// Compresses the buffer at quality 1..100 (clamped); false on failure.
bool CompressJpeg(const TPixelBuffer& buffer, int quality, std::vector<uint8_t>& out);
// Writes the buffer as a JPEG file; 0 on success, 1 on failure (the old file is then kept).
int SaveJpeg(const std::string& fileName, const TPixelBuffer& buffer, int quality);
