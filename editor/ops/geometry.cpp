#include "editor/ops/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/row_bands.h"
#include "imaging/resample.h"
#include "imaging/simd.h"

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

namespace {

// What every output pixel of a free rotation needs. Output (X, Y) samples the source at
//   sx = (X - cx + 0.5) * c + rowX,  sy = (X - cx + 0.5) * s + rowY,
//   rowX = -(Y - cy + 0.5) * s + ox, rowY = (Y - cy + 0.5) * c + oy,
// each product and sum rounded on its own in double precision (the file is built without fused
// multiply-adds), so the plain and the vector forms below find the same points.
// Every point is computed from its own X and Y, not stepped from the last row and column as the
// old program stepped them: a stepped point carries the rounding error of every step before it (up
// to NW + NH additions of s and c), which on a large picture can move it across a pixel or 1/128
// boundary; here each point has the error of two products and two sums, whatever its place. This
// is the exact form; the stepped one only approximates it.
struct RotationPlan {
  const uint32_t* Src;
  intptr_t Stride;
  int32_t W, H, NW, NH, Cx, Cy;
  double S, C, Ox, Oy;
  uint32_t Colour;
};

// Output pixel X of a row: the colour outside the source, else the bilinear blend of the four
// neighbours with 1/128 weights, truncated.
inline uint32_t SamplePixel(const RotationPlan& p, int32_t X, double rowX, double rowY) {
  const double u = X - p.Cx + 0.5;
  const double sx = u * p.C + rowX, sy = u * p.S + rowY;
  // trunc(sx) lies in 0..W-1 exactly when -1 < sx < W.
  if (!(sx > -1.0 && sx < p.W && sy > -1.0 && sy < p.H)) return p.Colour;
  const int32_t L = static_cast<int32_t>(sx), M = static_cast<int32_t>(sy);
  const int32_t fx = static_cast<int32_t>(128.0 * (sx - L)), fy = static_cast<int32_t>(128.0 * (sy - M));
  const uint32_t* up = p.Src + M * p.Stride + L;
  const intptr_t right = L + 1 < p.W ? 1 : 0, down = M + 1 < p.H ? p.Stride : 0;
  const uint32_t p00 = up[0], p10 = up[right], p01 = up[down], p11 = up[down + right];
#if ORV_SSE2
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
    const int32_t w00 = (128 - fy) * (128 - fx), w01 = fy * (128 - fx), w10 = (128 - fy) * fx, w11 = fy * fx;
    const __m128i wl = _mm_set1_epi32(w00 | (w01 << 16)), wr = _mm_set1_epi32(w10 | (w11 << 16));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(left, wl), _mm_madd_epi16(rightPair, wr));
    sum = _mm_srai_epi32(sum, 14);
    sum = _mm_packs_epi32(sum, sum);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
  }
#endif
  uint32_t pixel = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t a = Channel(p00, k), b = Channel(p10, k), e = Channel(p01, k), f = Channel(p11, k);
    const int32_t vl = a * 128 + fy * (e - a), vr = b * 128 + fy * (f - b);
    const int32_t value = (vl * (128 - fx) + vr * fx) >> 14;
    pixel |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << (8 * k);
  }
  return pixel;
}

void SampleSpan(const RotationPlan& p, double rowX, double rowY, int32_t first, int32_t last, uint32_t* out) {
  for (int32_t X = first; X <= last; ++X) out[X] = SamplePixel(p, X, rowX, rowY);
}

#if ORV_AVX2
// Two pixels per 128-bit half: up and down hold the 16-bit channels of the pixel pairs (L, L + 1)
// of rows M and M + 1; spread picks each pixel's weights (wl: w00 | w01 << 16, wr: w10 | w11 << 16)
// out of the four in the low half of wl and wr. Gives the four channels of each pixel, 0..255.
ORV_AVX2_FUNCTION inline __m256i BlendPairsAvx2(__m256i up, __m256i down, __m256i wl, __m256i wr,
                                                __m256i spread) {
  const __m256i left = _mm256_unpacklo_epi16(up, down), rightPair = _mm256_unpackhi_epi16(up, down);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(left, _mm256_permutevar8x32_epi32(wl, spread)),
                                       _mm256_madd_epi16(rightPair, _mm256_permutevar8x32_epi32(wr, spread)));
  return _mm256_srli_epi32(sum, 14);
}

