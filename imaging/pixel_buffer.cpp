#include "imaging/pixel_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/simd.h"
#include "platform/native/zeroed_block.h"

uint32_t CurrentPixel = 0;

namespace {
bool g_fastPath = DetectFastPath();

bool g_avx2 = ProcessorHasAvx2();
bool g_avx512 = ProcessorHasAvx512Bw();
}  // namespace

// The model is initialised first: these are asked while static objects are made.
#if ORV_AVX2
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool ProcessorHasAvx512Bw() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
bool ProcessorHasAvx512Vbmi() { return ProcessorHasAvx512Bw() && __builtin_cpu_supports("avx512vbmi"); }
#else
bool ProcessorHasAvx2() { return false; }
bool ProcessorHasAvx512Bw() { return false; }
bool ProcessorHasAvx512Vbmi() { return false; }
#endif

bool DetectFastPath() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64)
  return true;
#else
  return false;
#endif
}

bool FastPathAvailable() { return g_fastPath; }
void SetFastPathAvailable(bool on) { g_fastPath = on; }
bool Avx2Available() { return g_avx2; }
void SetAvx2Available(bool on) { g_avx2 = on && ProcessorHasAvx2(); }
bool Avx512Available() { return g_avx512; }
void SetAvx512Available(bool on) { g_avx512 = on && ProcessorHasAvx512Bw(); }

bool AllocPixelBuffer(TPixelBuffer& buffer, uint32_t width, uint32_t height, int32_t headroom) {
  buffer.Width = 0;
  buffer.Height = 0;
  buffer.Pixels = nullptr;
  buffer.DataSize = 0;
  buffer.Block = nullptr;
  if (width > 0xFFFF || height > 0xFFFF || headroom < 0) return false;
  const uint64_t size = static_cast<uint64_t>(width) * height * 4 + static_cast<uint64_t>(headroom);
  if (size > 0x7FFFFFFFull - 33) return false;
  void* block = platform::AllocZeroedBlock(static_cast<size_t>(size) + 33);
  if (!block) return false;
  auto addr = reinterpret_cast<uintptr_t>(block);
  buffer.Width = width;
  buffer.Height = height;
  buffer.DataSize = static_cast<int32_t>(size);
  buffer.Block = block;
  buffer.Pixels = reinterpret_cast<uint8_t*>((addr + 31) & ~uintptr_t{31});
  return true;
}

void FreePixelBuffer(TPixelBuffer& buffer) {
  if (buffer.Block) {
    platform::FreeZeroedBlock(buffer.Block);
    buffer.Block = nullptr;
  }
}

void GetPixel(const TPixelBuffer& buffer, int32_t x, int32_t y) {
  std::memcpy(&CurrentPixel, PixelAddress(buffer, x, y), 4);
}

void SetPixel(TPixelBuffer& buffer, int32_t x, int32_t y) {
  std::memcpy(PixelAddress(buffer, x, y), &CurrentPixel, 4);
}

