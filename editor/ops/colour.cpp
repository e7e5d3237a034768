#include "editor/ops/colour.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/row_bands.h"
#include "imaging/simd.h"

namespace {

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Calls fn(row, count) for every row of an already clipped rectangle, row pointing at the
// rectangle's first pixel of that row; large rectangles in bands of rows on worker threads (fn must
// depend on the pixels it is given alone). Every band computes with the calling thread's
// floating-point rounding mode.
template <typename Fn>
void ForEachRow(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, Fn fn) {
  const int rounding = std::fegetround();
  RunInRowBands(h, uint64_t(w) * uint64_t(h), [&](int32_t first, int32_t end) {
    const int own = std::fegetround();
    if (own != rounding) std::fesetround(rounding);
    for (int32_t r = y + first; r < y + end; ++r) fn(PixelRow(buffer, r) + x, w);
    if (own != rounding) std::fesetround(own);
  });
}

// Calls fn(uint32_t& pixel) for every pixel of an already clipped rectangle, as ForEachRow.
template <typename Fn>
void ForEachPixel(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, Fn fn) {
  ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) {
    for (int32_t i = 0; i < count; ++i) fn(row[i]);
  });
}

// The compiler's vector types for the kernels written once for several widths; the eight-lane
// ones only in functions built for AVX2.
typedef int32_t Int32x4 __attribute__((vector_size(16)));
typedef float Float32x4 __attribute__((vector_size(16)));
typedef int32_t Int32x8 __attribute__((vector_size(32)));
typedef float Float32x8 __attribute__((vector_size(32)));

std::atomic<PixelKernel> g_pixelKernel{ORV_SSE2 ? PixelKernel::Vector : PixelKernel::Scalar};

inline bool UseVector() { return ORV_SSE2 && CurrentPixelKernel() == PixelKernel::Vector; }

#if ORV_SSE2
// Four pixels a step. The colour bytes are taken apart into two vectors of 16-bit lanes: Low holds
// blue and red of each pixel (bits 0-15 and 16-31 of its 32-bit lane), High green and the fourth
// byte. Pixels are put back together from those with the fourth byte of the input.
inline __m128i LowLanes(__m128i p) { return _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF)); }
inline __m128i HighLanes(__m128i p) {
  return _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0x00FF00FF));
}

// Low and high lanes each limited to 0..255, with the fourth byte of p.
inline __m128i Repack(__m128i low, __m128i high, __m128i p) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
  low = _mm_min_epi16(_mm_max_epi16(low, zero), top);
  high = _mm_min_epi16(_mm_max_epi16(high, zero), top);
  return _mm_or_si128(_mm_or_si128(low, _mm_slli_epi32(_mm_and_si128(high, _mm_set1_epi32(0xFF)), 8)),
                      _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

// LumaOf of each pixel in its 32-bit lane: two multiply-adds of the 16-bit lanes.
inline __m128i Luma4(__m128i p) {
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(LowLanes(p), _mm_set1_epi32(3735 | 9798 << 16)),
                                    _mm_madd_epi16(HighLanes(p), _mm_set1_epi32(19235)));
  return _mm_srli_epi32(sum, 15);
}

// A 32-bit lane value below 2^16 copied into both of its 16-bit lanes.
inline __m128i BothHalves(__m128i v) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }

// Two 16-bit constants per 32-bit lane: lo in bits 0-15, hi in bits 16-31.
inline __m128i Pair16(int32_t lo, int32_t hi) {
  return _mm_set1_epi32(
      static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF)));
}
#endif

inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r, uint32_t q) {
  return b | g << 8 | r << 16 | q << 24;
}

std::atomic<LutVariant> g_lutVariant{LutVariant::Plain};

// Runs at least this long are worth building the table of byte pairs for.
constexpr size_t kPairTableMinimum = size_t{1} << 16;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour spaces

// clang-format off
const ColourSpaceTable RgbToYuvTable = {
    {{0, 0, 0, 0}, {0, 0, 0, 256}, {0, 0, 0, 256}},
    {{3735, 19235, 9798, 0}, {14221, -9437, -4784, 16384}, {-3277, -16941, 20218, 16384}},
    15};
const ColourSpaceTable YuvToRgbTable = {
    {{0, 0, 0, -261}, {0, -128, -128, 0}, {0, 0, -128, 0}},
    {{8192, 16736, 0, 8192}, {8192, -3250, -4747, 0}, {8192, 0, 9320, 0}},
    13};
const ColourSpaceTable RgbToYCbCrTable = {
    {{0, 0, 0, 0}, {0, 0, 0, 256}, {0, 0, 0, 256}},
    {{3735, 19235, 9798, 0}, {16384, -10855, -5529, 16384}, {-2664, -13720, 16384, 16384}},
    15};
const ColourSpaceTable YCbCrToRgbTable = {
    {{0, -128, 0, 0}, {0, -128, -128, 0}, {0, 0, -128, 0}},
    {{16384, 29032, 0, 0}, {16384, -5638, -11700, 0}, {16384, 0, 22970, 0}},
    14};
// clang-format on

uint32_t ConvertPixel(uint32_t pixel, const ColourSpaceTable& t) {
  const int32_t in[4] = {static_cast<int32_t>(pixel & 0xFF), static_cast<int32_t>((pixel >> 8) & 0xFF),
                         static_cast<int32_t>((pixel >> 16) & 0xFF), 0};
  uint32_t out = pixel & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    int32_t sum = 0;
    for (int j = 0; j < 4; ++j) sum += (in[j] + t.Offset[k][j]) * t.Weight[k][j];
    out |= uint32_t{Clamp255(sum >> t.Shift)} << (8 * k);
  }
  return out;
}

void ConvertColourSpace(TPixelBuffer& buffer, const ColourSpaceTable& table) {
  if (buffer.Empty()) return;
  // The constant parts of the sums (offset times weight) are taken out of the pixel loop.
  int32_t base[3], weight[3][3];
  for (int k = 0; k < 3; ++k) {
    base[k] = 0;
    for (int j = 0; j < 4; ++j) base[k] += table.Offset[k][j] * table.Weight[k][j];
    for (int j = 0; j < 3; ++j) weight[k][j] = table.Weight[k][j];
  }
  const int shift = table.Shift;
  ForEachPixel(
      buffer, 0, 0, static_cast<int32_t>(buffer.Width), static_cast<int32_t>(buffer.Height),
      [&](uint32_t& p) {
        const int32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        uint32_t out = p & 0xFF000000u;
        for (int k = 0; k < 3; ++k)
          out |=
              uint32_t{Clamp255((base[k] + b * weight[k][0] + g * weight[k][1] + r * weight[k][2]) >> shift)}
              << (8 * k);
        p = out;
      });
}

