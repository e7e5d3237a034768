// opsbench: the whole-process side of bench/editor_ops_peers.sh. Reads and writes binary PPM (P6)
// so that the same files go through the peer programs.
//   opsbench make W H OUT.ppm               a deterministic noise picture
//   opsbench mask box|distinct OUT.mat      the 15 x 15 matrix as a text mask file
//   opsbench lut IN.ppm OUT.ppm             the inverting table through ApplyLut
//   opsbench conv IN.ppm OUT.ppm box|distinct
//   opsbench rotate IN.ppm OUT.ppm TENTHS   RotateByAngle with a black background
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "editor/ops/colour.h"
#include "editor/ops/convolution.h"
#include "editor/ops/geometry.h"
#include "imaging/row_bands.h"
#include "imaging/pixel_buffer.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OPSBENCH_SHUFFLE 1
#else
#define OPSBENCH_SHUFFLE 0
#endif

namespace {

// Pixel rows <-> PPM rows. Four pixels a step with one byte shuffle where the processor has SSSE3;
// the last pixels of a row byte by byte, so no step reads or writes past either row.
#if OPSBENCH_SHUFFLE
__attribute__((target("ssse3"))) void RgbToPixelsSsse3(const uint8_t* in, uint8_t* out, uint32_t w,
                                                       uint32_t& x) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  for (; x + 6 <= w; x += 4)  // reads 16 bytes, 12 of them the four pixels
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x)), order));
}
__attribute__((target("ssse3"))) void PixelsToRgbSsse3(const uint8_t* in, uint8_t* out, uint32_t w,
                                                       uint32_t& x) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (; x + 6 <= w; x += 4)  // writes 16 bytes, 12 of them the four pixels
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)), order));
}
const bool kShuffle = [] {
  __builtin_cpu_init();  // asked while static objects are made
  return __builtin_cpu_supports("ssse3");
}();
#endif

void RgbToPixels(const uint8_t* in, uint8_t* out, uint32_t w) {
  uint32_t x = 0;
#if OPSBENCH_SHUFFLE
  if (kShuffle) RgbToPixelsSsse3(in, out, w, x);
#endif
  for (; x < w; ++x) {
    out[4 * x] = in[3 * x + 2];
    out[4 * x + 1] = in[3 * x + 1];
    out[4 * x + 2] = in[3 * x];
    out[4 * x + 3] = 0;
  }
}

void PixelsToRgb(const uint8_t* in, uint8_t* out, uint32_t w) {
  uint32_t x = 0;
#if OPSBENCH_SHUFFLE
  if (kShuffle) PixelsToRgbSsse3(in, out, w, x);
#endif
  for (; x < w; ++x) {
    out[3 * x] = in[4 * x + 2];
    out[3 * x + 1] = in[4 * x + 1];
    out[3 * x + 2] = in[4 * x];
  }
}

// Rows of the file's pixel data go through a buffer of about this many bytes at a time (small: its
// fresh memory is touched once per band).
constexpr size_t kChunkBytes = size_t{1} << 17;

// The rows are read (written) in bands of rows on worker threads (imaging/row_bands.h), each
// band through its own file handle at its own offset, so the conversion and the first touch of the
// fresh pixel memory are shared between the cores as in the operations themselves.
bool ReadPpm(const char* file, TPixelBuffer& buffer) {
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  char magic[3] = {};
  unsigned w = 0, h = 0, maxval = 0;
  const bool header = std::fscanf(f, "%2s %u %u %u", magic, &w, &h, &maxval) == 4 &&
                      std::strcmp(magic, "P6") == 0 && maxval == 255 && std::fgetc(f) != EOF;
  const long start = std::ftell(f);
  std::fclose(f);
  if (!header || start < 0 || !AllocPixelBuffer(buffer, w, h, 10)) return false;
  const size_t rowBytes = size_t(w) * 3;
  if (rowBytes == 0) return true;
  std::atomic<bool> ok{true};
  RunInRowBands(static_cast<int32_t>(h), uint64_t(w) * h, [&](int32_t begin, int32_t end) {
    std::FILE* in = std::fopen(file, "rb");
    if (!in || std::fseek(in, start + long(rowBytes * size_t(begin)), SEEK_SET) != 0) {
      ok = false;
      if (in) std::fclose(in);
      return;
    }
    const int32_t rowsPerChunk =
        static_cast<int32_t>(std::max<size_t>(1, kChunkBytes / std::max<size_t>(rowBytes, 1)));
    std::vector<uint8_t> chunk(rowBytes * size_t(rowsPerChunk));
    for (int32_t y = begin; y < end && ok; y += rowsPerChunk) {
      const int32_t rows = std::min(rowsPerChunk, end - y);
      if (std::fread(chunk.data(), rowBytes, size_t(rows), in) != size_t(rows)) {
        ok = false;
        break;
      }
      for (int32_t r = 0; r < rows; ++r)
        RgbToPixels(chunk.data() + rowBytes * r, PixelAddress(buffer, 0, y + r), w);
    }
    std::fclose(in);
  });
  return ok;
}