bool DuplicateBuffer(const TPixelBuffer& source, TPixelBuffer& target) {
  // A freed record still holds its old Pixels address: nothing may be read through it.
  if (source.Empty()) {
    target = TPixelBuffer{};
    return false;
  }
  if (!AllocPixelBuffer(target, source.Width, source.Height, 10)) return false;
  std::memcpy(target.Pixels, source.Pixels, static_cast<size_t>(source.Width) * source.Height * 4);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rectangle copies

bool ClipToTarget(int32_t& targetX, int32_t& targetY, int32_t& sourceX, int32_t& sourceY, int32_t& width,
                  int32_t& height, int32_t targetWidth, int32_t targetHeight) {
  if (targetX < 0) {
    sourceX -= targetX;
    width += targetX;
    targetX = 0;
  }
  if (targetY < 0) {
    sourceY -= targetY;
    height += targetY;
    targetY = 0;
  }
  if (targetX + width > targetWidth) width = targetWidth - targetX;
  if (targetY + height > targetHeight) height = targetHeight - targetY;
  return width >= 1 && height >= 1;
}

bool ClipToSourceAndTarget(int32_t& targetX, int32_t& targetY, int32_t& sourceX, int32_t& sourceY,
                           int32_t& width, int32_t& height, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t targetWidth, int32_t targetHeight) {
  // Work in 64 bits so that extreme arguments cannot overflow; the results fit 32 bits again.
  int64_t tx = targetX, ty = targetY, sx = sourceX, sy = sourceY, w = width, h = height;
  if (sx + w >= 0 && sx + w > sourceWidth) w = sourceWidth - sx;
  if (sy + h >= 0 && sy + h > sourceHeight) h = sourceHeight - sy;
  // A rectangle starting left of or above the source keeps its pixel mapping and loses the part
  // that does not exist.
  if (sx < 0) {
    tx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    ty -= sy;
    h += sy;
    sy = 0;
  }
  if (tx < 0) {
    sx -= tx;
    w += tx;
    tx = 0;
  }
  if (ty < 0) {
    sy -= ty;
    h += ty;
    ty = 0;
  }
  if (tx + w > targetWidth) w = targetWidth - tx;
  if (ty + h > targetHeight) h = targetHeight - ty;
  if (w < 1 || h < 1) return false;
  targetX = static_cast<int32_t>(tx);
  targetY = static_cast<int32_t>(ty);
  sourceX = static_cast<int32_t>(sx);
  sourceY = static_cast<int32_t>(sy);
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

namespace {

// One row of w pixels in 64-byte blocks with a prefetch 512 bytes ahead and non-temporal stores;
// the remainder is copied plainly. The caller ends the whole copy with a store fence.
void StreamRow(const uint8_t* src, uint8_t* dst, size_t w) {
  size_t blocks = w / 16;
#if ORV_SSE2
  const bool aligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
  for (size_t b = 0; b < blocks; ++b) {
    _mm_prefetch(reinterpret_cast<const char*>(src) + 512, _MM_HINT_NTA);
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
    if (aligned) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst), v0);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), v1);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), v2);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), v3);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), v2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), v3);
    }
    src += 64;
    dst += 64;
  }
#else
  std::memcpy(dst, src, blocks * 64);
  src += blocks * 64;
  dst += blocks * 64;
#endif
  std::memcpy(dst, src, (w % 16) * 4);
}

// Compared as addresses: relational comparison of pointers into different blocks is undefined.
bool Overlap(const uint8_t* a, size_t aLen, const uint8_t* b, size_t bLen) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y + bLen && y < x + aLen;
}

}  // namespace

void CopyRect(const TPixelBuffer& source, int32_t targetX, int32_t targetY, TPixelBuffer& target,
              int32_t height, int32_t width, int32_t sourceY, int32_t sourceX) {
  if (source.Empty() || target.Empty()) return;
  if (!ClipToSourceAndTarget(targetX, targetY, sourceX, sourceY, width, height,
                             static_cast<int32_t>(source.Width), static_cast<int32_t>(source.Height),
                             static_cast<int32_t>(target.Width), static_cast<int32_t>(target.Height)))
    return;
  const size_t srcStride = size_t{source.Width} * 4, dstStride = size_t{target.Width} * 4;
  const uint8_t* src = PixelAddress(source, sourceX, sourceY);
  uint8_t* dst = PixelAddress(target, targetX, targetY);
  const size_t rowBytes = size_t(width) * 4;
  const size_t srcSpan = srcStride * (height - 1) + rowBytes, dstSpan = dstStride * (height - 1) + rowBytes;
  if (Overlap(src, srcSpan, dst, dstSpan)) {
    // Within one buffer: rows in the order that never reads a row already overwritten.
    if (reinterpret_cast<uintptr_t>(dst) <= reinterpret_cast<uintptr_t>(src)) {
      for (int32_t r = 0; r < height; ++r) std::memmove(dst + r * dstStride, src + r * srcStride, rowBytes);
    } else {
      for (int32_t r = height - 1; r >= 0; --r)
        std::memmove(dst + r * dstStride, src + r * srcStride, rowBytes);
    }
    return;
  }
  if (FastPathAvailable()) {
    for (int32_t r = 0; r < height; ++r, src += srcStride, dst += dstStride)
      StreamRow(src, dst, size_t(width));
#if ORV_SSE2
    _mm_sfence();
#endif
  } else {
    for (int32_t r = 0; r < height; ++r, src += srcStride, dst += dstStride) std::memcpy(dst, src, rowBytes);
  }
}