void ConvertFromRgb(TPixelBuffer& buffer, ColourSpace space) {
  if (space == ColourSpace::Yuv) ConvertColourSpace(buffer, RgbToYuvTable);
  if (space == ColourSpace::YCbCr) ConvertColourSpace(buffer, RgbToYCbCrTable);
}

void ConvertToRgb(TPixelBuffer& buffer, ColourSpace space) {
  if (space == ColourSpace::Yuv) ConvertColourSpace(buffer, YuvToRgbTable);
  if (space == ColourSpace::YCbCr) ConvertColourSpace(buffer, YCbCrToRgbTable);
}

void ApplyThreeChannelOperation(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h,
                                ColourSpace space, int32_t p1, int32_t p2, int32_t p3,
                                const ThreeChannelOperation& op) {
  if (buffer.Empty()) return;
  if (space == ColourSpace::Rgb) {
    op(buffer, x, y, w, h, p3, p2, p1);
    return;
  }
  ConvertFromRgb(buffer, space);
  op(buffer, x, y, w, h, p1, p2, p3);
  ConvertToRgb(buffer, space);
}

// ---------------------------------------------------------------------------------------------
// Saturation and channel scaling

namespace {

inline uint32_t DesaturatePixel(uint32_t p, int64_t a, int32_t shift) {
  const int64_t g = LumaOf(p);
  uint32_t out = p & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int64_t c = (p >> (8 * k)) & 0xFF;
    const int64_t v = c + (((g - c) * a) >> shift);
    out |= uint32_t{Clamp255(static_cast<int32_t>(std::clamp<int64_t>(v, -1, 256)))} << (8 * k);
  }
  return out;
}

#if ORV_AVX2
// Eight pixels a step in 32-bit lanes, one lane a pixel, built for AVX2: the integer formulas of
// the plain forms, exact as long as no product leaves 32 bits (the callers see to that). Each
// leaves the last pixels of a row, fewer than eight, to the plain form it returns the count done.

// The channels of each pixel: k = 0 blue, 1 green, 2 red.
[[gnu::always_inline]] ORV_AVX2_FUNCTION inline Int32x8 Channel(Int32x8 p, int k) {
  return (p >> (8 * k)) & 0xFF;
}
[[gnu::always_inline]] ORV_AVX2_FUNCTION inline Int32x8 Limit255(Int32x8 v) {
  v = v < 0 ? Int32x8{} : v;
  return v > 255 ? Int32x8{} + 255 : v;
}
[[gnu::always_inline]] ORV_AVX2_FUNCTION inline Int32x8 Assemble(Int32x8 b, Int32x8 g, Int32x8 r, Int32x8 p) {
  return Limit255(b) | Limit255(g) << 8 | Limit255(r) << 16 | (p & static_cast<int32_t>(0xFF000000u));
}

ORV_AVX2_FUNCTION int32_t DesaturateAvx2(uint32_t* row, int32_t count, int32_t amount, int32_t shift) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Int32x8 p;
    std::memcpy(&p, row + i, sizeof p);
    const Int32x8 b = Channel(p, 0), g = Channel(p, 1), r = Channel(p, 2);
    const Int32x8 grey = (3735 * b + 19235 * g + 9798 * r) >> 15;
    const Int32x8 out = Assemble(b + (((grey - b) * amount) >> shift), g + (((grey - g) * amount) >> shift),
                                 r + (((grey - r) * amount) >> shift), p);
    std::memcpy(row + i, &out, sizeof out);
  }
  return i;
}

ORV_AVX2_FUNCTION int32_t ScaleAvx2(uint32_t* row, int32_t count, const int32_t add[3], const int32_t mul[3],
                                    int32_t shift) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Int32x8 p;
    std::memcpy(&p, row + i, sizeof p);
    const Int32x8 b = Channel(p, 0), g = Channel(p, 1), r = Channel(p, 2);
    const Int32x8 out = Assemble(b + ((add[0] - mul[0] * b) >> shift), g + ((add[1] - mul[1] * g) >> shift),
                                 r + ((add[2] - mul[2] * r) >> shift), p);
    std::memcpy(row + i, &out, sizeof out);
  }
  return i;
}

ORV_AVX2_FUNCTION int32_t CmyAvx2(uint32_t* row, int32_t count, const int32_t shift[3]) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Int32x8 p;
    std::memcpy(&p, row + i, sizeof p);
    const Int32x8 v[3] = {255 - Channel(p, 0), 255 - Channel(p, 1), 255 - Channel(p, 2)};
    Int32x8 k = v[0] < v[1] ? v[0] : v[1];
    k = k < v[2] ? k : v[2];
    Int32x8 c[3];
    for (int j = 0; j < 3; ++j) c[j] = 255 - Limit255(v[j] - k + shift[j]) - k;
    const Int32x8 out = Assemble(c[0], c[1], c[2], p);
    std::memcpy(row + i, &out, sizeof out);
  }
  return i;
}

// The grey level by the same sum; one gather fetches the positive (byte 0) and negative (byte 1)
// parts of its delta, spread over the three colour bytes, added and subtracted as saturating bytes.
ORV_AVX2_FUNCTION int32_t SigmoidAvx2(uint32_t* row, int32_t count, const uint32_t parts[256]) {
  const __m256i spreadUp = _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128, 0,
                                            0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
  const __m256i spreadDown = _mm256_add_epi8(spreadUp, _mm256_set1_epi32(0x00010101));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Int32x8 p;
    std::memcpy(&p, row + i, sizeof p);
    const Int32x8 grey = (3735 * Channel(p, 0) + 19235 * Channel(p, 1) + 9798 * Channel(p, 2)) >> 15;
    const __m256i both =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(parts), reinterpret_cast<__m256i>(grey), 4);
    const __m256i up = _mm256_shuffle_epi8(both, spreadUp), down = _mm256_shuffle_epi8(both, spreadDown);
    const __m256i out = _mm256_subs_epu8(_mm256_adds_epu8(reinterpret_cast<__m256i>(p), up), down);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), out);
  }
  return i;
}
#endif

}  // namespace