bool WritePpm(const char* file, const TPixelBuffer& buffer) {
  const std::string header =
      "P6\n" + std::to_string(buffer.Width) + " " + std::to_string(buffer.Height) + "\n255\n";
  const size_t rowBytes = size_t(buffer.Width) * 3;
  {
    std::FILE* f = std::fopen(file, "wb");
    if (!f) return false;
    const bool written = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    if (std::fclose(f) != 0 || !written) return false;
  }
  std::atomic<bool> ok{true};
  RunInRowBands(
      static_cast<int32_t>(buffer.Height), uint64_t(buffer.Width) * buffer.Height,
      [&](int32_t begin, int32_t end) {
        std::FILE* out = std::fopen(file, "r+b");
        if (!out || std::fseek(out, long(header.size() + rowBytes * size_t(begin)), SEEK_SET) != 0) {
          ok = false;
          if (out) std::fclose(out);
          return;
        }
        const int32_t rowsPerChunk =
            static_cast<int32_t>(std::max<size_t>(1, kChunkBytes / std::max<size_t>(rowBytes, 1)));
        std::vector<uint8_t> chunk(rowBytes * size_t(rowsPerChunk));
        for (int32_t y = begin; y < end && ok; y += rowsPerChunk) {
          const int32_t rows = std::min(rowsPerChunk, end - y);
          for (int32_t r = 0; r < rows; ++r)
            PixelsToRgb(PixelAddress(buffer, 0, y + r), chunk.data() + rowBytes * r, buffer.Width);
          if (std::fwrite(chunk.data(), rowBytes, size_t(rows), out) != size_t(rows)) ok = false;
        }
        if (std::fclose(out) != 0) ok = false;
      });
  return ok;
}

ConvolutionMatrix Matrix(const std::string& kind) {
  ConvolutionMatrix m = MakeMatrix(kind, 225);
  if (kind == "box") {
    std::memset(m.Coefficients, 1, sizeof m.Coefficients);
  } else {
    for (int i = 0; i < 225; ++i) m.Coefficients[i] = static_cast<int8_t>(i == 112 ? 113 : i - 112);
    m.Divisor = 113;
  }
  return m;
}

int Usage() {
  std::cerr
      << "usage: opsbench make W H OUT | mask box|distinct OUT | lut IN OUT | conv IN OUT box|distinct |"
         " rotate IN OUT TENTHS\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string cmd = argv[1];
  TPixelBuffer in, out;
  if (cmd == "make" && argc == 5) {
    if (!AllocPixelBuffer(in, std::stoul(argv[2]), std::stoul(argv[3]), 10)) return 1;
    std::mt19937 rng(1);
    auto* p = reinterpret_cast<uint32_t*>(in.Pixels);
    for (size_t i = 0; i < size_t(in.Width) * in.Height; ++i) p[i] = rng() & 0xFFFFFF;
    return WritePpm(argv[4], in) ? 0 : 1;
  }
  if (cmd == "mask" && argc == 4) {
    // Rows top to bottom; the record stores (x, y) at x * 15 + y.
    const ConvolutionMatrix m = Matrix(argv[2]);
    std::ofstream mat(argv[3]);
    mat << "15 15 " << m.Divisor << " 0\n";
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 15; ++x) mat << int(m.At(x, y)) << (x < 14 ? " " : "\n");
    }
    return mat ? 0 : 1;
  }
  if (argc < 4 || !ReadPpm(argv[2], in)) return Usage();
  if (cmd == "lut") {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    SelectLutVariant();
    ApplyLutRect(in, 0, 0, static_cast<int32_t>(in.Width), static_cast<int32_t>(in.Height), table);
    return WritePpm(argv[3], in) ? 0 : 1;
  }
  if (cmd == "conv" && argc == 5) {
    if (ApplyMatrix(Matrix(argv[4]), 0, 0, static_cast<int32_t>(in.Width), static_cast<int32_t>(in.Height),
                    out, in, true, true, true) < 0)
      return 1;
    return WritePpm(argv[3], out) ? 0 : 1;
  }
  if (cmd == "rotate" && argc == 5) {
    if (!RotateByAngle(std::stoi(argv[4]), 0, in, out)) return 1;
    return WritePpm(argv[3], out) ? 0 : 1;
  }
  return Usage();
}
