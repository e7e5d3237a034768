// JPEG files on libjpeg-turbo: decoding into a pixel buffer and encoding from one.
//
// What it does: LoadJpeg decodes straight into the 32-bit buffer (blue, green, red, 0). Colour
// (YCbCr, RGB), grayscale, CMYK and YCCK files (Adobe-inverted or plain) all come out as correct
// colours. Best quality uses the accurate integer DCT with smooth chroma upsampling; best speed the
// fast integer DCT without it. A damaged or truncated file keeps what was decoded when at least one
// scan line came out; the rest of the picture stays black.
//
// Limits: pictures must fit the pixel buffer (sides up to 65535, Width × Height × 4 within 31
// bits) and the pixel limit, and pictures above 1 Mpixel must have at least one byte of data for
// every 1024 pixels, so a tiny hostile header cannot demand a huge buffer (imaging/decode_limits.h;
// both are checked on the header, before anything is allocated). Progressive files may use at most
// 1000 scans and 512 MB of decoder memory. Errors never propagate as exceptions or long jumps through C++
// frames: libjpeg's error exit returns to a plain C-style function that holds no C++ objects.
//
// Usage: TPixelBuffer b; int depth; if (LoadJpeg("a.jpg", b, &depth)) { ...; FreePixelBuffer(b); }
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/pixel_buffer.h"

// Decodes a JPEG file. `depth` receives 8 for grayscale files, 24 otherwise. False (and an empty
// buffer) when nothing could be decoded.
bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth, bool bestQuality);
// The same with the mode of the process-wide JpegBestQuality flag.
bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth = nullptr);

// A reduced decode: libjpeg scales by 1/2, 1/4 or 1/8 while decoding, which is several times
// faster than decoding everything and shrinking afterwards. NeededSize, given the picture's true
// size, tells the smallest size that must still come out (both sides); the decoder takes the
// largest reduction that keeps to it (none without a rule). Cancel, when set, is polled while
// decoding: a decode stopped by it gives nothing. The call is free of process-wide state, so a
// worker thread may use it.
using TNeededSize =
    std::function<void(uint32_t width, uint32_t height, uint32_t& needWidth, uint32_t& needHeight)>;
//
// A reduced decode of a baseline file runs its Huffman decode on two cores (imaging/jpeg_parallel.h)
// and gives the same bytes as libjpeg-turbo alone. Parallel = false decodes with libjpeg-turbo
// alone; ParallelFromBytes is the smallest file it is used for; ParallelSplit (0..1, negative for
// the default) is where in the data the second core starts; ParallelTrailMcus (non-zero) stops the
// second core after that many MCUs, as its storage limit would. OnlyWithSpareCore (LoadJpegScaled)
// keeps to one core while the machine's load leaves no core idle, where a second thread would only
// wait for its turn and the halves' extra work would make the decode slower.
struct TJpegDecodeOptions {
  bool BestQuality = true;
  TNeededSize NeededSize;
  const std::atomic<bool>* Cancel = nullptr;
  bool Parallel = true;
  size_t ParallelFromBytes = 128 * 1024;
  double ParallelSplit = -1;
  size_t ParallelTrailMcus = 0;
  bool OnlyWithSpareCore = true;
};
struct TJpegDecodeInfo {
  uint32_t TrueWidth = 0;  // the picture's size in the file
  uint32_t TrueHeight = 0;
  int Depth = 0;                   // 8 for grayscale, else 24
  int Scale = 1;                   // the buffer is the true size divided by this (rounded up): 1, 2, 4 or 8
  bool ParallelEntropy = false;    // the picture came from the two-core decode
  bool ParallelJoined = false;     // and its two halves met
  uint32_t ParallelLowerRows = 0;  // the rows from this one on came from the second core (0: none)
};
bool LoadJpegScaled(const std::string& fileName, TPixelBuffer& buffer, const TJpegDecodeOptions& options,
                    TJpegDecodeInfo* info = nullptr);
// The same over JPEG bytes held in memory.
bool LoadJpegScaledFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer,
                              const TJpegDecodeOptions& options, TJpegDecodeInfo* info = nullptr);
// Whether /proc/loadavg's text shows a core idle for a second thread: its count of threads ready to
// run now (the caller among them) is below the number of cores. An instantaneous count rather than
// the minute's load average, which decodes run one after another raise by themselves, after which
// they would keep to one core on an otherwise idle machine. Text it cannot read counts as idle.
bool SpareCoreInLoadavg(std::string_view text, unsigned cores);

// The largest of 8, 4, 2 for which ceil(width / d) >= needWidth and ceil(height / d) >=
// needHeight; 1 when none does.
unsigned JpegScaleDenominator(uint32_t width, uint32_t height, uint32_t needWidth, uint32_t needHeight);

bool LoadJpegFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth, bool bestQuality);
// Decodes JPEG bytes held in memory, always in best quality.
bool JpegFromStream(const std::vector<uint8_t>& stream, TPixelBuffer& buffer);

// Compresses the buffer at quality 1..100 (clamped); false on failure.
bool CompressJpeg(const TPixelBuffer& buffer, int quality, std::vector<uint8_t>& out);
// Writes the buffer as a JPEG file; 0 on success, 1 on failure (the old file is then kept).
int SaveJpeg(const std::string& fileName, const TPixelBuffer& buffer, int quality);