void Desaturate(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount,
                int32_t shift) {
  if (amount == 0 || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  shift = std::clamp(shift, 0, 30);
  const int64_t a = amount;
#if ORV_SSE2
  // ((g - c) * a) >> shift as the high half of a 16-bit product: (g - c) << up times a << more,
  // up + more = 16 - shift, both factors within 16 bits, so the floor is the same.
  const int32_t up = std::min(7, 16 - shift), more = 16 - shift - up;
  const bool narrow = shift <= 16 && std::abs(int64_t{amount}) <= (32767 >> more);
  // Eight pixels a step in 32-bit lanes while 255 * |amount| stays below 2^31.
  const bool wide = ORV_AVX2 && Avx2Available() && std::abs(int64_t{amount}) <= INT32_MAX / 255;
  if (UseVector() && (narrow || wide)) {
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(narrow ? amount * (1 << more) : 0));
    const __m128i upCount = _mm_cvtsi32_si128(up);
    ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) {
      int32_t i = 0;
#if ORV_AVX2
      if (wide) i = DesaturateAvx2(row, count, amount, shift);
#endif
      for (; narrow && i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i g = BothHalves(Luma4(p)), low = LowLanes(p), high = HighLanes(p);
        const __m128i dl = _mm_mulhi_epi16(_mm_sll_epi16(_mm_sub_epi16(g, low), upCount), factor);
        const __m128i dh = _mm_mulhi_epi16(_mm_sll_epi16(_mm_sub_epi16(g, high), upCount), factor);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         Repack(_mm_add_epi16(low, dl), _mm_add_epi16(high, dh), p));
      }
      for (; i < count; ++i) row[i] = DesaturatePixel(row[i], a, shift);
    });
    return;
  }
#endif
  ForEachPixel(buffer, x, y, w, h, [&](uint32_t& p) { p = DesaturatePixel(p, a, shift); });
}

void ScaleChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blue,
                   int32_t green, int32_t red, int32_t shift) {
  if ((blue == 0 && green == 0 && red == 0) || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  shift = std::clamp(shift, 0, 15);
  // Per channel a table of the 256 results; the amounts span -128..128, so A - M * c stays small.
  uint8_t table[3][256];
  const int32_t amounts[3] = {blue, green, red};
  int64_t add[3], mul[3];
  for (int k = 0; k < 3; ++k) {
    const int64_t d = amounts[k];
    add[k] = d >= 0 ? 255 * d : 0;
    mul[k] = d >= 0 ? d : -d;
    for (int64_t c = 0; c < 256; ++c)
      table[k][c] =
          Clamp255(static_cast<int32_t>(std::clamp<int64_t>(c + ((add[k] - mul[k] * c) >> shift), -1, 256)));
  }
  const auto lookUp = [&](uint32_t p) {
    return Pack(table[0][p & 0xFF], table[1][(p >> 8) & 0xFF], table[2][(p >> 16) & 0xFF], p >> 24);
  };
#if ORV_SSE2
  // Amounts within -128..128 keep A - M * c within 16 bits: the sum is computed in 16-bit lanes.
  if (UseVector() &&
      std::max({std::abs(int64_t{blue}), std::abs(int64_t{green}), std::abs(int64_t{red})}) <= 128) {
    const auto narrow = [](int64_t v) { return static_cast<int32_t>(v); };
    const __m128i addLow = Pair16(narrow(add[0]), narrow(add[2])), addHigh = Pair16(narrow(add[1]), 0);
    const __m128i mulLow = Pair16(narrow(mul[0]), narrow(mul[2])), mulHigh = Pair16(narrow(mul[1]), 0);
    const __m128i count16 = _mm_cvtsi32_si128(shift);
    const bool wide = ORV_AVX2 && Avx2Available();
    const int32_t add32[3] = {narrow(add[0]), narrow(add[1]), narrow(add[2])};
    const int32_t mul32[3] = {narrow(mul[0]), narrow(mul[1]), narrow(mul[2])};
    ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) {
      int32_t i = 0;
#if ORV_AVX2
      if (wide) i = ScaleAvx2(row, count, add32, mul32, shift);
#endif
      for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i low = LowLanes(p), high = HighLanes(p);
        const __m128i dl = _mm_sra_epi16(_mm_sub_epi16(addLow, _mm_mullo_epi16(mulLow, low)), count16);
        const __m128i dh = _mm_sra_epi16(_mm_sub_epi16(addHigh, _mm_mullo_epi16(mulHigh, high)), count16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         Repack(_mm_add_epi16(low, dl), _mm_add_epi16(high, dh), p));
      }
      for (; i < count; ++i) row[i] = lookUp(row[i]);
    });
    return;
  }
#endif
  ForEachPixel(buffer, x, y, w, h, [&](uint32_t& p) { p = lookUp(p); });
}

// ---------------------------------------------------------------------------------------------
// Tables: gamma, sigmoid and linear contrast

void GammaTable(int32_t amount, uint8_t table[256]) {
  const int32_t d = std::max(amount, -100);
  const double gamma = d < 0 ? 1.0 + 0.009 * d : 1.0 + 0.1 * d;
  table[0] = 0;
  for (int i = 1; i < 256; ++i)
    table[i] = Clamp255(static_cast<int32_t>(std::nearbyint(255.0 * std::pow(i / 255.0, 1.0 / gamma))));
}

void GammaCorrect(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount) {
  if (amount == 0) return;
  uint8_t table[256];
  GammaTable(amount, table);
  ApplyLutRect(buffer, x, y, w, h, table);
}

void SigmoidDeltas(int32_t amount, int16_t delta[256]) {
  const float a = static_cast<float>(amount);
  const float c = a * 0.1f * 0.5f * 0.5f;
  const float k = 1.0f / c - 2.0f;
  const float s = c * 255.0f;
  const float pi = 3.14159265358979323846f;
  for (int i = 0; i < 256; ++i) {
    const float e = static_cast<float>(i) / 255.0f;
    const float v = (std::sin((e - 0.5f) * pi) + 1.0f + e * k) * s;
    const int32_t d = static_cast<int32_t>(std::nearbyint(v)) - i;
    delta[i] = static_cast<int16_t>(std::clamp(d, -255, 255));
  }
}

