#include "editor/ops/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/resample.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORV_OPS_SSE2 1
#else
#define ORV_OPS_SSE2 0
#endif

namespace {

bool Fail(TPixelBuffer& result) {
  result = TPixelBuffer{};
  return false;
}

// Output (c, r) of an outW x outH result = source (mapX(c, r), mapY(c, r)); the maps are linear, so
// each output row walks the source with a constant step.
template <typename Map>
bool Remap(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, TPixelBuffer& result,
           bool swapSides, int32_t headroom, Map map) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return Fail(result);
  const int32_t outW = swapSides ? h : w, outH = swapSides ? w : h;
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(outW), static_cast<uint32_t>(outH), headroom))
    return false;
  const intptr_t stride = source.Width;
  const uint32_t* base = reinterpret_cast<const uint32_t*>(source.Pixels);
  for (int32_t r = 0; r < outH; ++r) {
    int32_t sx0, sy0, sx1, sy1;
    map(0, r, sx0, sy0);
    map(1, r, sx1, sy1);
    const intptr_t step = (sy1 - sy0) * stride + (sx1 - sx0);
    intptr_t at = (x + sx0) + (y + sy0) * stride;
    uint32_t* out = PixelRow(result, r);
    for (int32_t c = 0; c < outW; ++c, at += step) out[c] = base[at];
  }
  return true;
}

}  // namespace

bool RotateLeft(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                TPixelBuffer& result) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToBuffer(source, cx, cy, cw, ch)) return Fail(result);
  return Remap(cx, cy, cw, ch, source, result, true, 0, [cw](int32_t c, int32_t r, int32_t& sx, int32_t& sy) {
    sx = cw - 1 - r;
    sy = c;
  });
}

bool RotateRight(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                 TPixelBuffer& result) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToBuffer(source, cx, cy, cw, ch)) return Fail(result);
  return Remap(cx, cy, cw, ch, source, result, true, 0, [ch](int32_t c, int32_t r, int32_t& sx, int32_t& sy) {
    sx = r;
    sy = ch - 1 - c;
  });
}

bool Rotate180(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, TPixelBuffer& result) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToBuffer(source, cx, cy, cw, ch)) return Fail(result);
  return Remap(cx, cy, cw, ch, source, result, false, 0,
               [cw, ch](int32_t c, int32_t r, int32_t& sx, int32_t& sy) {
                 sx = cw - 1 - c;
                 sy = ch - 1 - r;
               });
}

bool MirrorHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                      TPixelBuffer& result) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToBuffer(source, cx, cy, cw, ch)) return Fail(result);
  return Remap(cx, cy, cw, ch, source, result, false, 0,
               [cw](int32_t c, int32_t r, int32_t& sx, int32_t& sy) {
                 sx = cw - 1 - c;
                 sy = r;
               });
}

bool MirrorVertical(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                    TPixelBuffer& result) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return Fail(result);
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8)) return false;
  for (int32_t r = 0; r < h; ++r) std::copy_n(PixelRow(source, y + h - 1 - r) + x, w, PixelRow(result, r));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rotation by any angle

namespace {

int32_t NormaliseAngle(int32_t tenths) {
  int32_t d = tenths % 3600;
  return d < 0 ? d + 3600 : d;
}

void SinCos(int32_t d, double& s, double& c) {
  const double theta = d * 0.1 * std::numbers::pi / 180.0;
  s = std::sin(theta);
  c = std::cos(theta);
}

inline int32_t Channel(uint32_t p, int k) { return static_cast<int32_t>((p >> (8 * k)) & 0xFF); }

}  // namespace

RotatedSize RotatedSizeOf(int32_t angleTenths, int32_t width, int32_t height) {
  const int32_t d = NormaliseAngle(angleTenths);
  if (d == 0 || d == 1800) return {width, height};
  if (d == 900 || d == 2700) return {height, width};
  double s, c;
  SinCos(d, s, c);
  const double nw = std::fabs(std::nearbyint(height * s)) + std::fabs(std::nearbyint(width * c));
  const double nh = std::fabs(std::nearbyint(width * s)) + std::fabs(std::nearbyint(height * c));
  return {static_cast<int32_t>(nw), static_cast<int32_t>(nh)};
}