// How many output pixels ahead the source lines are fetched; 12 to 96 timed alike on a 6000 x 4000
// turn by 30 degrees, against twice the time without fetching ahead.
constexpr double kPrefetchAhead = 24.0;

// SampleSpan four pixels a step. A step whose four points all lie in 0 <= sx < W - 1,
// 0 <= sy < H - 1 (so every neighbour exists and both fractions are 0..127) finds the points, the
// pixel pairs (two 64-bit gathers) and the weights in vectors and blends as the plain form does;
// any other step goes through SamplePixel.
ORV_AVX2_FUNCTION void SampleSpanAvx2(const RotationPlan& p, double rowX, double rowY, int32_t first,
                                      int32_t last, uint32_t* out) {
  const __m256d c = _mm256_set1_pd(p.C), s = _mm256_set1_pd(p.S);
  const __m256d startX = _mm256_set1_pd(rowX), startY = _mm256_set1_pd(rowY);
  const __m256d halves = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
  const __m256d zero = _mm256_setzero_pd(), k128 = _mm256_set1_pd(128.0);
  const __m256d limitX = _mm256_set1_pd(p.W - 1), limitY = _mm256_set1_pd(p.H - 1);
  const __m256d lastPairRow = _mm256_set1_pd(p.H - 2);
  const __m128i stride = _mm_set1_epi32(static_cast<int32_t>(p.Stride)), full = _mm_set1_epi32(128);
  const __m256i evenPixels = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
  const __m256i oddPixels = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
  const __m256i zeroBytes = _mm256_setzero_si256();
  const auto* pairs = reinterpret_cast<const long long*>(p.Src);
  const __m256d stepAheadX = _mm256_set1_pd(kPrefetchAhead * p.C),
                stepAheadY = _mm256_set1_pd(kPrefetchAhead * p.S);
  int32_t X = first;
  for (; X + 3 <= last; X += 4) {
    const __m256d u = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(X - p.Cx)), halves);
    const __m256d sx = _mm256_add_pd(_mm256_mul_pd(u, c), startX);
    const __m256d sy = _mm256_add_pd(_mm256_mul_pd(u, s), startY);
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, limitX, _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, limitY, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(inside) != 0xF) {
      for (int32_t k = 0; k < 4; ++k) out[X + k] = SamplePixel(p, X + k, rowX, rowY);
      continue;
    }
    // The source is walked across its rows, where the hardware sees no stream to fetch ahead: the
    // lines of the points kPrefetchAhead pixels on are asked for now, kept inside the source (a
    // step reaches here only when H >= 2, so row H - 2 and the row below it exist).
    {
      const __m256d aheadX = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(sx, stepAheadX), zero), limitX);
      const __m256d aheadY = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(sy, stepAheadY), zero), lastPairRow);
      const __m128i ahead =
          _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(aheadY), stride), _mm256_cvttpd_epi32(aheadX));
      alignas(16) int32_t index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index), ahead);
      for (int32_t k = 0; k < 4; ++k) {
        _mm_prefetch(reinterpret_cast<const char*>(p.Src + index[k]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p.Src + index[k] + p.Stride), _MM_HINT_T0);
      }
    }
    const __m128i L = _mm256_cvttpd_epi32(sx), M = _mm256_cvttpd_epi32(sy);
    const __m128i fx = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(sx, _mm256_cvtepi32_pd(L)), k128));
    const __m128i fy = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(sy, _mm256_cvtepi32_pd(M)), k128));
    const __m128i at = _mm_add_epi32(_mm_mullo_epi32(M, stride), L);
    // Pixel k's pair (L, L + 1) of row M is 64-bit lane k of upper, that of row M + 1 of lower.
    const __m256i upper = _mm256_i32gather_epi64(pairs, at, 4);
    const __m256i lower = _mm256_i32gather_epi64(pairs, _mm_add_epi32(at, stride), 4);
    const __m128i gx = _mm_sub_epi32(full, fx), gy = _mm_sub_epi32(full, fy);
    const __m128i wl = _mm_or_si128(_mm_mullo_epi32(gy, gx), _mm_slli_epi32(_mm_mullo_epi32(fy, gx), 16));
    const __m128i wr = _mm_or_si128(_mm_mullo_epi32(gy, fx), _mm_slli_epi32(_mm_mullo_epi32(fy, fx), 16));
    // Each 128-bit half holds two pixels: the even one in its low 64 bits, the odd one above.
    const __m256i wl4 = _mm256_castsi128_si256(wl), wr4 = _mm256_castsi128_si256(wr);
    const __m256i even = BlendPairsAvx2(_mm256_unpacklo_epi8(upper, zeroBytes),
                                        _mm256_unpacklo_epi8(lower, zeroBytes), wl4, wr4, evenPixels);
    const __m256i odd = BlendPairsAvx2(_mm256_unpackhi_epi8(upper, zeroBytes),
                                       _mm256_unpackhi_epi8(lower, zeroBytes), wl4, wr4, oddPixels);
    const __m256i words = _mm256_packs_epi32(even, odd);  // pixels 0, 1 | 2, 3
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + X), _mm256_castsi256_si128(bytes));
  }
  for (; X <= last; ++X) out[X] = SamplePixel(p, X, rowX, rowY);
}
#endif