void SigmoidContrast(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount) {
  if (amount == 0 || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  int16_t delta[256];
  SigmoidDeltas(amount, delta);
  const auto shiftPixel = [&](uint32_t p) {
    const int32_t d = delta[LumaOf(p)];
    return Pack(Clamp255(static_cast<int32_t>(p & 0xFF) + d),
                Clamp255(static_cast<int32_t>((p >> 8) & 0xFF) + d),
                Clamp255(static_cast<int32_t>((p >> 16) & 0xFF) + d), p >> 24);
  };
#if ORV_SSE2
  if (UseVector()) {
    // clamp(c + d) is c plus the positive part of d, then minus the negative part, both saturating
    // bytes; per grey level the two parts stand in the three colour bytes of a word.
    uint32_t raise[256], lower[256], parts[256];
    for (int i = 0; i < 256; ++i) {
      const auto up = static_cast<uint32_t>(std::max<int32_t>(delta[i], 0));
      const auto down = static_cast<uint32_t>(std::max<int32_t>(-delta[i], 0));
      raise[i] = up * 0x010101u;
      lower[i] = down * 0x010101u;
      parts[i] = up | down << 8;
    }
    const bool wide = ORV_AVX2 && Avx2Available();
    ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) {
      int32_t i = 0;
#if ORV_AVX2
      if (wide) i = SigmoidAvx2(row, count, parts);
#endif
      alignas(16) uint32_t grey[4];
      for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        _mm_store_si128(reinterpret_cast<__m128i*>(grey), Luma4(p));
        const __m128i up =
            _mm_setr_epi32(static_cast<int32_t>(raise[grey[0]]), static_cast<int32_t>(raise[grey[1]]),
                           static_cast<int32_t>(raise[grey[2]]), static_cast<int32_t>(raise[grey[3]]));
        const __m128i down =
            _mm_setr_epi32(static_cast<int32_t>(lower[grey[0]]), static_cast<int32_t>(lower[grey[1]]),
                           static_cast<int32_t>(lower[grey[2]]), static_cast<int32_t>(lower[grey[3]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_subs_epu8(_mm_adds_epu8(p, up), down));
      }
      for (; i < count; ++i) row[i] = shiftPixel(row[i]);
    });
    return;
  }
#endif
  ForEachPixel(buffer, x, y, w, h, [&](uint32_t& p) { p = shiftPixel(p); });
}