void CopyRectToMemory(const TPixelBuffer& buffer, int32_t x, int32_t y, void* address, int32_t rows,
                      int32_t columns) {
  if (buffer.Empty() || address == nullptr || rows < 1 || columns < 1 || x < 0 || y < 0) return;
  // The rectangle must lie inside the buffer: the packed target has no room for a clipped layout.
  if (int64_t{x} + columns > int64_t{buffer.Width} || int64_t{y} + rows > int64_t{buffer.Height}) return;
  auto* out = static_cast<uint8_t*>(address);
  const size_t rowBytes = size_t(columns) * 4;
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(out + r * rowBytes, PixelAddress(buffer, x, y + r), rowBytes);
}

void FillRect(int32_t x, int32_t y, int32_t columns, TPixelBuffer& buffer, uint32_t colour, int32_t rows) {
  if (buffer.Empty()) return;
  // Callers pass rectangles inside the buffer; anything outside is cut off rather than written.
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t{x} + columns, buffer.Width);
  int64_t y1 = std::min<int64_t>(int64_t{y} + rows, buffer.Height);
  if (x1 <= x0 || y1 <= y0) return;
  for (int64_t r = y0; r < y1; ++r) {
    uint32_t* row = PixelRow(buffer, static_cast<int32_t>(r));
    std::fill(row + x0, row + x1, colour);
  }
}

void FillRect(int32_t x, int32_t y, int32_t columns, TPixelBuffer& buffer, uint8_t blue, uint8_t green,
              uint8_t red, int32_t rows) {
  FillRect(x, y, columns, buffer, uint32_t{blue} | uint32_t{green} << 8 | uint32_t{red} << 16, rows);
}

// ---------------------------------------------------------------------------------------------
// Blending and tiling

namespace {

void BlendRow(uint32_t* dst, const uint32_t* src, int32_t w, uint32_t weight) {
  const uint32_t inv = 256 - weight;
  int32_t i = 0;
#if ORV_SSE2
  const __m128i wt = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i wi = _mm_set1_epi16(static_cast<short>(inv));
  const __m128i zero = _mm_setzero_si128();
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= w; i += 4) {
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Products stay below 2^16: t * inv + s * weight <= 255 * 256.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wi),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wt));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wi),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wt));
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(r, mask));
  }
#endif
  for (; i < w; ++i) {
    uint32_t t = dst[i], s = src[i], out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t v = (((t >> shift) & 0xFF) * inv + ((s >> shift) & 0xFF) * weight) >> 8;
      out |= v << shift;
    }
    dst[i] = out;
  }
}

}  // namespace

void BlendRect(int32_t targetX, int32_t targetY, int32_t sourceX, TPixelBuffer& target,
               const TPixelBuffer& source, int32_t weight, int32_t height, int32_t width, int32_t sourceY) {
  if (weight <= 0) return;
  if (weight >= 256) {
    CopyRect(source, targetX, targetY, target, height, width, sourceY, sourceX);
    return;
  }
  if (source.Empty() || target.Empty()) return;
  if (!ClipToSourceAndTarget(targetX, targetY, sourceX, sourceY, width, height,
                             static_cast<int32_t>(source.Width), static_cast<int32_t>(source.Height),
                             static_cast<int32_t>(target.Width), static_cast<int32_t>(target.Height)))
    return;
  for (int32_t r = 0; r < height; ++r)
    BlendRow(PixelRow(target, targetY + r) + targetX, PixelRow(source, sourceY + r) + sourceX, width,
             static_cast<uint32_t>(weight));
}