// Output rows begin..end-1, walked in tiles so that neighbouring rows reuse the source lines
// already cached. Each row's pixels inside the source form one run, found from the line's ends
// (widened by a pixel, the exact test stays per pixel); the rest of the row gets the colour.
void RotateRows(const RotationPlan& p, TPixelBuffer& result, int32_t begin, int32_t end) {
  auto runOf = [&](double start, double step, double limit, int32_t& lo, int32_t& hi) {
    // X with -1 < start + X * step < limit.
    if (step == 0.0) {
      if (!(start > -1.0 && start < limit)) hi = -1;
      return;
    }
    double a = (-1.0 - start) / step, b = (limit - start) / step;
    if (a > b) std::swap(a, b);
    const double n = p.NW;
    lo = std::max<int32_t>(lo, static_cast<int32_t>(std::clamp(std::floor(a) - 1.0, -1.0, n)));
    hi = std::min<int32_t>(hi, static_cast<int32_t>(std::clamp(std::ceil(b) + 1.0, -1.0, n)));
  };
#if ORV_AVX2
  const bool vector = Avx2Available();
#endif
  constexpr int32_t kTileRows = 32, kTileColumns = 256;
  for (int32_t top = begin; top < end; top += kTileRows) {
    const int32_t bottom = std::min(end, top + kTileRows);
    for (int32_t tileLeft = 0; tileLeft < p.NW; tileLeft += kTileColumns) {
      const int32_t tileRight = std::min(p.NW, tileLeft + kTileColumns);
      for (int32_t Y = top; Y < bottom; ++Y) {
        const double v = Y - p.Cy + 0.5;
        const double rowX = -v * p.S + p.Ox, rowY = v * p.C + p.Oy;
        const double baseX = (0.5 - p.Cx) * p.C + rowX, baseY = (0.5 - p.Cx) * p.S + rowY;
        int32_t first = tileLeft, last = tileRight - 1;
        runOf(baseX, p.C, p.W, first, last);
        runOf(baseY, p.S, p.H, first, last);
        uint32_t* out = PixelRow(result, Y);
        if (first > last) {
          std::fill(out + tileLeft, out + tileRight, p.Colour);
          continue;
        }
        std::fill(out + tileLeft, out + first, p.Colour);
        std::fill(out + last + 1, out + tileRight, p.Colour);
#if ORV_AVX2
        if (vector) {
          SampleSpanAvx2(p, rowX, rowY, first, last, out);
          continue;
        }
#endif
        SampleSpan(p, rowX, rowY, first, last, out);
      }
    }
  }
}

}  // namespace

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

  RotationPlan plan{};
  SinCos(d, plan.S, plan.C);
  plan.Src = reinterpret_cast<const uint32_t*>(source.Pixels);
  plan.Stride = W;
  plan.W = W;
  plan.H = H;
  plan.NW = NW;
  plan.NH = NH;
  plan.Cx = (NW - W) / 2 + W / 2;
  plan.Cy = (NH - H) / 2 + H / 2;
  plan.Ox = W / 2 - 0.5;
  plan.Oy = H / 2 - 0.5;
  plan.Colour = colour;
  // Every output pixel (the background included) is written exactly once, by the band holding its
  // row, so the fresh result memory is first touched by the thread that fills it.
  RunInRowBands(NH, uint64_t(NW) * uint64_t(NH),
                [&](int32_t begin, int32_t end) { RotateRows(plan, result, begin, end); });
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