void LinearContrastTable(int32_t amount, uint8_t table[256]) {
  const int64_t c = amount;
  for (int64_t i = 0; i < 256; ++i) {
    const int64_t spread = (std::abs(128 - i) * c) / 256;  // truncates toward zero
    const int64_t v = i < 127 ? i - spread : i + spread;
    table[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

void LinearContrast(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount) {
  if (amount == 0) return;
  uint8_t table[256];
  LinearContrastTable(amount, table);
  ApplyLutRect(buffer, x, y, w, h, table);
}

// ---------------------------------------------------------------------------------------------
// HSL and CMY

namespace {

// Sets the floating-point rounding to toward-zero for its lifetime.
class TruncatingRounding {
 public:
  TruncatingRounding() : saved_(std::fegetround()) { std::fesetround(FE_TOWARDZERO); }
  ~TruncatingRounding() { std::fesetround(saved_); }

 private:
  int saved_;
};

inline uint8_t ToByte(float v) {
  // Truncation; values outside a byte are kept within it.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// Marked noinline so that the arithmetic runs under the rounding mode its caller has set.
[[gnu::noinline]] uint32_t HslPixel(uint32_t p, volatile const float* shifts) {
  const float dh = shifts[0], ds = shifts[1], dl = shifts[2];
  const int32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
  const int32_t mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
  float L = static_cast<float>(mx + mn) / 510.0f;
  float H, S;
  if (mx == mn) {
    H = -1.0f;
    S = 0.0f;
  } else {
    const float d = static_cast<float>(mx - mn);
    S = (mx + mn <= 255) ? d / static_cast<float>(mx + mn) : d / static_cast<float>(510 - mx - mn);
    const float d6 = 6.0f * d;
    if (red == mx)
      H = (green == mn) ? (5.0f * d + static_cast<float>(mx - blue)) / d6
                        : static_cast<float>(green - mn) / d6;
    else if (green == mx)
      H = (blue == mn) ? (d + static_cast<float>(mx - red)) / d6
                       : (static_cast<float>(blue) + 3.0f * d - mx) / d6;
    else
      H = (red == mn) ? (3.0f * d + static_cast<float>(mx - green)) / d6
                      : (5.0f * d + static_cast<float>(red) - mx) / d6;
  }
  if (dh != 0.0f) {
    H = H + dh;
    if (H <= 0.0f)
      H = H + 1.0f;
    else if (H > 1.0f)
      H = H - 1.0f;
  }
  if (ds != 0.0f) S = std::clamp(S + ds, 0.0f, 1.0f);
  if (dl != 0.0f) L = std::clamp(L + dl, 0.0f, 1.0f);

  L = L * 255.0f;
  uint8_t r, g, b;
  if (S == 0.0f) {
    r = g = b = ToByte(L);
  } else {
    const float m2 = L <= 127.5f ? L * (1.0f + S) : L * (1.0f - S) + 255.0f * S;
    const float m1 = 2.0f * L - m2;
    const float f = 6.0f * H;
    const int32_t n = static_cast<int32_t>(f);
    const float q = f - static_cast<float>(n);
    const float spread = m2 - m1;
    float fr, fg, fb;
    switch (n) {
      case 1:
        fr = m2 - q * spread;
        fg = m2;
        fb = m1;
        break;
      case 2:
        fr = m1;
        fg = m2;
        fb = m1 + q * spread;
        break;
      case 3:
        fr = m1;
        fg = m2 - q * spread;
        fb = m2;
        break;
      case 4:
        fr = m1 + q * spread;
        fg = m1;
        fb = m2;
        break;
      case 5:
        fr = m2;
        fg = m1;
        fb = m2 - q * spread;
        break;
      default:
        fr = m2;
        fg = m1 + q * spread;
        fb = m1;
        break;
    }
    r = ToByte(fr);
    g = ToByte(fg);
    b = ToByte(fb);
  }
  return Pack(b, g, r, p >> 24);
}

// HslPixel for four (SSE2) or eight (AVX2) pixels a step in the compiler's vector types,
// every single-precision operation the same as there (so the same rounding), both sides of each
// choice computed and the wanted one kept. The numerators of the hue and the divisors are whole
// numbers, computed exactly in integers; where the pixel is grey the divisors are replaced by 1 and
// the results by those of the grey pixel. No multiply may be fused with the following add (this
// file is built without contraction): each must be rounded on its own, as in HslPixel.
template <typename VI, typename VF>
[[gnu::always_inline]] inline void HslLanes(uint32_t* row, int32_t count, volatile const float* shifts) {
  constexpr int32_t Lanes = sizeof(VI) / 4;
  const float dh = shifts[0], ds = shifts[1], dl = shifts[2];
  int32_t i = 0;
  for (; i + Lanes <= count; i += Lanes) {
    VI p;
    std::memcpy(&p, row + i, sizeof p);
    const VI blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    VI mx = red > green ? red : green;
    mx = mx > blue ? mx : blue;
    VI mn = red < green ? red : green;
    mn = mn < blue ? mn : blue;
    const VI sum = mx + mn, diff = mx - mn;
    const VI grey = mx == mn;
    VF L = __builtin_convertvector(sum, VF) / 510.0f;
    const VF d = __builtin_convertvector(diff, VF);
    const VI sDivisor = grey ? VI{} + 1 : (sum <= 255 ? sum : 510 - sum);
    VF S = grey ? VF{} : d / __builtin_convertvector(sDivisor, VF);
    const VI byRed = green == mn ? 5 * diff + mx - blue : green - mn;
    const VI byGreen = blue == mn ? diff + mx - red : blue + 3 * diff - mx;
    const VI byBlue = red == mn ? 3 * diff + mx - green : 5 * diff + red - mx;
    const VI numerator = red == mx ? byRed : (green == mx ? byGreen : byBlue);
    const VI hDivisor = grey ? VI{} + 1 : 6 * diff;
    VF H =
        grey ? VF{} - 1.0f : __builtin_convertvector(numerator, VF) / __builtin_convertvector(hDivisor, VF);
    if (dh != 0.0f) {
      H = H + dh;
      H = H <= 0.0f ? H + 1.0f : (H > 1.0f ? H - 1.0f : H);
    }
    if (ds != 0.0f) {
      S = S + ds;
      S = S < 0.0f ? VF{} : (S > 1.0f ? VF{} + 1.0f : S);
    }
    if (dl != 0.0f) {
      L = L + dl;
      L = L < 0.0f ? VF{} : (L > 1.0f ? VF{} + 1.0f : L);
    }

    L = L * 255.0f;
    const VF m2 = L <= 127.5f ? L * (1.0f + S) : L * (1.0f - S) + 255.0f * S;
    const VF m1 = 2.0f * L - m2;
    const VF f = 6.0f * H;
    const VI n = __builtin_convertvector(f, VI);
    const VF q = f - __builtin_convertvector(n, VF);
    const VF spread = m2 - m1;
    const VF down = m2 - q * spread, rise = m1 + q * spread;
    // Sextants 1..5 as listed in HslPixel; any other takes its default.
    const VI s1 = n == 1, s2 = n == 2, s3 = n == 3, s4 = n == 4, s5 = n == 5;
    VF r = s1 ? down : ((s2 | s3) ? m1 : (s4 ? rise : m2));
    VF g = (s1 | s2) ? m2 : (s3 ? down : ((s4 | s5) ? m1 : rise));
    VF b = s2 ? rise : ((s3 | s4) ? m2 : (s5 ? down : m1));
    const VI flat = S == 0.0f;
    r = flat ? L : r;
    g = flat ? L : g;
    b = flat ? L : b;
    // Truncated to bytes: at most 255, nothing (0) unless above 0. The values are never NaN (every
    // divisor is at least 1 and every result lies within -255..510), so limiting them to 0..255
    // before the conversion gives the same bytes.
    r = r > 0.0f ? r : VF{};
    g = g > 0.0f ? g : VF{};
    b = b > 0.0f ? b : VF{};
    const VF top = VF{} + 255.0f;
    const VI rb = __builtin_convertvector(r < top ? r : top, VI),
             gb = __builtin_convertvector(g < top ? g : top, VI),
             bb = __builtin_convertvector(b < top ? b : top, VI);
    const VI out = bb | gb << 8 | rb << 16 | (p & static_cast<int32_t>(0xFF000000u));
    std::memcpy(row + i, &out, sizeof out);
  }
  for (; i < count; ++i) row[i] = HslPixel(row[i], shifts);
}

// Marked noinline for the same reason as HslPixel.
[[gnu::noinline]] void HslRow(uint32_t* row, int32_t count, volatile const float* shifts) {
  HslLanes<Int32x4, Float32x4>(row, count, shifts);
}

#if ORV_AVX2
[[gnu::noinline]] ORV_AVX2_FUNCTION void HslRowAvx2(uint32_t* row, int32_t count,
                                                    volatile const float* shifts) {
  HslLanes<Int32x8, Float32x8>(row, count, shifts);
}

// HslLanes for sixteen pixels a step, written out in AVX-512 intrinsics (the compiler's 64-byte
// vector types would be taken apart lane by lane): every choice is a mask register, and each
// single-precision operation is the one of HslLanes in the same order, so the rounding is the same.
// GCC 12's AVX-512 headers start vectors from a deliberately undefined value, which its own
// maybe-uninitialized check reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
ORV_AVX512BW_FUNCTION inline __mmask16 Equal16(__m512i a, __m512i b) { return _mm512_cmpeq_epi32_mask(a, b); }

// Values limited to 0..255 (nothing unless above 0) and truncated, as in HslLanes.
ORV_AVX512BW_FUNCTION inline __m512i TruncatedBytes(__m512 v) {
  const __m512 positive = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ), v);
  return _mm512_cvttps_epi32(_mm512_min_ps(positive, _mm512_set1_ps(255.0f)));
}

[[gnu::noinline]] ORV_AVX512BW_FUNCTION void HslRowAvx512(uint32_t* row, int32_t count,
                                                          volatile const float* shifts) {
  const float dh = shifts[0], ds = shifts[1], dl = shifts[2];
  const __m512i byte = _mm512_set1_epi32(0xFF), one = _mm512_set1_epi32(1);
  const __m512 zero = _mm512_setzero_ps(), unit = _mm512_set1_ps(1.0f), top = _mm512_set1_ps(255.0f);
  const __m512 hueShift = _mm512_set1_ps(dh), satShift = _mm512_set1_ps(ds), lightShift = _mm512_set1_ps(dl);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i p = _mm512_loadu_si512(row + i);
    const __m512i blue = _mm512_and_si512(p, byte), green = _mm512_and_si512(_mm512_srli_epi32(p, 8), byte),
                  red = _mm512_and_si512(_mm512_srli_epi32(p, 16), byte);
    const __m512i mx = _mm512_max_epi32(_mm512_max_epi32(red, green), blue);
    const __m512i mn = _mm512_min_epi32(_mm512_min_epi32(red, green), blue);
    const __m512i sum = _mm512_add_epi32(mx, mn), diff = _mm512_sub_epi32(mx, mn);
    const __mmask16 coloured = _mm512_cmpneq_epi32_mask(mx, mn);
    __m512 L = _mm512_div_ps(_mm512_cvtepi32_ps(sum), _mm512_set1_ps(510.0f));
    const __m512 d = _mm512_cvtepi32_ps(diff);
    const __m512i sDivisor = _mm512_mask_blend_epi32(_mm512_cmple_epi32_mask(sum, _mm512_set1_epi32(255)),
                                                     _mm512_sub_epi32(_mm512_set1_epi32(510), sum), sum);
    __m512 S =
        _mm512_maskz_div_ps(coloured, d, _mm512_cvtepi32_ps(_mm512_mask_mov_epi32(one, coloured, sDivisor)));
    const __m512i d3 = _mm512_add_epi32(diff, _mm512_add_epi32(diff, diff));
    const __m512i d5 = _mm512_add_epi32(d3, _mm512_add_epi32(diff, diff));
    const __m512i byRed = _mm512_mask_blend_epi32(Equal16(green, mn), _mm512_sub_epi32(green, mn),
                                                  _mm512_sub_epi32(_mm512_add_epi32(d5, mx), blue));
    const __m512i byGreen =
        _mm512_mask_blend_epi32(Equal16(blue, mn), _mm512_sub_epi32(_mm512_add_epi32(blue, d3), mx),
                                _mm512_sub_epi32(_mm512_add_epi32(diff, mx), red));
    const __m512i byBlue =
        _mm512_mask_blend_epi32(Equal16(red, mn), _mm512_sub_epi32(_mm512_add_epi32(d5, red), mx),
                                _mm512_sub_epi32(_mm512_add_epi32(d3, mx), green));
    const __m512i numerator = _mm512_mask_blend_epi32(
        Equal16(red, mx), _mm512_mask_blend_epi32(Equal16(green, mx), byBlue, byGreen), byRed);
    const __m512i hDivisor = _mm512_mask_mov_epi32(one, coloured, _mm512_add_epi32(d3, d3));
    __m512 H = _mm512_mask_div_ps(_mm512_set1_ps(-1.0f), coloured, _mm512_cvtepi32_ps(numerator),
                                  _mm512_cvtepi32_ps(hDivisor));
    if (dh != 0.0f) {
      H = _mm512_add_ps(H, hueShift);
      const __mmask16 low = _mm512_cmp_ps_mask(H, zero, _CMP_LE_OQ),
                      high = _mm512_cmp_ps_mask(H, unit, _CMP_GT_OQ);
      H = _mm512_mask_sub_ps(_mm512_mask_add_ps(H, low, H, unit), high, H, unit);
    }
    if (ds != 0.0f) {
      S = _mm512_add_ps(S, satShift);
      S = _mm512_mask_mov_ps(S, _mm512_cmp_ps_mask(S, zero, _CMP_LT_OQ), zero);
      S = _mm512_mask_mov_ps(S, _mm512_cmp_ps_mask(S, unit, _CMP_GT_OQ), unit);
    }
    if (dl != 0.0f) {
      L = _mm512_add_ps(L, lightShift);
      L = _mm512_mask_mov_ps(L, _mm512_cmp_ps_mask(L, zero, _CMP_LT_OQ), zero);
      L = _mm512_mask_mov_ps(L, _mm512_cmp_ps_mask(L, unit, _CMP_GT_OQ), unit);
    }

    L = _mm512_mul_ps(L, top);
    const __m512 darker = _mm512_mul_ps(L, _mm512_add_ps(unit, S));
    const __m512 lighter = _mm512_add_ps(_mm512_mul_ps(L, _mm512_sub_ps(unit, S)), _mm512_mul_ps(top, S));
    const __m512 m2 =
        _mm512_mask_blend_ps(_mm512_cmp_ps_mask(L, _mm512_set1_ps(127.5f), _CMP_LE_OQ), lighter, darker);
    const __m512 m1 = _mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(2.0f), L), m2);
    const __m512 f = _mm512_mul_ps(_mm512_set1_ps(6.0f), H);
    const __m512i n = _mm512_cvttps_epi32(f);
    const __m512 q = _mm512_sub_ps(f, _mm512_cvtepi32_ps(n));
    const __m512 step = _mm512_mul_ps(q, _mm512_sub_ps(m2, m1));
    const __m512 down = _mm512_sub_ps(m2, step), rise = _mm512_add_ps(m1, step);
    // Sextants 1..5 as listed in HslPixel; any other takes its default.
    const __mmask16 s1 = Equal16(n, one), s2 = Equal16(n, _mm512_set1_epi32(2)),
                    s3 = Equal16(n, _mm512_set1_epi32(3)), s4 = Equal16(n, _mm512_set1_epi32(4)),
                    s5 = Equal16(n, _mm512_set1_epi32(5));
    const __mmask16 flat = _mm512_cmp_ps_mask(S, zero, _CMP_EQ_OQ);
    __m512 r = _mm512_mask_mov_ps(m2, s4, rise);
    r = _mm512_mask_mov_ps(r, s2 | s3, m1);
    r = _mm512_mask_mov_ps(r, s1, down);
    __m512 g = _mm512_mask_mov_ps(rise, s4 | s5, m1);
    g = _mm512_mask_mov_ps(g, s3, down);
    g = _mm512_mask_mov_ps(g, s1 | s2, m2);
    __m512 b = _mm512_mask_mov_ps(m1, s5, down);
    b = _mm512_mask_mov_ps(b, s3 | s4, m2);
    b = _mm512_mask_mov_ps(b, s2, rise);
    r = _mm512_mask_mov_ps(r, flat, L);
    g = _mm512_mask_mov_ps(g, flat, L);
    b = _mm512_mask_mov_ps(b, flat, L);
    // Truncated to bytes as in HslLanes.
    const __m512i out =
        _mm512_or_si512(_mm512_or_si512(TruncatedBytes(b), _mm512_slli_epi32(TruncatedBytes(g), 8)),
                        _mm512_or_si512(_mm512_slli_epi32(TruncatedBytes(r), 16),
                                        _mm512_andnot_si512(_mm512_set1_epi32(0xFFFFFF), p)));
    _mm512_storeu_si512(row + i, out);
  }
  for (; i < count; ++i) row[i] = HslPixel(row[i], shifts);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void AdjustHsl(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hue,
               int32_t saturation, int32_t lightness) {
  if ((hue == 0 && saturation == 0 && lightness == 0) || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  TruncatingRounding rounding;
  volatile float shifts[3];
  shifts[0] = static_cast<float>(hue) / 510.0f;
  shifts[1] = static_cast<float>(saturation) / 255.0f;
  shifts[2] = static_cast<float>(lightness) / 255.0f;
#if ORV_SSE2
  if (UseVector()) {
#if ORV_AVX2
    if (Avx512Available()) {
      ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) { HslRowAvx512(row, count, shifts); });
      return;
    }
    if (Avx2Available()) {
      ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) { HslRowAvx2(row, count, shifts); });
      return;
    }