void TileBuffer(const TPixelBuffer& source, TPixelBuffer& target) {
  if (source.Empty() || target.Empty() || source.Width == 0 || source.Height == 0) return;
  const int32_t w = static_cast<int32_t>(source.Width), h = static_cast<int32_t>(source.Height);
  const int32_t W = static_cast<int32_t>(target.Width), H = static_cast<int32_t>(target.Height);
  for (int32_t r = 0; r < (H + h - 1) / h; ++r)
    for (int32_t c = 0; c < (W + w - 1) / w; ++c) CopyRect(source, c * w, r * h, target, h, w, 0, 0);
}

bool AddBorder(int32_t leftRight, int32_t topBottom, uint32_t colour, TPixelBuffer& target,
               const TPixelBuffer& source) {
  const int64_t w = int64_t{source.Width} + 2 * int64_t{leftRight};
  const int64_t h = int64_t{source.Height} + 2 * int64_t{topBottom};
  if (source.Empty() || w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF) {
    target = TPixelBuffer{};
    return false;
  }
  if (!AllocPixelBuffer(target, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 10)) return false;
  FillRect(0, 0, static_cast<int32_t>(w), target, colour, static_cast<int32_t>(h));
  CopyRect(source, leftRight, topBottom, target, static_cast<int32_t>(source.Height),
           static_cast<int32_t>(source.Width), 0, 0);
  return true;
}