bool RotateByAngle(int32_t angleTenths, uint32_t colour, const TPixelBuffer& source, TPixelBuffer& result) {
  if (source.Empty() || source.Width == 0 || source.Height == 0) return Fail(result);
  const int32_t W = static_cast<int32_t>(source.Width), H = static_cast<int32_t>(source.Height);
  const int32_t d = NormaliseAngle(angleTenths);
  if (d == 0) return DuplicateBuffer(source, result) || Fail(result);
  if (d == 900) return RotateLeft(0, 0, W, H, source, result);
  if (d == 1800) return Rotate180(0, 0, W, H, source, result);
  if (d == 2700) return RotateRight(0, 0, W, H, source, result);

  const RotatedSize size = RotatedSizeOf(d, W, H);
  const int32_t NW = size.Width, NH = size.Height;
  if (NW < 1 || NH < 1 || NW > 0xFFFF || NH > 0xFFFF) return Fail(result);
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(NW), static_cast<uint32_t>(NH), 8)) return false;
  FillRect(0, 0, NW, result, colour, NH);

  double s, c;
  SinCos(d, s, c);
  const int32_t cx = (NW - W) / 2 + W / 2, cy = (NH - H) / 2 + H / 2;
  const double ox = W / 2 - 0.5, oy = H / 2 - 0.5;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(source.Pixels);
  const intptr_t stride = W;

  // Each output row samples the source along a line; a row's pixels inside the source form one
  // run, found from the line's ends (widened by a pixel, the exact test stays per pixel). The
  // output is walked in tiles so that neighbouring rows reuse the source lines already cached.
  auto runOf = [&](double start, double step, double limit, int32_t& lo, int32_t& hi) {
    // X with -1 < start + X * step < limit.
    if (step == 0.0) {
      if (!(start > -1.0 && start < limit)) hi = -1;
      return;
    }
    double a = (-1.0 - start) / step, b = (limit - start) / step;
    if (a > b) std::swap(a, b);
    const double n = NW;
    lo = std::max<int32_t>(lo, static_cast<int32_t>(std::clamp(std::floor(a) - 1.0, -1.0, n)));
    hi = std::min<int32_t>(hi, static_cast<int32_t>(std::clamp(std::ceil(b) + 1.0, -1.0, n)));
  };
  constexpr int32_t kTileRows = 32, kTileColumns = 256;
  for (int32_t top = 0; top < NH; top += kTileRows) {
    const int32_t bottom = std::min(NH, top + kTileRows);
    for (int32_t tileLeft = 0; tileLeft < NW; tileLeft += kTileColumns) {
      const int32_t tileRight = std::min(NW, tileLeft + kTileColumns);
      for (int32_t Y = top; Y < bottom; ++Y) {
        const double v = Y - cy + 0.5;
        const double rowX = -v * s + ox, rowY = v * c + oy;
        // At X: sx = (X - cx + 0.5) * c + rowX, sy = (X - cx + 0.5) * s + rowY.
        const double baseX = (0.5 - cx) * c + rowX, baseY = (0.5 - cx) * s + rowY;
        int32_t first = tileLeft, last = tileRight - 1;
        runOf(baseX, c, W, first, last);
        runOf(baseY, s, H, first, last);
        uint32_t* out = PixelRow(result, Y);
        for (int32_t X = first; X <= last; ++X) {
          const double u = X - cx + 0.5;
          const double sx = u * c + rowX, sy = u * s + rowY;
          // trunc(sx) lies in 0..W-1 exactly when -1 < sx < W.
          if (!(sx > -1.0 && sx < W && sy > -1.0 && sy < H)) continue;
          const int32_t L = static_cast<int32_t>(sx), M = static_cast<int32_t>(sy);
          const int32_t fx = static_cast<int32_t>(128.0 * (sx - L)),
                        fy = static_cast<int32_t>(128.0 * (sy - M));
          const uint32_t* up = src + M * stride + L;
          const intptr_t right = L + 1 < W ? 1 : 0, down = M + 1 < H ? stride : 0;
          const uint32_t p00 = up[0], p10 = up[right], p01 = up[down], p11 = up[down + right];
#if ORV_OPS_SSE2
          if (fx >= 0 && fy >= 0) {
            // Weights (128 - fy)(128 - fx), fy(128 - fx), (128 - fy)fx, fy fx, each at most 2^14: one
            // multiply-add per column pair gives the same exact sums as the two-step blend.
            const __m128i zero = _mm_setzero_si128();
            const __m128i left =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(p00)), zero),
                                   _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(p01)), zero));
            const __m128i rightPair =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(p10)), zero),
                                   _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(p11)), zero));
            const int32_t w00 = (128 - fy) * (128 - fx), w01 = fy * (128 - fx), w10 = (128 - fy) * fx,
                          w11 = fy * fx;
            const __m128i wl = _mm_set1_epi32(w00 | (w01 << 16)), wr = _mm_set1_epi32(w10 | (w11 << 16));
            __m128i sum = _mm_add_epi32(_mm_madd_epi16(left, wl), _mm_madd_epi16(rightPair, wr));
            sum = _mm_srai_epi32(sum, 14);
            sum = _mm_packs_epi32(sum, sum);
            out[X] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
            continue;
          }