#endif
    ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) { HslRow(row, count, shifts); });
    return;
  }
#endif
  ForEachPixel(buffer, x, y, w, h, [&](uint32_t& p) { p = HslPixel(p, shifts); });
}

void AdjustCmy(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t yellow,
               int32_t magenta, int32_t cyan) {
  if ((yellow == 0 && magenta == 0 && cyan == 0) || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  const int64_t shift[3] = {yellow, magenta, cyan};
  const auto shiftPixel = [&](uint32_t p) {
    int64_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = 255 - static_cast<int64_t>((p >> (8 * k)) & 0xFF);
    const int64_t K = std::min({v[0], v[1], v[2]});
    uint32_t out = p & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int64_t value = std::clamp<int64_t>(v[k] - K + shift[k], 0, 255);
      out |= static_cast<uint32_t>(std::clamp<int64_t>(255 - value - K, 0, 255)) << (8 * k);
    }
    return out;
  };
#if ORV_SSE2
  if (UseVector()) {
    // value - K lies in 0..255, so shifts beyond -255..255 give the same clamped values as the
    // nearest of those, and every sum stays within 16 bits.
    const auto limit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -255, 255)); };
    const __m128i shiftLow = Pair16(limit(shift[0]), limit(shift[2])), shiftHigh = Pair16(limit(shift[1]), 0);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), byte = _mm_set1_epi32(0xFF);
    const bool wide = ORV_AVX2 && Avx2Available();
    const int32_t limited[3] = {limit(shift[0]), limit(shift[1]), limit(shift[2])};
    ForEachRow(buffer, x, y, w, h, [&](uint32_t* row, int32_t count) {
      int32_t i = 0;
#if ORV_AVX2
      if (wide) i = CmyAvx2(row, count, limited);
#endif
      for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        // K = 255 - the largest of blue, green and red.
        const __m128i mx =
            _mm_and_si128(_mm_max_epu8(_mm_max_epu8(p, _mm_srli_epi32(p, 8)), _mm_srli_epi32(p, 16)), byte);
        const __m128i k = BothHalves(_mm_sub_epi32(byte, mx));
        const auto channel = [&](__m128i c, __m128i s) {
          const __m128i v = _mm_sub_epi16(top, c);
          const __m128i value =
              _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(_mm_sub_epi16(v, k), s), zero), top);
          return _mm_sub_epi16(_mm_sub_epi16(top, value), k);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         Repack(channel(LowLanes(p), shiftLow), channel(HighLanes(p), shiftHigh), p));
      }
      for (; i < count; ++i) row[i] = shiftPixel(row[i]);
    });
    return;
  }