bool ExtendEdges(int32_t x, int32_t y, int32_t columns, TPixelBuffer& target, const TPixelBuffer& source,
                 int32_t margin, int32_t rows) {
  const int64_t tw = int64_t{columns} + 2 * int64_t{margin}, th = int64_t{rows} + 2 * int64_t{margin};
  // The widened rectangle in source coordinates and the part of it that exists.
  const int64_t wx0 = int64_t{x} - margin, wy0 = int64_t{y} - margin;
  const int64_t cx0 = std::max<int64_t>(wx0, 0), cy0 = std::max<int64_t>(wy0, 0);
  const int64_t cx1 = std::min<int64_t>(wx0 + tw, source.Width),
                cy1 = std::min<int64_t>(wy0 + th, source.Height);
  if (source.Empty() || margin < 0 || tw < 1 || th < 1 || tw > 0xFFFF || th > 0xFFFF || cx1 <= cx0 ||
      cy1 <= cy0) {
    target = TPixelBuffer{};
    return false;
  }
  if (!AllocPixelBuffer(target, static_cast<uint32_t>(tw), static_cast<uint32_t>(th), 0)) return false;
  const int32_t ox = static_cast<int32_t>(cx0 - wx0), oy = static_cast<int32_t>(cy0 - wy0);
  const int32_t cw = static_cast<int32_t>(cx1 - cx0), ch = static_cast<int32_t>(cy1 - cy0);
  const int32_t W = static_cast<int32_t>(tw), H = static_cast<int32_t>(th);
  for (int32_t r = 0; r < ch; ++r) {
    uint32_t* out = PixelRow(target, oy + r);
    const uint32_t* in = PixelRow(source, static_cast<int32_t>(cy0) + r) + cx0;
    std::memcpy(out + ox, in, size_t(cw) * 4);
    std::fill(out, out + ox, in[0]);
    std::fill(out + ox + cw, out + W, in[cw - 1]);
  }
  const size_t rowBytes = size_t(W) * 4;
  for (int32_t r = 0; r < oy; ++r) std::memcpy(PixelRow(target, r), PixelRow(target, oy), rowBytes);
  for (int32_t r = oy + ch; r < H; ++r)
    std::memcpy(PixelRow(target, r), PixelRow(target, oy + ch - 1), rowBytes);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lines

namespace {

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// The two-ended walk of DrawLine, as positions along the segment: position p in 0..n (n the
// longer extent) maps to the point the walk sets there. Steps i = 0 .. (n + 1) div 2 - 1 set the
// point i from the start and its mirror n - i from the end; the meeting point, position
// (n + 1) div 2, is set last. Closed form of the error stepping: the minor offset after i steps is
// dminor * i / dmajor rounded half up. (For odd n the mirror of the last step and the meeting
// point are the same pixel: the two offsets add up to dminor, and neither can be exactly half.)
struct LineWalk {
  int64_t x1, y1, x2, y2, dmaj, dmin;
  int sx, sy;
  bool yMajor;
  int64_t steps;  // (n + 1) div 2 steps from each end

  LineWalk(int64_t ax, int64_t ay, int64_t bx, int64_t by) : x1(ax), y1(ay), x2(bx), y2(by) {
    const int64_t dx = std::abs(bx - ax), dy = std::abs(by - ay);
    sx = Sign(bx - ax);
    sy = Sign(by - ay);
    yMajor = dy > dx;
    dmaj = yMajor ? dy : dx;
    dmin = yMajor ? dx : dy;
    steps = (dmaj + 1) / 2;
  }
  int64_t MinorOffset(int64_t i) const {
    if (dmaj == 0) return 0;
    const uint64_t p = static_cast<uint64_t>(dmin) * static_cast<uint64_t>(i);
    const uint64_t q = p / static_cast<uint64_t>(dmaj), r = p % static_cast<uint64_t>(dmaj);
    return static_cast<int64_t>(q + (2 * r >= static_cast<uint64_t>(dmaj) ? 1 : 0));
  }
  void Front(int64_t i, int64_t& x, int64_t& y) const {
    const int64_t m = MinorOffset(i);
    if (yMajor) {
      x = x1 + sx * m;
      y = y1 + sy * i;
    } else {
      x = x1 + sx * i;
      y = y1 + sy * m;
    }
  }
  void At(int64_t p, int64_t& x, int64_t& y) const {
    if (p <= steps) {
      Front(p, x, y);  // p == steps is the meeting point
    } else {
      Front(dmaj - p, x, y);
      x = x1 + x2 - x;
      y = y1 + y2 - y;
    }
  }
  // The step that sets position p (the meeting point counts as step `steps`).
  int64_t StepOf(int64_t p) const { return p <= steps ? p : dmaj - p; }

  // The positions whose points can lie within the bounds: those whose ideal point lies within the
  // bounds widened by two (the walk never strays more than one pixel from the ideal line), and one
  // more on each side. False when there are none.
  bool CandidateRange(const TClipBounds& bounds, int64_t& first, int64_t& last) const {
    const int64_t n = dmaj;
    double lo = 0, hi = static_cast<double>(n);
    auto limit = [&](int64_t start, int64_t delta, int32_t minBound, int32_t maxBound) {
      if (delta == 0 || n == 0) return;  // a constant coordinate: every position alike
      if (minBound >= 0) {
        const double t = (static_cast<double>(minBound) - 2 - start) * n / delta;
        if (delta > 0)
          lo = std::max(lo, t);
        else
          hi = std::min(hi, t);
      }
      if (maxBound >= 0) {
        const double t = (static_cast<double>(maxBound) + 2 - start) * n / delta;
        if (delta > 0)
          hi = std::min(hi, t);
        else
          lo = std::max(lo, t);
      }
    };
    limit(x1, x2 - x1, bounds.Left, bounds.Right);
    limit(y1, y2 - y1, bounds.Top, bounds.Bottom);
    if (lo > hi + 1) return false;
    first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(lo)) - 1);
    last = std::min<int64_t>(n, static_cast<int64_t>(std::ceil(hi)) + 1);
    return first <= last;
  }
};

}  // namespace