#endif
          uint32_t pixel = 0;
          for (int k = 0; k < 4; ++k) {
            const int32_t a = Channel(p00, k), b = Channel(p10, k), e = Channel(p01, k), f = Channel(p11, k);
            const int32_t vl = a * 128 + fy * (e - a), vr = b * 128 + fy * (f - b);
            const int32_t value = (vl * (128 - fx) + vr * fx) >> 14;
            pixel |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << (8 * k);
          }
          out[X] = pixel;
        }
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Resize dialog arithmetic

namespace {

// FitDown's rule for a box BW x BH: the limiting side is the height when BW * H >= BH * W.
SizePair FitBox(int64_t W, int64_t H, int64_t BW, int64_t BH) {
  if (W <= 0 || H <= 0 || BW <= 0 || BH <= 0) return {0, 0};
  if (BW * H >= BH * W) return {W * BH / H, BH};
  return {BW, H * BW / W};
}

constexpr int64_t kProportionalBox = 30000;

}  // namespace

SizePair ProportionalForWidth(int64_t width, int64_t height, int64_t newWidth) {
  return FitBox(width, height, newWidth, kProportionalBox);
}

SizePair ProportionalForHeight(int64_t width, int64_t height, int64_t newHeight) {
  return FitBox(width, height, kProportionalBox, newHeight);
}

int64_t UpDownSize(int64_t size, int32_t position) {
  int64_t v = size;
  if (position > 0) v = size * (position + 2) / 2;
  if (position < 0) v = size * 2 / (2 - int64_t{position});
  return std::max<int64_t>(v, 1);
}

std::string UpDownFactorText(int32_t position) {
  if (position == 0) return "1:1";
  const int64_t a = position < 0 ? -int64_t{position} : position;
  std::string v = std::to_string(a / 2 + 1);
  if (a % 2 == 1) v += ".5";
  return position > 0 ? "x" + v : "1/" + v;
}

bool PictureSizeAllowed(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return false;
  // AllocPixelBuffer's limit for the block with the headroom of resize results.
  return width * height * 4 + 10 <= 0x7FFFFFFFll - 33;
}

bool ResizePicture(const TPixelBuffer& source, int64_t width, int64_t height, TPixelBuffer& result) {
  if (source.Empty() || !PictureSizeAllowed(width, height)) return Fail(result);
  if (!ResizeTo(static_cast<int32_t>(width), static_cast<int32_t>(height), source, result))
    return Fail(result);
  return true;
}