#endif
  ForEachPixel(buffer, x, y, w, h, [&](uint32_t& p) { p = shiftPixel(p); });
}

void InvertColours(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!ClipRectToBuffer(buffer, x, y, w, h)) return;
  ForEachPixel(buffer, x, y, w, h, [](uint32_t& p) { p = ~p; });
}

void GreyColours(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!ClipRectToBuffer(buffer, x, y, w, h)) return;
  ForEachPixel(buffer, x, y, w, h, [](uint32_t& p) { p = LumaOf(p) * 0x010101u; });
}

// ---------------------------------------------------------------------------------------------
// Lookup

void ApplyLutPlain(uint8_t* run, const uint8_t table[256], size_t count) {
  for (size_t i = 0; i < count; ++i, run += 4) {
    run[0] = table[run[0]];
    run[1] = table[run[1]];
    run[2] = table[run[2]];
  }
}

void ApplyLutInterleaved(uint8_t* run, const uint8_t table[256], size_t count) {
  size_t i = 0;
  if (count >= kPairTableMinimum) {
    // Long runs: bytes 0 and 1 go through one 65536-entry table of byte pairs, so a pixel needs
    // two table reads instead of three.
    std::vector<uint16_t> pairs(65536);
    for (uint32_t v = 0; v < 65536; ++v)
      pairs[v] = static_cast<uint16_t>(table[v & 0xFF] | table[v >> 8] << 8);
    for (; i + 4 <= count; i += 4, run += 16) {
      uint32_t p[4];
      std::memcpy(p, run, 16);
      uint32_t o[4];
      for (int k = 0; k < 4; ++k)
        o[k] = uint32_t{pairs[p[k] & 0xFFFF]} | uint32_t{table[(p[k] >> 16) & 0xFF]} << 16 |
               (p[k] & 0xFF000000u);
      std::memcpy(run, o, 16);
    }
  }
  // Four pixels a step: all twelve table reads are issued before any store, so the reads of one
  // pixel do not wait for the stores of the previous one.
  for (; i + 4 <= count; i += 4, run += 16) {
    uint32_t p[4];
    std::memcpy(p, run, 16);
    uint32_t o[4];
    for (int k = 0; k < 4; ++k)
      o[k] = uint32_t{table[p[k] & 0xFF]} | uint32_t{table[(p[k] >> 8) & 0xFF]} << 8 |
             uint32_t{table[(p[k] >> 16) & 0xFF]} << 16 | (p[k] & 0xFF000000u);
    std::memcpy(run, o, 16);
  }
  ApplyLutPlain(run, table, count - i);
}

PixelKernel CurrentPixelKernel() { return g_pixelKernel.load(std::memory_order_relaxed); }

PixelKernel SetPixelKernel(PixelKernel kernel) {
  if (!ORV_SSE2) kernel = PixelKernel::Scalar;
  g_pixelKernel.store(kernel, std::memory_order_relaxed);
  return kernel;
}

LutVariant CurrentLutVariant() { return g_lutVariant.load(std::memory_order_relaxed); }
void SetLutVariant(LutVariant variant) { g_lutVariant.store(variant, std::memory_order_relaxed); }

LutVariant SelectLutVariant() {
  std::vector<uint8_t> block(1024 * 4, 0);
  uint8_t table[256] = {};
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  ApplyLutPlain(block.data(), table, 1024);
  const auto t1 = Clock::now();
  ApplyLutInterleaved(block.data(), table, 1024);
  const auto t2 = Clock::now();
  const LutVariant chosen = (t1 - t0) > (t2 - t1) ? LutVariant::Interleaved : LutVariant::Plain;
  SetLutVariant(chosen);
  return chosen;
}