void DrawLine(int32_t x1, int32_t y1, int32_t x2, TPixelBuffer& buffer, uint32_t colour, int32_t y2) {
  if (buffer.Empty()) return;
  const LineWalk walk(x1, y1, x2, y2);
  const bool marquee = colour > 0xFFFFFF;
  uint32_t phase = 0;
  if (marquee) {
    colour = ((x1 | y1) & 4) ? 0x373737u : 0xC8C8C8u;
    if (walk.dmaj >= 16)
      phase = static_cast<uint32_t>((int64_t{buffer.Width} * y1 + x1) & 7);
    else
      phase = static_cast<uint32_t>(8 - walk.dmaj / 3);
  }
  // In marquee mode the tone flips each time the phase, stepped once per step of the walk,
  // reaches a multiple of 4: dashes four steps long from each end.
  auto colourAt = [&](int64_t step) {
    if (!marquee) return colour;
    const int64_t flips = (int64_t{phase} + step) / 4 - int64_t{phase} / 4;
    return flips % 2 ? ~colour : colour;
  };
  // Only the positions that can fall inside the buffer are walked, so a line with far-away ends
  // costs what its visible part costs; every pixel gets what the whole walk would give it.
  int64_t first = 0, last = -1;
  if (buffer.Width > 0 && buffer.Height > 0) {
    const TClipBounds inside{0, static_cast<int32_t>(buffer.Width - 1), 0,
                             static_cast<int32_t>(buffer.Height - 1)};
    if (!walk.CandidateRange(inside, first, last)) last = -1;
  }
  for (int64_t p = first; p <= last; ++p) {
    int64_t x, y;
    walk.At(p, x, y);
    if (x < 0 || y < 0 || x >= buffer.Width || y >= buffer.Height) continue;
    CurrentPixel = colourAt(walk.StepOf(p));
    SetPixel(buffer, static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  CurrentPixel = colourAt(walk.steps);  // as the walk leaves it, after the meeting point
}

bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TClipBounds& bounds) {
  auto inside = [&](int64_t x, int64_t y) {
    return (bounds.Left < 0 || x >= bounds.Left) && (bounds.Right < 0 || x <= bounds.Right) &&
           (bounds.Top < 0 || y >= bounds.Top) && (bounds.Bottom < 0 || y <= bounds.Bottom);
  };
  if (inside(x1, y1) && inside(x2, y2)) return true;
  if ((bounds.Left >= 0 && x1 < bounds.Left && x2 < bounds.Left) ||
      (bounds.Right >= 0 && x1 > bounds.Right && x2 > bounds.Right) ||
      (bounds.Top >= 0 && y1 < bounds.Top && y2 < bounds.Top) ||
      (bounds.Bottom >= 0 && y1 > bounds.Bottom && y2 > bounds.Bottom))
    return false;
  const LineWalk walk(x1, y1, x2, y2);
  int64_t first, last;
  if (!walk.CandidateRange(bounds, first, last)) return false;
  int64_t px = 0, py = 0, found = -1;
  for (int64_t p = first; p <= last; ++p) {
    walk.At(p, px, py);
    if (inside(px, py)) {
      found = p;
      break;
    }
  }
  if (found < 0) return false;
  int64_t qx = 0, qy = 0;
  for (int64_t p = last; p >= found; --p) {
    walk.At(p, qx, qy);
    if (inside(qx, qy)) break;
  }
  x1 = static_cast<int32_t>(px);
  y1 = static_cast<int32_t>(py);
  x2 = static_cast<int32_t>(qx);
  y2 = static_cast<int32_t>(qy);
  return true;
}

bool ClipRectToBuffer(const TPixelBuffer& buffer, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (buffer.Empty() || w <= 0 || h <= 0) return false;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, buffer.Width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, buffer.Height);
  if (x1 <= x0 || y1 <= y0) return false;
  x = static_cast<int32_t>(x0);
  y = static_cast<int32_t>(y0);
  w = static_cast<int32_t>(x1 - x0);
  h = static_cast<int32_t>(y1 - y0);
  return true;
}