namespace {

#if ORV_AVX2
// The 256-byte table lives in four registers: two two-register byte permutes look up the low and
// the high half of the table by the low seven bits of every byte, bit 7 picks between them, and
// byte 3 of every pixel is taken back from the input.
struct VbmiTable {
  __m512i Quarter[4];
};
constexpr __mmask64 kColourBytes = 0x7777777777777777ull;

ORV_AVX512VBMI_FUNCTION inline __m512i LookupVbmi(const VbmiTable& t, __m512i v) {
  const __m512i low = _mm512_permutex2var_epi8(t.Quarter[0], v, t.Quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.Quarter[2], v, t.Quarter[3]);
  const __m512i looked = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
  return _mm512_mask_blend_epi8(kColourBytes, v, looked);
}

// Thirty-two pixels a step; the last pixels go through a masked load and store, so nothing past
// the run is read or written.
ORV_AVX512VBMI_FUNCTION void ApplyLutVbmi(uint8_t* run, const uint8_t table[256], size_t count) {
  VbmiTable t;
  for (int k = 0; k < 4; ++k) t.Quarter[k] = _mm512_loadu_si512(table + 64 * k);
  size_t i = 0;
  for (; i + 32 <= count; i += 32, run += 128) {
    const __m512i a = _mm512_loadu_si512(run), b = _mm512_loadu_si512(run + 64);
    _mm512_storeu_si512(run, LookupVbmi(t, a));
    _mm512_storeu_si512(run + 64, LookupVbmi(t, b));
  }
  for (; i + 16 <= count; i += 16, run += 64)
    _mm512_storeu_si512(run, LookupVbmi(t, _mm512_loadu_si512(run)));
  if (i < count) {
    const __mmask64 rest = (__mmask64{1} << (4 * (count - i))) - 1;  // fewer than 16 pixels left
    _mm512_mask_storeu_epi8(run, rest & kColourBytes, LookupVbmi(t, _mm512_maskz_loadu_epi8(rest, run)));
  }
}
#endif

#if ORV_AVX2
// Thirty-two bytes a step through vpshufb: the table as sixteen rows of sixteen bytes, each row
// looked up by the low four bits of every byte. vpshufb gives 0 where the index has bit 7 set, so
// rows 0..7 are looked up with the byte's bit 7 and rows 8..15 with it inverted, and the results
// of rows h and h + 8 joined by OR; the eight left are narrowed to one by bits 4, 5 and 6 of the
// byte (vpblendvb picks by the top bit, so the byte is moved up for each).
ORV_AVX2_FUNCTION void ApplyLutAvx2(uint8_t* run, const uint8_t table[256], size_t count) {
  __m256i rows[16];
  for (int h = 0; h < 16; ++h)
    rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
  const __m256i keep = _mm256_set1_epi8(static_cast<char>(0x8F)),
                flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
  size_t i = 0;
  for (; i + 8 <= count; i += 8, run += 32) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run));
    const __m256i lower = _mm256_and_si256(p, keep), upper = _mm256_xor_si256(lower, flip);
    const __m256i bit4 = _mm256_slli_epi16(p, 3), bit5 = _mm256_slli_epi16(p, 2),
                  bit6 = _mm256_slli_epi16(p, 1);
    __m256i level[8];
#pragma GCC unroll 8
    for (int h = 0; h < 8; ++h)
      level[h] =
          _mm256_or_si256(_mm256_shuffle_epi8(rows[h], lower), _mm256_shuffle_epi8(rows[h + 8], upper));
#pragma GCC unroll 4
    for (int h = 0; h < 4; ++h) level[h] = _mm256_blendv_epi8(level[2 * h], level[2 * h + 1], bit4);
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) level[h] = _mm256_blendv_epi8(level[2 * h], level[2 * h + 1], bit5);
    const __m256i looked = _mm256_blendv_epi8(level[0], level[1], bit6);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(run), _mm256_blendv_epi8(looked, p, top));
  }
  ApplyLutPlain(run, table, count - i);
}
#endif

LutKernel StartingLutKernel() {
  if (ProcessorHasAvx512Vbmi()) return LutKernel::Avx512Vbmi;
  if (ORV_AVX2 && ProcessorHasAvx2()) return LutKernel::Avx2;
  return LutKernel::Portable;
}

std::atomic<LutKernel> g_lutKernel{StartingLutKernel()};

// Pixels per piece when a long run is split between threads: a whole number of 64-byte lines.
constexpr size_t kLutPiece = 4096;

void ApplyLutOnThisThread(uint8_t* run, const uint8_t table[256], size_t count) {
#if ORV_AVX2
  const LutKernel kernel = CurrentLutKernel();
  if (kernel == LutKernel::Avx512Vbmi) {
    ApplyLutVbmi(run, table, count);
    return;
  }
  if (kernel == LutKernel::Avx2) {
    ApplyLutAvx2(run, table, count);
    return;
  }
#endif
  if (CurrentLutVariant() == LutVariant::Interleaved)
    ApplyLutInterleaved(run, table, count);
  else
    ApplyLutPlain(run, table, count);
}

}  // namespace

LutKernel CurrentLutKernel() {
  // Avx512Available() and Avx2Available() are the program-wide switches for the AVX-512 and AVX2
  // forms (tests turn them off).
  const LutKernel kernel = g_lutKernel.load(std::memory_order_relaxed);
  if (kernel == LutKernel::Avx512Vbmi && !Avx512Available()) return LutKernel::Portable;
  if (kernel == LutKernel::Avx2 && !Avx2Available()) return LutKernel::Portable;
  return kernel;
}

LutKernel SetLutKernel(LutKernel kernel) {
  if (kernel == LutKernel::Avx512Vbmi && !ProcessorHasAvx512Vbmi()) kernel = LutKernel::Portable;
  if (kernel == LutKernel::Avx2 && !(ORV_AVX2 && ProcessorHasAvx2())) kernel = LutKernel::Portable;
  g_lutKernel.store(kernel, std::memory_order_relaxed);
  return kernel;
}

void ApplyLut(uint8_t* run, const uint8_t table[256], size_t count) {
  if (run == nullptr || count == 0) return;
  // Every byte is looked up on its own, so pieces of a long run may go to different threads; the
  // last band takes whatever is left after the whole pieces.
  const size_t pieces = std::min<size_t>(count / kLutPiece, INT32_MAX);
  const int32_t bands = RowBandCount(static_cast<int32_t>(pieces), count);
  if (bands < 2) {
    ApplyLutOnThisThread(run, table, count);
    return;
  }
  RunInRowBands(static_cast<int32_t>(pieces), count, [&](int32_t first, int32_t end) {
    const size_t begin = size_t(first) * kLutPiece;
    const size_t stop = static_cast<size_t>(end) == pieces ? count : size_t(end) * kLutPiece;
    ApplyLutOnThisThread(run + begin * 4, table, stop - begin);
  });
}

void ApplyLutRect(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h,
                  const uint8_t table[256]) {
  if (!ClipRectToBuffer(buffer, x, y, w, h)) return;
  if (x == 0 && static_cast<uint32_t>(w) == buffer.Width) {
    ApplyLut(PixelAddress(buffer, 0, y), table, size_t(w) * size_t(h));
    return;
  }
  RunInRowBands(h, uint64_t(w) * uint64_t(h), [&](int32_t first, int32_t end) {
    for (int32_t r = y + first; r < y + end; ++r)
      ApplyLutOnThisThread(PixelAddress(buffer, x, r), table, size_t(w));
  });
}
