#include "imaging/resample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/row_bands.h"
#include "imaging/simd.h"

namespace {

constexpr int32_t kMaxSide = 0xFFFF;

bool Refuse(TPixelBuffer& result) {
  result = TPixelBuffer{};
  return false;
}

bool Allocate(TPixelBuffer& result, int64_t w, int64_t h, int32_t headroom) {
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return Refuse(result);
  return AllocPixelBuffer(result, static_cast<uint32_t>(w), static_cast<uint32_t>(h), headroom);
}

// Where a reduction writes: a buffer of its own, allocated to the result's size, or a place in a
// buffer of the caller's that the result must fit.
struct TOutput {
  TPixelBuffer* Result = nullptr;
  TPixelBuffer* Target = nullptr;
  int32_t X = 0, Y = 0;

  static TOutput Own(TPixelBuffer& result) { return TOutput{&result, nullptr, 0, 0}; }
  static TOutput Into(TPixelBuffer& target, int32_t x, int32_t y) { return TOutput{nullptr, &target, x, y}; }

  // Room for n x m pixels: allocated, or checked against the target (which is left untouched when
  // the result does not fit).
  bool Prepare(int64_t n, int64_t m, int32_t headroom) const {
    if (Result) return Allocate(*Result, n, m, headroom);
    return !Target->Empty() && n >= 1 && m >= 1 && n <= kMaxSide && m <= kMaxSide && X >= 0 && Y >= 0 &&
           X + n <= int64_t{Target->Width} && Y + m <= int64_t{Target->Height};
  }
  uint32_t* Row(int32_t y) const { return Result ? PixelRow(*Result, y) : PixelRow(*Target, Y + y) + X; }
  bool Refused() const { return Result ? Refuse(*Result) : false; }
};

bool CopyOut(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, const TOutput& out) {
  if (!out.Prepare(w, h, 10)) return false;
  if (out.Result)
    CopyRect(source, 0, 0, *out.Result, h, w, y, x);
  else
    CopyRect(source, out.X, out.Y, *out.Target, h, w, y, x);
  return true;
}

inline uint32_t RoundAvg(uint32_t p, uint32_t q) { return (p | q) - (((p ^ q) >> 1) & 0x7F7F7F7Fu); }
inline uint32_t FloorAvg(uint32_t p, uint32_t q) { return (p & q) + (((p ^ q) >> 1) & 0x7F7F7F7Fu); }
inline uint32_t Sum4Shift2(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF) + ((c >> s) & 0xFF) + ((d >> s) & 0xFF)) >> 2) << s;
  return out;
}

#if ORV_SSE2
inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i FloorAvg(__m128i p, __m128i q) {
  return _mm_sub_epi8(_mm_avg_epu8(p, q), _mm_and_si128(_mm_xor_si128(p, q), _mm_set1_epi8(1)));
}
// Per byte (a + b + c + d) >> 2 of four vectors of pixels.
inline __m128i Sum4Shift2(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i z = _mm_setzero_si128();
  __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)),
                             _mm_add_epi16(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z)));
  __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)),
                             _mm_add_epi16(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z)));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
}
#endif

// ---------------------------------------------------------------------------------------------
// Halving

void HalveRow(const uint32_t* r0, const uint32_t* r1, uint32_t* out, int32_t n, bool fast) {
  int32_t i = 0;
#if ORV_SSE2
  for (; i + 4 <= n; i += 4) {
    __m128i a0 = Load(r0 + 2 * i), a1 = Load(r0 + 2 * i + 4);
    __m128i c0 = Load(r1 + 2 * i), c1 = Load(r1 + 2 * i + 4);
    auto even = [](__m128i u, __m128i v) {
      return _mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(u), _mm_castsi128_ps(v), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    auto odd = [](__m128i u, __m128i v) {
      return _mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(u), _mm_castsi128_ps(v), _MM_SHUFFLE(3, 1, 3, 1)));
    };
    __m128i a = even(a0, a1), b = odd(a0, a1), c = even(c0, c1), d = odd(c0, c1);
    if (fast)
      Store(out + i, _mm_avg_epu8(_mm_avg_epu8(a, c), _mm_avg_epu8(b, d)));
    else
      Store(out + i, Sum4Shift2(a, b, c, d));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t a = r0[2 * i], b = r0[2 * i + 1], c = r1[2 * i], d = r1[2 * i + 1];
    out[i] = fast ? RoundAvg(RoundAvg(a, c), RoundAvg(b, d)) : Sum4Shift2(a, b, c, d);
  }
}

// ---------------------------------------------------------------------------------------------
// Doubling

// Output rows 2y and 2y + 1 for source row p (with the row below s) over columns [0, count) that
// all have a right neighbour r / t.
void DoubleInteriorRows(const uint32_t* p, const uint32_t* s, uint32_t* o0, uint32_t* o1, int32_t count,
                        bool fast) {
  int32_t x = 0;
#if ORV_SSE2
  for (; x + 4 <= count; x += 4) {
    __m128i vp = Load(p + x), vr = Load(p + x + 1), vs = Load(s + x), vt = Load(s + x + 1);
    __m128i a, b, c;
    if (fast) {
      a = _mm_avg_epu8(vp, vr);
      b = _mm_avg_epu8(vp, vs);
      c = _mm_avg_epu8(_mm_avg_epu8(vs, vt), a);
    } else {
      a = FloorAvg(vp, vr);
      b = FloorAvg(vp, vs);
      c = Sum4Shift2(vp, vr, vs, vt);
    }
    Store(o0 + 2 * x, _mm_unpacklo_epi32(vp, a));
    Store(o0 + 2 * x + 4, _mm_unpackhi_epi32(vp, a));
    Store(o1 + 2 * x, _mm_unpacklo_epi32(b, c));
    Store(o1 + 2 * x + 4, _mm_unpackhi_epi32(b, c));
  }
#endif
  for (; x < count; ++x) {
    const uint32_t vp = p[x], vr = p[x + 1], vs = s[x], vt = s[x + 1];
    o0[2 * x] = vp;
    if (fast) {
      o0[2 * x + 1] = RoundAvg(vp, vr);
      o1[2 * x] = RoundAvg(vp, vs);
      o1[2 * x + 1] = RoundAvg(RoundAvg(vs, vt), RoundAvg(vp, vr));
    } else {
      o0[2 * x + 1] = FloorAvg(vp, vr);
      o1[2 * x] = FloorAvg(vp, vs);
      o1[2 * x + 1] = Sum4Shift2(vp, vr, vs, vt);
    }
  }
}

// Output rows 2y and 2y + 1 of the doubling of the columns X .. X + W - 1 at source row y: rightEdge
// when those columns end at the source's right edge (the last pixel is repeated), lastRow when y
// has no row below (the row is averaged only across and doubled down).
void DoubleRowPair(const TPixelBuffer& source, int32_t X, int32_t W, int32_t y, bool rightEdge, bool lastRow,
                   bool fast, uint32_t* o0, uint32_t* o1) {
  const int32_t withRight = rightEdge ? W - 1 : W;  // columns that have a right neighbour
  const uint32_t* p = PixelRow(source, y) + X;
  if (!lastRow) {
    const uint32_t* s = PixelRow(source, y + 1) + X;
    DoubleInteriorRows(p, s, o0, o1, withRight, fast);
    if (rightEdge) {
      const uint32_t e = p[W - 1], f = FloorAvg(p[W - 1], s[W - 1]);
      o0[2 * W - 2] = o0[2 * W - 1] = e;
      o1[2 * W - 2] = o1[2 * W - 1] = f;
    }
    return;
  }
  for (int32_t x = 0; x < withRight; ++x) {
    o0[2 * x] = p[x];
    o0[2 * x + 1] = FloorAvg(p[x], p[x + 1]);
  }
  if (rightEdge) o0[2 * W - 2] = o0[2 * W - 1] = FloorAvg(p[W - 2], p[W - 1]);
  std::memcpy(o1, o0, size_t(W) * 8);
}

bool DoubleRect(int32_t X, int32_t Y, int32_t W, int32_t H, const TPixelBuffer& source,
                TPixelBuffer& result) {
  if (!Allocate(result, int64_t{W} * 2, int64_t{H} * 2, 0)) return false;
  const bool fast = FastPathAvailable();
  const bool rightEdge = int64_t{X} + W == source.Width;
  const bool bottomEdge = int64_t{Y} + H == source.Height;
  for (int32_t y = 0; y < H; ++y)
    DoubleRowPair(source, X, W, Y + y, rightEdge, bottomEdge && y == H - 1, fast, PixelRow(result, 2 * y),
                  PixelRow(result, 2 * y + 1));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Area averaging over a table of column and row boundaries

// Output column k covers source columns cols[k] .. cols[k + 1] - 1 (relative to the rectangle);
// rows likewise. Each output byte is (block sum * R(block pixels)) >> 31; the fourth byte is 0.
//
// Both tables come from k * size / count, so the blocks of a table are at most two widths apart
// by one (q and q + 1): a row of blocks is summed as q columns and, where the block is wide, one
// more, without a loop of its own per block.

// Adds (or, for the first row of a band, stores) one source row's bytes to the 16-bit column sums.
void AddRowToColumnSums(const uint8_t* in, uint16_t* acc, int32_t span, bool first) {
  size_t j = 0;
  const size_t end = size_t(span) * 4;
#if ORV_SSE2
  const __m128i z = _mm_setzero_si128();
  for (; j + 16 <= end; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    __m128i* a = reinterpret_cast<__m128i*>(acc + j);
    __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
    if (!first) {
      lo = _mm_add_epi16(lo, _mm_loadu_si128(a));
      hi = _mm_add_epi16(hi, _mm_loadu_si128(a + 1));
    }
    _mm_storeu_si128(a, lo);
    _mm_storeu_si128(a + 1, hi);
  }
#endif
  if (first)
    for (; j < end; ++j) acc[j] = in[j];
  else
    for (; j < end; ++j) acc[j] = uint16_t(acc[j] + in[j]);
}

#if ORV_SSE2
// The four channel sums of a block (columns base .. base + q - 1, and base + q where wide).
inline __m128i BlockSums(const uint16_t* colSum, int32_t base, int32_t q, __m128i wideMask) {
  const __m128i z = _mm_setzero_si128();
  const uint16_t* c = colSum + size_t(base) * 4;
  __m128i s = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), z);
  for (int32_t i = 1; i < q; ++i)
    s = _mm_add_epi32(s, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4 * i)), z));
  const __m128i e = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4 * q)), z);
  return _mm_add_epi32(s, _mm_and_si128(e, wideMask));
}

// (s * rc) >> 31 in each 32-bit lane (s < 2^32, rc < 2^31: the quotient is at most 255).
inline __m128i DivideByReciprocal(__m128i s, __m128i rc) {
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(s, rc), 31);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(s, 32), rc), 31);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}
#endif

// One output row straight from the column sums of its rows (blocks of at most 257 rows).
void AverageRowOfBlocks(const uint16_t* colSum, const std::vector<int32_t>& cols, const uint8_t* wide,
                        int32_t q, const uint32_t recip[2], uint32_t* out) {
  const int32_t n = static_cast<int32_t>(cols.size()) - 1;
  int32_t k = 0;
#if ORV_SSE2
  const __m128i rc[2] = {_mm_set1_epi32(static_cast<int32_t>(recip[0])),
                         _mm_set1_epi32(static_cast<int32_t>(recip[1]))};
  const __m128i masks[2] = {_mm_setzero_si128(), _mm_set1_epi32(-1)};
  const __m128i rgb = _mm_set_epi32(0, -1, -1, -1);
  auto pixel = [&](int32_t j) {
    const int w = wide[j];
    return DivideByReciprocal(_mm_and_si128(BlockSums(colSum, cols[j], q, masks[w]), rgb), rc[w]);
  };
  for (; k + 4 <= n; k += 4) {
    const __m128i a = _mm_packs_epi32(pixel(k), pixel(k + 1)), b = _mm_packs_epi32(pixel(k + 2), pixel(k + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
  }
  for (; k < n; ++k) {
    const __m128i a = _mm_packs_epi32(pixel(k), _mm_setzero_si128());
    out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
  }
#else
  for (; k < n; ++k) {
    const int w = wide[k];
    uint32_t s[3] = {0, 0, 0};
    for (int32_t c = cols[k]; c < cols[k] + q + w; ++c)
      for (int ch = 0; ch < 3; ++ch) s[ch] += colSum[size_t(c) * 4 + ch];
    uint32_t px = 0;
    for (int ch = 0; ch < 3; ++ch)
      px |= static_cast<uint32_t>(std::min<uint64_t>((uint64_t{s[ch]} * recip[w]) >> 31, 255)) << (8 * ch);
    out[k] = px;
  }
#endif
}

bool AreaAverage(int32_t X, int32_t Y, const TPixelBuffer& source, const std::vector<int32_t>& cols,
                 const std::vector<int32_t>& rows, const TOutput& result) {
  const int32_t n = static_cast<int32_t>(cols.size()) - 1, m = static_cast<int32_t>(rows.size()) - 1;
  if (n < 1 || m < 1) return result.Refused();
  // The narrowest block width q; every block is q or q + 1 wide.
  int32_t q = INT32_MAX;
  for (int32_t k = 0; k < n; ++k) q = std::min(q, cols[k + 1] - cols[k]);
  std::vector<uint8_t> wide(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t bw = cols[k + 1] - cols[k];
    if (q < 1 || bw > q + 1) return result.Refused();  // not a table of k * size / count
    wide[k] = static_cast<uint8_t>(bw - q);
  }
  if (!result.Prepare(n, m, 10)) return false;
  const int32_t span = cols[n];  // source columns used
  // Every output row depends on its own source rows only, so bands of output rows run on the
  // worker threads, each with its own sums; the work is the source area read.
  const uint64_t area = uint64_t(span) * uint64_t(rows[m]);
  RunInRowBands(m, area, [&](int32_t oy0, int32_t oy1) {
    // Column sums of up to 257 rows fit 16 bits per channel (257 * 255 = 65535); one spare column
    // stands past the end for the masked read of a narrow last block.
    std::vector<uint16_t> colSum(size_t(span) * 4 + 8);
    std::vector<uint64_t> blockSum;  // only for blocks taller than 257 rows
    for (int32_t oy = oy0; oy < oy1; ++oy) {
      const int32_t bh = rows[oy + 1] - rows[oy];
      const uint32_t recip[2] = {Reciprocal(static_cast<uint32_t>(uint64_t(q) * uint64_t(bh))),
                                 Reciprocal(static_cast<uint32_t>(uint64_t(q + 1) * uint64_t(bh)))};
      uint32_t* out = result.Row(oy);
      if (bh <= 257) {
        for (int32_t r = rows[oy]; r < rows[oy + 1]; ++r)
          AddRowToColumnSums(reinterpret_cast<const uint8_t*>(PixelRow(source, Y + r) + X), colSum.data(), span,
                             r == rows[oy]);
        AverageRowOfBlocks(colSum.data(), cols, wide.data(), q, recip, out);
        continue;
      }
      // Taller blocks: sums of bands of 257 rows, added up in 64 bits.
      blockSum.assign(size_t(n) * 4, 0);
      for (int32_t r0 = rows[oy]; r0 < rows[oy + 1]; r0 += 257) {
        const int32_t r1 = std::min(rows[oy + 1], r0 + 257);
        for (int32_t r = r0; r < r1; ++r)
          AddRowToColumnSums(reinterpret_cast<const uint8_t*>(PixelRow(source, Y + r) + X), colSum.data(), span,
                             r == r0);
        // At most 257 * 65535 * 255 < 2^32 per channel.
        for (int32_t k = 0; k < n; ++k)
          for (int32_t c = cols[k]; c < cols[k + 1]; ++c)
            for (int ch = 0; ch < 3; ++ch) blockSum[size_t(k) * 4 + ch] += colSum[size_t(c) * 4 + ch];
      }
      for (int32_t k = 0; k < n; ++k) {
        const uint64_t* s = &blockSum[size_t(k) * 4];
        const uint64_t rc = recip[wide[k]];
        uint32_t px = 0;
        for (int ch = 0; ch < 3; ++ch)
          px |= static_cast<uint32_t>(std::min<uint64_t>((s[ch] * rc) >> 31, 255)) << (8 * ch);
        out[k] = px;
      }
    }
  });
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bilinear enlargement

struct Tap {
  int32_t index;  // left (upper) source pixel relative to the rectangle
  int32_t near;   // weight of that pixel, 0..128; the other gets 128 - near
};

// Taps first .. first + n - 1 of an enlargement of size source pixels to count pixels.
std::vector<Tap> TapsFrom(int32_t size, int64_t count, int64_t first, int32_t n) {
  std::vector<Tap> taps(static_cast<size_t>(n));
  const uint64_t step = (uint64_t(size) << 31) / uint64_t(count);
  for (int32_t j = 0; j < n; ++j) {
    const uint64_t pos = uint64_t(first + j) * step;
    const int64_t i = std::min<int64_t>(static_cast<int64_t>(pos >> 31), size - 1);
    const uint32_t f = static_cast<uint32_t>(pos & 0x7FFFFFFFu);
    taps[j] = {static_cast<int32_t>(i), static_cast<int32_t>((0x80000000u - f) >> 24)};
  }
  return taps;
}

std::vector<Tap> Taps(int32_t size, int32_t count) { return TapsFrom(size, count, 0, count); }

// Fast path: every neighbour's term (4 * value * weight product) >> 16 truncated on its own.
#if ORV_SSE2
// Per output column: the horizontal weights as eight 16-bit lanes {a, a, a, a, b, b, b, b}.
struct alignas(16) Lanes {
  int16_t v[8];
};
std::vector<Lanes> ColumnWeights(const std::vector<Tap>& tx) {
  std::vector<Lanes> w(tx.size());
  for (size_t k = 0; k < tx.size(); ++k) {
    const int16_t a = int16_t(tx[k].near), b = int16_t(128 - tx[k].near);
    w[k] = {{a, a, a, a, b, b, b, b}};
  }
  return w;
}

// The four weighted terms of one output pixel, in lanes 0..3 (left pair) and 4..7 (right pair).
inline __m128i FastTerms(const uint32_t* top, const uint32_t* bottom, int32_t i, __m128i wx, __m128i cv,
                         __m128i ev) {
  const __m128i z = _mm_setzero_si128();
  const __m128i t =
      _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + i)), z), 2);
  const __m128i u =
      _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + i)), z), 2);
  return _mm_add_epi16(_mm_mulhi_epu16(t, _mm_mullo_epi16(wx, cv)),
                       _mm_mulhi_epu16(u, _mm_mullo_epi16(wx, ev)));
}
#endif

void EnlargeRowFast(const uint32_t* top, const uint32_t* bottom, int32_t c, const std::vector<Tap>& tx,
                    [[maybe_unused]] const void* columnWeights, uint32_t* out, int32_t n) {
  const int32_t e = 128 - c;
  int32_t k = 0;
#if ORV_SSE2
  const __m128i* wx = static_cast<const __m128i*>(columnWeights);  // Lanes, 16-byte aligned
  const __m128i cv = _mm_set1_epi16(short(c)), ev = _mm_set1_epi16(short(e));
  for (; k + 2 <= n; k += 2) {
    const __m128i s0 = FastTerms(top, bottom, tx[k].index, _mm_load_si128(wx + k), cv, ev);
    const __m128i s1 = FastTerms(top, bottom, tx[k + 1].index, _mm_load_si128(wx + k + 1), cv, ev);
    // Left and right halves added: pixel k in lanes 0..3, pixel k + 1 in lanes 4..7.
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(sum, sum));
  }
#endif
  for (; k < n; ++k) {
    const int32_t a = tx[k].near, b = 128 - a, i = tx[k].index;
    uint32_t px = 0;
    for (int s = 0; s < 32; s += 8) {
      auto v = [s](uint32_t p) { return int32_t((p >> s) & 0xFF); };
      int32_t sum = ((4 * v(top[i]) * a * c) >> 16) + ((4 * v(top[i + 1]) * b * c) >> 16) +
                    ((4 * v(bottom[i]) * a * e) >> 16) + ((4 * v(bottom[i + 1]) * b * e) >> 16);
      px |= uint32_t(std::clamp(sum, 0, 255)) << s;
    }
    out[k] = px;
  }
}

// Plain path: (sum of the four value * weight products) >> 14, computed separably (the sum is
// exact, so a horizontal pass per source row and a vertical pass per output row give the same).
void EnlargeHorizontal(const uint32_t* row, const std::vector<Tap>& tx, int16_t* out, int32_t n) {
  int32_t k = 0;
#if ORV_SSE2
  const __m128i z = _mm_setzero_si128();
  for (; k < n; ++k) {
    const int32_t a = tx[k].near, b = 128 - a;
    // Bytes l0..l3 r0..r3 interleaved to l0 r0 l1 r1 ..., widened, and multiplied pairwise.
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + tx[k].index));
    const __m128i lr = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), z);
    const __m128i sum = _mm_madd_epi16(lr, _mm_set1_epi32((b << 16) | a));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(k) * 4), _mm_packs_epi32(sum, sum));
  }
#endif
  for (; k < n; ++k) {
    const int32_t a = tx[k].near, b = 128 - a, i = tx[k].index;
    const uint32_t l = row[i], r = row[i + 1];
    for (int ch = 0; ch < 4; ++ch)
      out[size_t(k) * 4 + ch] =
          int16_t(int32_t((l >> (8 * ch)) & 0xFF) * a + int32_t((r >> (8 * ch)) & 0xFF) * b);
  }
}

void EnlargeVertical(const int16_t* top, const int16_t* bottom, int32_t c, uint32_t* out, int32_t n) {
  const int32_t e = 128 - c;
  int32_t k = 0;
#if ORV_SSE2
  const __m128i w = _mm_set1_epi32((e << 16) | c);
  for (; k + 2 <= n; k += 2) {
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(k) * 4));
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + size_t(k) * 4));
    __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, u), w), 14);
    __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, u), w), 14);
    __m128i px = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(px, px));
  }
#endif
  for (; k < n; ++k) {
    uint32_t px = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int32_t v = (top[size_t(k) * 4 + ch] * c + bottom[size_t(k) * 4 + ch] * e) >> 14;
      px |= uint32_t(std::clamp(v, 0, 255)) << (8 * ch);
    }
    out[k] = px;
  }
}

// Two expanded source rows held while the output rows move down, in storage given by the caller
// (length lanes each). Hold(upper, lower, expand) makes only the expansions not already held (the
// lower row becomes the next upper one); expand(row, out) fills out. Upper() and Lower() are the
// same row when upper == lower.
class TRowPair {
 public:
  TRowPair(int16_t* a, int16_t* b) : a_(a), b_(b) {}
  template <typename Expand>
  void Hold(int32_t upper, int32_t lower, const Expand& expand) {
    if (haveA_ != upper) {
      if (haveB_ == upper) {
        std::swap(a_, b_);
        std::swap(haveA_, haveB_);
      } else {
        expand(upper, a_);
        haveA_ = upper;
      }
    }
    if (lower != upper && haveB_ != lower) {
      expand(lower, b_);
      haveB_ = lower;
    }
    same_ = lower == upper;
  }
  const int16_t* Upper() const { return a_; }
  const int16_t* Lower() const { return same_ ? a_ : b_; }

 private:
  int16_t* a_;
  int16_t* b_;
  int32_t haveA_ = -1, haveB_ = -1;
  bool same_ = false;
};

bool EnlargeRect(int32_t X, int32_t Y, int32_t W, int32_t H, const TPixelBuffer& source, int32_t n, int32_t m,
                 TPixelBuffer& result) {
  if (!Allocate(result, n, m, 10)) return false;
  const std::vector<Tap> tx = Taps(W, n), ty = Taps(H, m);
  if (FastPathAvailable()) {
#if ORV_SSE2
    const std::vector<Lanes> weights = ColumnWeights(tx);
    const void* columnWeights = weights.data();
#else
    const void* columnWeights = nullptr;
#endif
    for (int32_t oy = 0; oy < m; ++oy) {
      const uint32_t* top = PixelRow(source, Y + ty[oy].index) + X;
      const uint32_t* bottom = PixelRow(source, Y + ty[oy].index + 1) + X;
      EnlargeRowFast(top, bottom, ty[oy].near, tx, columnWeights, PixelRow(result, oy), n);
    }
    return true;
  }
  std::vector<int16_t> lanes(2 * (size_t(n) * 4 + 8));
  TRowPair rows(lanes.data(), lanes.data() + lanes.size() / 2);
  const auto expand = [&](int32_t i, int16_t* out) {
    EnlargeHorizontal(PixelRow(source, Y + i) + X, tx, out, n);
  };
  for (int32_t oy = 0; oy < m; ++oy) {
    rows.Hold(ty[oy].index, ty[oy].index + 1, expand);
    EnlargeVertical(rows.Upper(), rows.Lower(), ty[oy].near, PixelRow(result, oy), n);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Parts of a whole-picture enlargement by a whole factor
//
// Output column k of the part reads source columns Left and Right (the right neighbour, the last
// column repeated at the edge) with the weights Near and 128 - Near; rows likewise. A source row is
// expanded into eight 16-bit lanes per output column (its left and right pixels, times their
// weights for the fast rule, summed for the plain one), and the output rows that read the same pair
// of source rows are made together from the pair's expansions.

struct PartColumn {
  int32_t Left, Right, Near;
};

std::vector<PartColumn> PartColumns(int32_t size, int64_t count, int64_t first, int32_t n) {
  const std::vector<Tap> taps = TapsFrom(size, count, first, n);
  std::vector<PartColumn> cols(taps.size());
  for (size_t k = 0; k < taps.size(); ++k)
    cols[k] = {taps[k].index, std::min(taps[k].index + 1, size - 1), taps[k].near};
  return cols;
}

// Plain rule: the horizontal sums left * a + right * b per channel, four lanes per output column.
void ExpandRowPlain(const uint32_t* row, const PartColumn* cols, int32_t n, int16_t* out) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = cols[k].Near, b = 128 - a;
    const uint32_t l = row[cols[k].Left], r = row[cols[k].Right];
    for (int ch = 0; ch < 4; ++ch)
      out[size_t(k) * 4 + ch] =
          int16_t(int32_t((l >> (8 * ch)) & 0xFF) * a + int32_t((r >> (8 * ch)) & 0xFF) * b);
  }
}

// Fast rule: each term (4 * value * a * c) >> 16 is also (value * a) * (4 * c) >> 16, and value * a
// (at most 255 * 128) fits 16 bits. So a source row is expanded once into its horizontal products,
// value * a of the left and value * b of the right pixel, and an output row multiplies them by its
// row weight broadcast to every lane (4 * c for the upper, 4 * (128 - c) for the lower row): four
// high-half multiplies and three adds per channel, the terms still truncated each on its own.
//
// An expanded strip is made of groups of G output columns, G the pixels one saturating pack of two
// vectors gives (16 for AVX-512, 8 for AVX2, else 4): per group the left products of its columns,
// four lanes each, then the right ones. The pack works within 128-bit lanes, so each half is kept
// in the order the pack puts back in sequence: column 4L + 2h + i of a group sits in vector h (low
// or high) at pixel 2L + i.

enum class PartForm { Generic, Sse2, Avx2, Avx512 };

constexpr int32_t GroupWidth(PartForm form) {
  return form == PartForm::Avx512 ? 16 : form == PartForm::Avx2 ? 8 : 4;
}

// Where column j of a group of g columns sits in each half of the group's products.
constexpr int32_t GroupSlot(int32_t j, int32_t g) { return (j / 2) % 2 * (g / 2) + j / 4 * 2 + j % 2; }

// How a part is expanded: the form, and for the vector forms per group the weights in the
// products' order (lanes a then lanes b), and the group's first source column (Base) with each
// column's left and right source column relative to it (Index, G left then G right, in slot
// order). Columns past the part get weight 0 and index 0.
struct TPartPlan {
  PartForm Form = PartForm::Generic;
  int32_t Group = 4;
  std::vector<int16_t> Weights;
  std::vector<int32_t> Base;
  std::vector<int32_t> Index;
};

// The widest form the processor runs whose groups read no more source pixels than one load holds
// (16 for AVX-512, 8 for AVX2: neighbouring columns of an enlargement by two or more step by at
// most one source pixel, and only every other column, so this holds for every whole factor).
TPartPlan PlanPart(const std::vector<PartColumn>& cols) {
  TPartPlan plan;
  std::vector<PartForm> forms;
#if ORV_AVX2
  if (Avx512Available()) forms.push_back(PartForm::Avx512);
  if (Avx2Available()) forms.push_back(PartForm::Avx2);
#endif
  forms.push_back(ORV_SSE2 ? PartForm::Sse2 : PartForm::Generic);
  const int32_t n = static_cast<int32_t>(cols.size());
  for (const PartForm form : forms) {
    const int32_t g = GroupWidth(form), groups = (n + g - 1) / g;
    plan.Form = form;
    plan.Group = g;
    plan.Weights.assign(size_t(groups) * g * 8, 0);
    plan.Base.assign(size_t(groups), 0);
    plan.Index.assign(size_t(groups) * g * 2, 0);
    bool fits = true;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t group = k / g, slot = GroupSlot(k % g, g);
      if (k % g == 0) plan.Base[group] = cols[k].Left;
      const int32_t base = plan.Base[group];
      int16_t* w = plan.Weights.data() + size_t(group) * g * 8 + size_t(slot) * 4;
      for (int ch = 0; ch < 4; ++ch) {
        w[ch] = int16_t(cols[k].Near);
        w[size_t(g) * 4 + ch] = int16_t(128 - cols[k].Near);
      }
      plan.Index[size_t(group) * g * 2 + slot] = cols[k].Left - base;
      plan.Index[size_t(group) * g * 2 + g + slot] = cols[k].Right - base;
      fits = fits && cols[k].Left >= base && cols[k].Right - base < (form == PartForm::Avx512 ? 16 : 8);
    }
    if (fits || form == PartForm::Sse2 || form == PartForm::Generic) break;
  }
  return plan;
}

// Columns x0 .. x0 + n - 1 of the part, one at a time, into the layout of groups of g.
void ExpandPartGeneric(const uint32_t* row, const PartColumn* cols, int32_t x0, int32_t n, int32_t g,
                       int16_t* out) {
  for (int32_t k = x0; k < x0 + n; ++k) {
    const int32_t j = k - x0, slot = GroupSlot(j % g, g);
    int16_t* l = out + size_t(j / g) * g * 8 + size_t(slot) * 4;
    int16_t* r = l + size_t(g) * 4;
    const int32_t a = cols[k].Near, b = 128 - a;
    const uint32_t pl = row[cols[k].Left], pr = row[cols[k].Right];
    for (int ch = 0; ch < 4; ++ch) {
      l[ch] = int16_t(int32_t((pl >> (8 * ch)) & 0xFF) * a);
      r[ch] = int16_t(int32_t((pr >> (8 * ch)) & 0xFF) * b);
    }
  }
}

#if ORV_SSE2
// Whole groups of four columns; returns the columns done.
int32_t ExpandPartSse2(const uint32_t* row, const PartColumn* cols, const int16_t* weights, int32_t x0,
                       int32_t n, int16_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m128i* w = reinterpret_cast<const __m128i*>(weights + size_t(x0) * 8);
  __m128i* o = reinterpret_cast<__m128i*>(out);
  const PartColumn* c = cols + x0;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4, c += 4, w += 4, o += 4) {
    const __m128i l =
        _mm_setr_epi32(int(row[c[0].Left]), int(row[c[1].Left]), int(row[c[2].Left]), int(row[c[3].Left]));
    const __m128i r = _mm_setr_epi32(int(row[c[0].Right]), int(row[c[1].Right]), int(row[c[2].Right]),
                                     int(row[c[3].Right]));
    _mm_storeu_si128(o, _mm_mullo_epi16(_mm_unpacklo_epi8(l, z), _mm_loadu_si128(w)));
    _mm_storeu_si128(o + 1, _mm_mullo_epi16(_mm_unpackhi_epi8(l, z), _mm_loadu_si128(w + 1)));
    _mm_storeu_si128(o + 2, _mm_mullo_epi16(_mm_unpacklo_epi8(r, z), _mm_loadu_si128(w + 2)));
    _mm_storeu_si128(o + 3, _mm_mullo_epi16(_mm_unpackhi_epi8(r, z), _mm_loadu_si128(w + 3)));
  }
  return k;
}
#endif

// The output rows that read one pair of source rows: their row weights and where each row's part
// goes (a whole-factor enlargement has about f of them per pair).
struct TRowRun {
  static constexpr int32_t kMost = 8;
  int32_t Near[kMost];
  uint32_t* Out[kMost];
  int32_t Count = 0;
};

#if ORV_AVX2
// The AVX2 and AVX-512 forms expand a group of columns of both source rows in registers and blend
// every output row of the run from them, so no expanded row is stored and read back: a source row
// is expanded again for each pass that reads it, which costs less than the round trip.

// The eight source pixels from base on, fewer (the rest zero) where the row ends before them.
ORV_AVX2_FUNCTION inline __m256i LoadGroup(const uint32_t* row, int32_t width, int32_t base) {
  const uint32_t* p = row + base;
  if (width - base >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i mask =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(width - base), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}

// A plan's tables as plain pointers, taken once per pass: the stores of output pixels could
// otherwise alias the vectors' own pointers for the compiler, which would load them again for
// every group.
struct TPlanTables {
  const int32_t* Base;
  const int32_t* Index;
  const int16_t* Weights;
  explicit TPlanTables(const TPartPlan& plan)
      : Base(plan.Base.data()), Index(plan.Index.data()), Weights(plan.Weights.data()) {}
};

// Group g of eight columns expanded into its products e[0..3] (left low, left high, right low,
// right high): one load of the group's source pixels, one permute each to its left and right
// pixels in slot order, a widening to 16-bit lanes and the multiply by the weights.
ORV_AVX2_FUNCTION inline void ExpandGroupAvx2(const uint32_t* row, int32_t width, const TPlanTables& plan,
                                              int32_t g, __m256i* e) {
  const __m256i v = LoadGroup(row, width, plan.Base[g]);
  const __m256i* ix = reinterpret_cast<const __m256i*>(plan.Index + size_t(g) * 16);
  const __m256i* w = reinterpret_cast<const __m256i*>(plan.Weights + size_t(g) * 64);
  const __m256i pl = _mm256_permutevar8x32_epi32(v, _mm256_loadu_si256(ix));
  const __m256i pr = _mm256_permutevar8x32_epi32(v, _mm256_loadu_si256(ix + 1));
  e[0] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(pl)), _mm256_loadu_si256(w));
  e[1] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(pl, 1)), _mm256_loadu_si256(w + 1));
  e[2] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(pr)), _mm256_loadu_si256(w + 2));
  e[3] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(pr, 1)), _mm256_loadu_si256(w + 3));
}

// Four pixels of the fast rule from the left products (u0, d0) and the right ones (u1, d1).
ORV_AVX2_FUNCTION inline __m256i BlendHalfAvx2(__m256i u0, __m256i u1, __m256i d0, __m256i d1, __m256i cu,
                                               __m256i cl) {
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(u0, cu), _mm256_mulhi_epu16(u1, cu)),
                          _mm256_add_epi16(_mm256_mulhi_epu16(d0, cl), _mm256_mulhi_epu16(d1, cl)));
}

// Four pixels of a row whose weight for this source row is 128 and 0 for the other.
ORV_AVX2_FUNCTION inline __m256i WholeHalfAvx2(__m256i e0, __m256i e1) {
  return _mm256_add_epi16(_mm256_srli_epi16(e0, 7), _mm256_srli_epi16(e1, 7));
}

// A run's output rows sorted by kind for the vector loops: first the rows on the upper source row
// (weight 128 for it), then those on the lower one (weight 0), then the rows that blend both with
// their broadcast row weights, so that the loop over a group's rows asks nothing per row.
struct TSortedRunAvx2 {
  int32_t OnUpper = 0, OnLower = 0, Count = 0;
  uint32_t* Out[TRowRun::kMost];
  __m256i Cu[TRowRun::kMost], Cl[TRowRun::kMost];
};

ORV_AVX2_FUNCTION inline void SortRunAvx2(const TRowRun& run, TSortedRunAvx2& sorted) {
  sorted.Count = run.Count;
  int32_t at = 0;
  for (int32_t r = 0; r < run.Count; ++r)
    if (run.Near[r] == 128) sorted.Out[at++] = run.Out[r];
  sorted.OnUpper = at;
  for (int32_t r = 0; r < run.Count; ++r)
    if (run.Near[r] == 0) sorted.Out[at++] = run.Out[r];
  sorted.OnLower = at - sorted.OnUpper;
  for (int32_t r = 0; r < run.Count; ++r)
    if (run.Near[r] != 128 && run.Near[r] != 0) {
      sorted.Cu[at] = _mm256_set1_epi16(short(4 * run.Near[r]));
      sorted.Cl[at] = _mm256_set1_epi16(short(4 * (128 - run.Near[r])));
      sorted.Out[at++] = run.Out[r];
    }
}

ORV_AVX2_FUNCTION inline void StoreStepAvx2(uint32_t* out, bool whole, __m256i mask, __m256i px) {
  if (whole)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
  else
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, px);
}

// Eight pixels at column k of every row of a run from the expansions u of its upper and d of its
// lower source row (stored through mask where the step is cut short).
ORV_AVX2_FUNCTION inline void BlendRowsAvx2(const __m256i* u, const __m256i* d, const TSortedRunAvx2& run,
                                            int32_t k, bool whole, __m256i mask) {
  int32_t r = 0;
  // A row on a source row takes its two terms alone, each (value * a) * 512 >> 16, a shift.
  if (run.OnUpper > 0) {
    const __m256i px = _mm256_packus_epi16(WholeHalfAvx2(u[0], u[2]), WholeHalfAvx2(u[1], u[3]));
    for (; r < run.OnUpper; ++r) StoreStepAvx2(run.Out[r] + k, whole, mask, px);
  }
  if (run.OnLower > 0) {
    const __m256i px = _mm256_packus_epi16(WholeHalfAvx2(d[0], d[2]), WholeHalfAvx2(d[1], d[3]));
    for (; r < run.OnUpper + run.OnLower; ++r) StoreStepAvx2(run.Out[r] + k, whole, mask, px);
  }
  for (; r < run.Count; ++r)
    StoreStepAvx2(run.Out[r] + k, whole, mask,
                  _mm256_packus_epi16(BlendHalfAvx2(u[0], u[2], d[0], d[2], run.Cu[r], run.Cl[r]),
                                      BlendHalfAvx2(u[1], u[3], d[1], d[3], run.Cu[r], run.Cl[r])));
}

// The output rows of two runs over the part's n columns, eight pixels a step, the last step
// masked: the first run from source rows upper and middle, the second (which may be empty) from
// middle and lower. The middle row's expansion serves both runs, so each source row is expanded
// about once and a half instead of twice.
ORV_AVX2_FUNCTION void BlendRunsAvx2(const uint32_t* upper, const uint32_t* middle, const uint32_t* lower,
                                     int32_t width, const TPartPlan& plan, const TRowRun& first,
                                     const TRowRun& second, int32_t n) {
  // Local copies: the stores below could otherwise alias them for the compiler.
  TSortedRunAvx2 runs[2];
  SortRunAvx2(first, runs[0]);
  SortRunAvx2(second, runs[1]);
  const TPlanTables tables(plan);
  const __m256i count = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t k = 0, g = 0; k < n; k += 8, ++g) {
    __m256i u[4], m[4], d[4];
    ExpandGroupAvx2(upper, width, tables, g, u);
    if (middle == upper)
      std::copy_n(u, 4, m);
    else
      ExpandGroupAvx2(middle, width, tables, g, m);
    const bool whole = k + 8 <= n;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), count);
    BlendRowsAvx2(u, m, runs[0], k, whole, mask);
    if (runs[1].Count == 0) continue;
    if (lower == middle)
      std::copy_n(m, 4, d);
    else
      ExpandGroupAvx2(lower, width, tables, g, d);
    BlendRowsAvx2(m, d, runs[1], k, whole, mask);
  }
}

// GCC 12's AVX-512 headers start vectors from a deliberately undefined value, which its own
// maybe-uninitialized check reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// As the AVX2 form, sixteen columns a group.
ORV_AVX512BW_FUNCTION inline void ExpandGroupAvx512(const uint32_t* row, int32_t width,
                                                    const TPlanTables& plan, int32_t g, __m512i* e) {
  const int32_t base = plan.Base[g], have = width - base;
  const __m512i v = have >= 16
                        ? _mm512_loadu_si512(row + base)
                        : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << have) - 1), row + base);
  const int32_t* ix = plan.Index + size_t(g) * 32;
  const int16_t* w = plan.Weights + size_t(g) * 128;
  const __m512i pl = _mm512_permutexvar_epi32(_mm512_loadu_si512(ix), v);
  const __m512i pr = _mm512_permutexvar_epi32(_mm512_loadu_si512(ix + 16), v);
  e[0] = _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(pl)), _mm512_loadu_si512(w));
  e[1] =
      _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(pl, 1)), _mm512_loadu_si512(w + 32));
  e[2] = _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(pr)), _mm512_loadu_si512(w + 64));
  e[3] =
      _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(pr, 1)), _mm512_loadu_si512(w + 96));
}

ORV_AVX512BW_FUNCTION inline __m512i BlendHalfAvx512(__m512i u0, __m512i u1, __m512i d0, __m512i d1,
                                                     __m512i cu, __m512i cl) {
  return _mm512_add_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(u0, cu), _mm512_mulhi_epu16(u1, cu)),
                          _mm512_add_epi16(_mm512_mulhi_epu16(d0, cl), _mm512_mulhi_epu16(d1, cl)));
}

ORV_AVX512BW_FUNCTION inline __m512i WholeHalfAvx512(__m512i e0, __m512i e1) {
  return _mm512_add_epi16(_mm512_srli_epi16(e0, 7), _mm512_srli_epi16(e1, 7));
}

ORV_AVX512BW_FUNCTION void BlendRunAvx512(const uint32_t* upper, const uint32_t* lower, int32_t width,
                                          const TPartPlan& plan, const TRowRun& run, int32_t n) {
  __m512i cu[TRowRun::kMost], cl[TRowRun::kMost];
  for (int32_t r = 0; r < run.Count; ++r) {
    cu[r] = _mm512_set1_epi16(short(4 * run.Near[r]));
    cl[r] = _mm512_set1_epi16(short(4 * (128 - run.Near[r])));
  }
  const int32_t rows = run.Count;
  uint32_t* out[TRowRun::kMost];
  int32_t near[TRowRun::kMost];
  std::copy_n(run.Out, rows, out);
  std::copy_n(run.Near, rows, near);
  const TPlanTables tables(plan);
  for (int32_t k = 0, g = 0; k < n; k += 16, ++g) {
    __m512i u[4], d[4];
    ExpandGroupAvx512(upper, width, tables, g, u);
    if (lower == upper)
      std::copy_n(u, 4, d);
    else
      ExpandGroupAvx512(lower, width, tables, g, d);
    const __mmask16 mask = k + 16 <= n ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (n - k)) - 1);
    for (int32_t r = 0; r < rows; ++r) {
      const __m512i px =
          near[r] == 128 ? _mm512_packus_epi16(WholeHalfAvx512(u[0], u[2]), WholeHalfAvx512(u[1], u[3]))
          : near[r] == 0 ? _mm512_packus_epi16(WholeHalfAvx512(d[0], d[2]), WholeHalfAvx512(d[1], d[3]))
                         : _mm512_packus_epi16(BlendHalfAvx512(u[0], u[2], d[0], d[2], cu[r], cl[r]),
                                               BlendHalfAvx512(u[1], u[3], d[1], d[3], cu[r], cl[r]));
      if (mask == 0xFFFF)
        _mm512_storeu_si512(out[r] + k, px);
      else
        _mm512_mask_storeu_epi32(out[r] + k, mask, px);
    }
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Columns x0 .. x0 + n - 1 of the part (x0 a multiple of the group width) expanded in the plan's
// form; out holds n rounded up to whole groups.
void ExpandPartRow(const TPartPlan& plan, const uint32_t* row, [[maybe_unused]] int32_t width,
                   const PartColumn* cols, int32_t x0, int32_t n, int16_t* out) {
  int32_t k = 0;
  switch (plan.Form) {
#if ORV_SSE2
    case PartForm::Sse2:
      k = ExpandPartSse2(row, cols, plan.Weights.data(), x0, n, out);
      break;
#endif
    default:
      break;
  }
  ExpandPartGeneric(row, cols, x0 + k, n - k, plan.Group, out + size_t(k) * 8);
}

// One output pixel of the fast rule, lanes from the groups of g at column j of the expanded rows.
uint32_t BlendPartPixel(const int16_t* upper, const int16_t* lower, int32_t c, int32_t g, int32_t j) {
  const size_t at = size_t(j / g) * g * 8 + size_t(GroupSlot(j % g, g)) * 4, right = size_t(g) * 4;
  const uint32_t cu = uint32_t(4 * c), cl = uint32_t(4 * (128 - c));
  uint32_t px = 0;
  for (size_t ch = 0; ch < 4; ++ch) {
    auto lane = [](const int16_t* p) { return uint32_t(uint16_t(*p)); };
    const uint32_t sum = ((lane(upper + at + ch) * cu) >> 16) + ((lane(upper + at + right + ch) * cu) >> 16) +
                         ((lane(lower + at + ch) * cl) >> 16) + ((lane(lower + at + right + ch) * cl) >> 16);
    px |= std::min<uint32_t>(sum, 255) << (8 * ch);
  }
  return px;
}

// The run's output rows of the fast rule from the expanded upper and lower source rows.
void BlendPartRows(PartForm form, const int16_t* upper, const int16_t* lower, const TRowRun& run, int32_t n) {
  int32_t k = 0;
  switch (form) {
#if ORV_SSE2
    case PartForm::Sse2: {
      __m128i cu[TRowRun::kMost], cl[TRowRun::kMost];
      for (int32_t r = 0; r < run.Count; ++r) {
        cu[r] = _mm_set1_epi16(short(4 * run.Near[r]));
        cl[r] = _mm_set1_epi16(short(4 * (128 - run.Near[r])));
      }
      const int32_t rows = run.Count;
      uint32_t* out[TRowRun::kMost];
      std::copy_n(run.Out, rows, out);
      const __m128i* u = reinterpret_cast<const __m128i*>(upper);
      const __m128i* d = reinterpret_cast<const __m128i*>(lower);
      for (; k + 4 <= n; k += 4, u += 4, d += 4) {
        const __m128i u0 = _mm_loadu_si128(u), u1 = _mm_loadu_si128(u + 1), u2 = _mm_loadu_si128(u + 2),
                      u3 = _mm_loadu_si128(u + 3);
        const __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1), d2 = _mm_loadu_si128(d + 2),
                      d3 = _mm_loadu_si128(d + 3);
        for (int32_t r = 0; r < rows; ++r) {
          auto half = [&](__m128i a0, __m128i a1, __m128i b0, __m128i b1) {
            return _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(a0, cu[r]), _mm_mulhi_epu16(a1, cu[r])),
                                 _mm_add_epi16(_mm_mulhi_epu16(b0, cl[r]), _mm_mulhi_epu16(b1, cl[r])));
          };
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out[r] + k),
                           _mm_packus_epi16(half(u0, u2, d0, d2), half(u1, u3, d1, d3)));
        }
      }
      break;
    }
#endif
    default:
      break;
  }
  for (int32_t r = 0; r < run.Count; ++r)
    for (int32_t j = k; j < n; ++j)
      run.Out[r][j] = BlendPartPixel(upper, lower, run.Near[r], GroupWidth(form), j);
}

// The run's output rows of the plain rule from the horizontal sums of the upper and lower source
// rows, four pixels a step: the sums are paired once per step and serve every row of the run.
void EnlargeVerticalRun(const int16_t* top, const int16_t* bottom, const TRowRun& run, int32_t n) {
  int32_t k = 0;
#if ORV_SSE2
  __m128i weight[TRowRun::kMost];
  for (int32_t r = 0; r < run.Count; ++r)
    weight[r] = _mm_set1_epi32(((128 - run.Near[r]) << 16) | run.Near[r]);
  const int32_t rows = run.Count;
  uint32_t* out[TRowRun::kMost];
  std::copy_n(run.Out, rows, out);
  for (; k + 4 <= n; k += 4) {
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(k) * 4));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(k) * 4 + 8));
    const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + size_t(k) * 4));
    const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + size_t(k) * 4 + 8));
    const __m128i p0 = _mm_unpacklo_epi16(t0, u0), p1 = _mm_unpackhi_epi16(t0, u0);
    const __m128i p2 = _mm_unpacklo_epi16(t1, u1), p3 = _mm_unpackhi_epi16(t1, u1);
    for (int32_t r = 0; r < rows; ++r) {
      const __m128i lo = _mm_packs_epi32(_mm_srli_epi32(_mm_madd_epi16(p0, weight[r]), 14),
                                         _mm_srli_epi32(_mm_madd_epi16(p1, weight[r]), 14));
      const __m128i hi = _mm_packs_epi32(_mm_srli_epi32(_mm_madd_epi16(p2, weight[r]), 14),
                                         _mm_srli_epi32(_mm_madd_epi16(p3, weight[r]), 14));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[r] + k), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  if (k < n)
    for (int32_t r = 0; r < run.Count; ++r)
      EnlargeVertical(top + size_t(k) * 4, bottom + size_t(k) * 4, run.Near[r], run.Out[r] + k, n - k);
}

// Asks for pixels from .. to of a row to be brought into the cache ahead of their use.
void PrefetchPixels([[maybe_unused]] const uint32_t* row, [[maybe_unused]] int32_t from,
                    [[maybe_unused]] int32_t to) {
#if ORV_SSE2
  const char* end = reinterpret_cast<const char*>(row + to);
  for (const char* p = reinterpret_cast<const char*>(row + from); p < end + 64; p += 64)
    _mm_prefetch(std::min(p, end), _MM_HINT_T0);
#endif
}

// ---------------------------------------------------------------------------------------------
// Whole factors 3 .. 8 by phases of the fast rule
//
// At a whole factor f the output columns f * i .. f * i + f - 1 all read source pixels i and i + 1:
// column f * i is pixel i alone (its weight is 128 for i, or 0 for i - 1 and so 128 for i), and
// column f * i + p (p > 0) reads i and i + 1 with weights a(p) and 128 - a(p), the same for every i
// of the row. A term of the fast rule, (value * a) * (4 * c) >> 16, is also (value * c) * (4 * a)
// >> 16, so an output row first multiplies its two source rows by their row weights (c and
// 128 - c), as they come, and each phase then takes its four terms from those products of pixels i
// and i + 1 with its own broadcast weights: the source pixels need no gathering into columns, and
// column f * i costs two shifts instead of four multiplies. A step makes two source pixels' 2f
// output pixels and puts them in order.

// The phases' weights a(p) of a part, when every column of it follows the pattern above.
struct TPhaseWeights {
  int32_t Near[8] = {};
};

bool PhaseWeightsOf(int32_t f, int32_t width, int32_t left, const std::vector<PartColumn>& cols,
                    TPhaseWeights& phases) {
  if (f < 3 || f > 8) return false;
  const std::vector<Tap> first = TapsFrom(width, int64_t{width} * f, 0, f);
  for (int32_t p = 0; p < f; ++p) phases.Near[p] = first[size_t(p)].near;
  for (size_t k = 0; k < cols.size(); ++k) {
    const int32_t x = left + static_cast<int32_t>(k), i = x / f, p = x % f;
    const PartColumn& c = cols[k];
    const bool fits = p == 0
                          ? (c.Near == 128 && c.Left == i) || (c.Near == 0 && c.Right == i)
                          : c.Left == i && c.Right == std::min(i + 1, width - 1) && c.Near == phases.Near[p];
    if (!fits) return false;
  }
  return true;
}

#if ORV_SSE2
// [a's pixel ha, b's pixel hb] of two vectors of two pixels in 16-bit lanes.
template <int Ha, int Hb>
inline __m128i PickPixels(__m128i a, __m128i b) {
  if constexpr (Ha == 0 && Hb == 0) return _mm_unpacklo_epi64(a, b);
  if constexpr (Ha == 1 && Hb == 1) return _mm_unpackhi_epi64(a, b);
  if constexpr (Ha == 0 && Hb == 1)
    return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(b), _mm_castsi128_pd(a)));
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

// Output pixels 2m and 2m + 1 of a step: pixel k is phase k % F of the step's source pixel k / F.
template <int F, int M>
inline __m128i StepPair(const __m128i* s) {
  return PickPixels<(2 * M) / F, (2 * M + 1) / F>(s[(2 * M) % F], s[(2 * M + 1) % F]);
}

// A step's 2F pixels from its phases s, in order, as F vectors of two pixels.
template <int F, size_t... M>
inline void OrderStep(const __m128i* s, __m128i* v, std::index_sequence<M...>) {
  ((v[M] = StepPair<F, int(M)>(s)), ...);
}

// N pixels in 16-bit lanes, two a vector, packed and stored from out on.
template <int N>
inline void StorePixels(const __m128i* v, uint32_t* out) {
  for (int m = 0; m + 4 <= N; m += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + m), _mm_packus_epi16(v[m / 2], v[m / 2 + 1]));
  if constexpr (N % 4 == 2)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + N - 2), _mm_packus_epi16(v[N / 2 - 1], v[N / 2 - 1]));
}

// One output row's weights: the row weight of the upper source row (c) and of the lower one
// (128 - c), and per phase 4 * a(p) and 4 * (128 - a(p)).
struct TPhaseRowSse2 {
  __m128i Cu, Cl;
  __m128i A[8], B[8];
};

// Pixels i, i + 1 of a row in 16-bit lanes times the row weight c (times 128 for a row alone).
template <bool Both>
inline __m128i RowProducts(const uint32_t* p, __m128i c) {
  const __m128i v =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  return Both ? _mm_mullo_epi16(v, c) : _mm_slli_epi16(v, 7);
}

// Pixels i + 1, i + 2 from the products of i, i + 1 (p) and of i + 2, i + 3 (q).
inline __m128i NextPixels(__m128i p, __m128i q) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(p), _mm_castsi128_pd(q), 1));
}

// The 2F output pixels of source pixels i and i + 1 from the products of the upper row's pixels
// i, i + 1 (u0) and i + 1, i + 2 (u1), and the lower row's likewise; Both false for a row on one
// source row (u, times 128).
template <int F, bool Both>
inline void PhaseStepSse2(__m128i u0, __m128i u1, __m128i d0, __m128i d1, const TPhaseRowSse2& w,
                          __m128i* v) {
  __m128i s[F];
  if constexpr (Both) {
    s[0] = _mm_add_epi16(_mm_srli_epi16(u0, 7), _mm_srli_epi16(d0, 7));
    for (int p = 1; p < F; ++p)
      s[p] = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(u0, w.A[p]), _mm_mulhi_epu16(u1, w.B[p])),
                           _mm_add_epi16(_mm_mulhi_epu16(d0, w.A[p]), _mm_mulhi_epu16(d1, w.B[p])));
  } else {
    s[0] = _mm_srli_epi16(u0, 7);
    for (int p = 1; p < F; ++p)
      s[p] = _mm_add_epi16(_mm_mulhi_epu16(u0, w.A[p]), _mm_mulhi_epu16(u1, w.B[p]));
  }
  OrderStep<F>(s, v, std::make_index_sequence<size_t(F)>());
}

// Output columns left .. left + n - 1 of one row from source rows u and d (width pixels): whole
// steps straight into out, each step's products of pixels i + 2, i + 3 serving the next one, two
// steps at a time for an odd F (whole vectors of four pixels to store); the steps cut by the part's
// ends or reading past the row's end through copies.
template <int F, bool Both>
void PhaseRowSse2(const uint32_t* u, const uint32_t* d, int32_t width, const TPhaseRowSse2& w, int32_t left,
                  int32_t n, uint32_t* out) {
  const int32_t end = left + n;
  __m128i v[2 * F];
  auto edgeStep = [&](int32_t i) {
    uint32_t su[4], sd[4], px[2 * F];
    for (int32_t k = 0; k < 4; ++k) {
      su[k] = u[std::min(i + k, width - 1)];
      sd[k] = d[std::min(i + k, width - 1)];
    }
    PhaseStepSse2<F, Both>(RowProducts<Both>(su, w.Cu), RowProducts<Both>(su + 1, w.Cu),
                           RowProducts<Both>(sd, w.Cl), RowProducts<Both>(sd + 1, w.Cl), w, v);
    StorePixels<2 * F>(v, px);
    const int32_t from = std::max(F * i, left), to = std::min(F * i + 2 * F, end);
    std::copy(px + (from - F * i), px + (to - F * i), out + (from - left));
  };
  int32_t i = left / F;
  if (F * i < left) {
    edgeStep(i);
    i += 2;
  }
  if (F * i + 2 * F <= end && i + 4 <= width) {
    __m128i u0 = RowProducts<Both>(u + i, w.Cu), d0 = Both ? RowProducts<Both>(d + i, w.Cl) : u0;
    if constexpr (F % 2 == 1)
      for (; F * i + 4 * F <= end && i + 6 <= width; i += 4) {
        const __m128i u2 = RowProducts<Both>(u + i + 2, w.Cu),
                      d2 = Both ? RowProducts<Both>(d + i + 2, w.Cl) : u2;
        const __m128i u4 = RowProducts<Both>(u + i + 4, w.Cu),
                      d4 = Both ? RowProducts<Both>(d + i + 4, w.Cl) : u4;
        PhaseStepSse2<F, Both>(u0, NextPixels(u0, u2), d0, NextPixels(d0, d2), w, v);
        PhaseStepSse2<F, Both>(u2, NextPixels(u2, u4), d2, NextPixels(d2, d4), w, v + F);
        StorePixels<4 * F>(v, out + (F * i - left));
        u0 = u4;
        d0 = d4;
      }
    for (; F * i + 2 * F <= end && i + 4 <= width; i += 2) {
      const __m128i u2 = RowProducts<Both>(u + i + 2, w.Cu),
                    d2 = Both ? RowProducts<Both>(d + i + 2, w.Cl) : u2;
      PhaseStepSse2<F, Both>(u0, NextPixels(u0, u2), d0, NextPixels(d0, d2), w, v);
      StorePixels<2 * F>(v, out + (F * i - left));
      u0 = u2;
      d0 = d2;
    }
  }
  for (; F * i < end; i += 2) edgeStep(i);
}

template <int F>
void PhaseRowsSse2(const TPixelBuffer& source, const TPhaseWeights& phases,
                   const std::vector<PartColumn>& rows, int32_t left, int32_t w, TPixelBuffer& target,
                   int32_t targetX, int32_t targetY, int32_t j0, int32_t j1) {
  const int32_t width = static_cast<int32_t>(source.Width);
  TPhaseRowSse2 weights;
  for (int32_t p = 0; p < F; ++p) {
    weights.A[p] = _mm_set1_epi16(short(4 * phases.Near[p]));
    weights.B[p] = _mm_set1_epi16(short(4 * (128 - phases.Near[p])));
  }
  for (int32_t j = j0; j < j1; ++j) {
    const PartColumn& r = rows[size_t(j)];
    uint32_t* out = PixelRow(target, targetY + j) + targetX;
    if (r.Near == 128 || r.Near == 0) {
      const uint32_t* u = PixelRow(source, r.Near == 128 ? r.Left : r.Right);
      PhaseRowSse2<F, false>(u, u, width, weights, left, w, out);
      continue;
    }
    weights.Cu = _mm_set1_epi16(short(r.Near));
    weights.Cl = _mm_set1_epi16(short(128 - r.Near));
    PhaseRowSse2<F, true>(PixelRow(source, r.Left), PixelRow(source, r.Right), width, weights, left, w, out);
  }
}

// The kernels by factor, from 3 on.
using TPhaseRows = void (*)(const TPixelBuffer&, const TPhaseWeights&, const std::vector<PartColumn>&,
                            int32_t, int32_t, TPixelBuffer&, int32_t, int32_t, int32_t, int32_t);
constexpr TPhaseRows kPhaseRowsSse2[] = {PhaseRowsSse2<3>, PhaseRowsSse2<4>, PhaseRowsSse2<5>,
                                         PhaseRowsSse2<6>, PhaseRowsSse2<7>, PhaseRowsSse2<8>};
#endif

#if ORV_AVX2
// As the SSE2 form, four source pixels a step: each 128-bit lane of a vector holds the two source
// pixels of one SSE2 step, i, i + 1 below and i + 2, i + 3 above, so a step writes 4F pixels, the
// lower lane's 2F and then the upper lane's.
template <int Ha, int Hb>
ORV_AVX2_FUNCTION inline __m256i PickPixelsAvx2(__m256i a, __m256i b) {
  if constexpr (Ha == 0 && Hb == 0) return _mm256_unpacklo_epi64(a, b);
  if constexpr (Ha == 1 && Hb == 1) return _mm256_unpackhi_epi64(a, b);
  if constexpr (Ha == 0 && Hb == 1) return _mm256_blend_epi32(a, b, 0xCC);
  return _mm256_castpd_si256(_mm256_shuffle_pd(_mm256_castsi256_pd(a), _mm256_castsi256_pd(b), 5));
}

template <int F, int M>
ORV_AVX2_FUNCTION inline __m256i StepPairAvx2(const __m256i* s) {
  return PickPixelsAvx2<(2 * M) / F, (2 * M + 1) / F>(s[(2 * M) % F], s[(2 * M + 1) % F]);
}

template <int F, size_t... M>
ORV_AVX2_FUNCTION inline void StoreStepAvx2(const __m256i* s, uint32_t* out, std::index_sequence<M...>) {
  const __m256i v[F] = {StepPairAvx2<F, int(M)>(s)...};
  for (int m = 0; m + 2 <= F; m += 2) {
    const __m256i px = _mm256_packus_epi16(v[m], v[m + 1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * m), _mm256_castsi256_si128(px));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * F + 2 * m), _mm256_extracti128_si256(px, 1));
  }
  if constexpr (F % 2 == 1) {
    const __m256i px = _mm256_packus_epi16(v[F - 1], v[F - 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * (F - 1)), _mm256_castsi256_si128(px));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * F - 2), _mm256_extracti128_si256(px, 1));
  }
}

struct TPhaseRowAvx2 {
  __m256i Cu, Cl;
  __m256i A[8], B[8];
};

// Pixels i .. i + 3 of a row in 16-bit lanes times the row weight (times 128 for a row alone).
template <bool Both>
ORV_AVX2_FUNCTION inline __m256i RowProductsAvx2(const uint32_t* p, __m256i c) {
  const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  return Both ? _mm256_mullo_epi16(v, c) : _mm256_slli_epi16(v, 7);
}

// The 4F output pixels of source pixels i .. i + 3, each row read at pixels i .. i + 4.
template <int F, bool Both>
ORV_AVX2_FUNCTION inline void PhaseStepAvx2(const uint32_t* u, const uint32_t* d, const TPhaseRowAvx2& w,
                                            uint32_t* out) {
  const __m256i u0 = RowProductsAvx2<Both>(u, w.Cu), u1 = RowProductsAvx2<Both>(u + 1, w.Cu);
  __m256i s[F];
  if constexpr (Both) {
    const __m256i d0 = RowProductsAvx2<Both>(d, w.Cl), d1 = RowProductsAvx2<Both>(d + 1, w.Cl);
    s[0] = _mm256_add_epi16(_mm256_srli_epi16(u0, 7), _mm256_srli_epi16(d0, 7));
    for (int p = 1; p < F; ++p)
      s[p] =
          _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(u0, w.A[p]), _mm256_mulhi_epu16(u1, w.B[p])),
                           _mm256_add_epi16(_mm256_mulhi_epu16(d0, w.A[p]), _mm256_mulhi_epu16(d1, w.B[p])));
  } else {
    s[0] = _mm256_srli_epi16(u0, 7);
    for (int p = 1; p < F; ++p)
      s[p] = _mm256_add_epi16(_mm256_mulhi_epu16(u0, w.A[p]), _mm256_mulhi_epu16(u1, w.B[p]));
  }
  StoreStepAvx2<F>(s, out, std::make_index_sequence<size_t(F)>());
}

template <int F, bool Both>
ORV_AVX2_FUNCTION void PhaseRowAvx2(const uint32_t* u, const uint32_t* d, int32_t width,
                                    const TPhaseRowAvx2& w, int32_t left, int32_t n, uint32_t* out) {
  const int32_t end = left + n;
  auto edgeStep = [&](int32_t i) ORV_AVX2_FUNCTION {
    uint32_t su[5], sd[5], px[4 * F];
    for (int32_t k = 0; k < 5; ++k) {
      su[k] = u[std::min(i + k, width - 1)];
      sd[k] = d[std::min(i + k, width - 1)];
    }
    PhaseStepAvx2<F, Both>(su, sd, w, px);
    const int32_t from = std::max(F * i, left), to = std::min(F * i + 4 * F, end);
    std::copy(px + (from - F * i), px + (to - F * i), out + (from - left));
  };
  int32_t i = left / F;
  if (F * i < left) {
    edgeStep(i);
    i += 4;
  }
  for (; F * i + 4 * F <= end && i + 5 <= width; i += 4)
    PhaseStepAvx2<F, Both>(u + i, d + i, w, out + (F * i - left));
  for (; F * i < end; i += 4) edgeStep(i);
}

template <int F>
ORV_AVX2_FUNCTION void PhaseRowsAvx2(const TPixelBuffer& source, const TPhaseWeights& phases,
                                     const std::vector<PartColumn>& rows, int32_t left, int32_t w,
                                     TPixelBuffer& target, int32_t targetX, int32_t targetY, int32_t j0,
                                     int32_t j1) {
  const int32_t width = static_cast<int32_t>(source.Width);
  TPhaseRowAvx2 weights;
  for (int32_t p = 0; p < F; ++p) {
    weights.A[p] = _mm256_set1_epi16(short(4 * phases.Near[p]));
    weights.B[p] = _mm256_set1_epi16(short(4 * (128 - phases.Near[p])));
  }
  for (int32_t j = j0; j < j1; ++j) {
    const PartColumn& r = rows[size_t(j)];
    uint32_t* out = PixelRow(target, targetY + j) + targetX;
    if (r.Near == 128 || r.Near == 0) {
      const uint32_t* u = PixelRow(source, r.Near == 128 ? r.Left : r.Right);
      PhaseRowAvx2<F, false>(u, u, width, weights, left, w, out);
      continue;
    }
    weights.Cu = _mm256_set1_epi16(short(r.Near));
    weights.Cl = _mm256_set1_epi16(short(128 - r.Near));
    PhaseRowAvx2<F, true>(PixelRow(source, r.Left), PixelRow(source, r.Right), width, weights, left, w, out);
  }
}

constexpr TPhaseRows kPhaseRowsAvx2[] = {PhaseRowsAvx2<3>, PhaseRowsAvx2<4>, PhaseRowsAvx2<5>,
                                         PhaseRowsAvx2<6>, PhaseRowsAvx2<7>, PhaseRowsAvx2<8>};
#endif

bool EnlargePartByFactor(const TPixelBuffer& source, int32_t f, int32_t left, int32_t top, int32_t w,
                         int32_t h, TPixelBuffer& target, int32_t targetX, int32_t targetY) {
  const int32_t W = static_cast<int32_t>(source.Width), H = static_cast<int32_t>(source.Height);
  const std::vector<PartColumn> cols = PartColumns(W, int64_t{W} * f, left, w);
  const std::vector<PartColumn> rows = PartColumns(H, int64_t{H} * f, top, h);
  const bool fast = FastPathAvailable();
  constexpr uint64_t kBandPixels = uint64_t{1} << 18;
  const uint64_t work = uint64_t(w) * uint64_t(h);
#if ORV_SSE2
  // The forms below AVX-512 by phases where the part allows (the AVX-512 kernel below is faster).
  TPhaseWeights phases;
  if (fast && !(ORV_AVX2 && Avx512Available()) && PhaseWeightsOf(f, W, left, cols, phases)) {
#if ORV_AVX2
    const TPhaseRows kernel = Avx2Available() ? kPhaseRowsAvx2[f - 3] : kPhaseRowsSse2[f - 3];
#else
    const TPhaseRows kernel = kPhaseRowsSse2[f - 3];
#endif
    RunInRowBands(
        h, work,
        [&](int32_t j0, int32_t j1) {
          kernel(source, phases, rows, left, w, target, targetX, targetY, j0, j1);
        },
        kBandPixels);
    return true;
  }
#endif
  TPartPlan plan;
  if (fast) plan = PlanPart(cols);
  // Bands of output rows on worker threads for large parts. In each, the output rows that read the
  // same pair of source rows (a run) are made together, so the pair's expansions serve all of them
  // and the rows are written from left to right. The next source row is fetched while a run is made.
  // A band is worth a thread from about a quarter of a megapixel (a few hundred microseconds).
  const auto runFrom = [&](int32_t& j, int32_t j1) {
    TRowRun run;
    for (; j < j1 && run.Count < TRowRun::kMost && rows[j].Left == rows[j - run.Count].Left &&
           rows[j].Right == rows[j - run.Count].Right;
         ++j, ++run.Count) {
      run.Near[run.Count] = rows[j].Near;
      run.Out[run.Count] = PixelRow(target, targetY + j) + targetX;
    }
    return run;
  };
  const auto prefetchBelow = [&](int32_t sourceRow) {
    if (sourceRow + 1 < H)
      PrefetchPixels(PixelRow(source, sourceRow + 1), cols.front().Left, cols.back().Right);
  };
#if ORV_AVX2
  if (fast && (plan.Form == PartForm::Avx512 || plan.Form == PartForm::Avx2)) {
    RunInRowBands(
        h, work,
        [&](int32_t j0, int32_t j1) {
          for (int32_t j = j0; j < j1;) {
            const TRowRun run = runFrom(j, j1);
            const PartColumn& r = rows[j - 1];
            const uint32_t* upper = PixelRow(source, r.Left);
            const uint32_t* lower = PixelRow(source, r.Right);
            if (plan.Form == PartForm::Avx512) {
              prefetchBelow(r.Right);
              BlendRunAvx512(upper, lower, W, plan, run, w);
              continue;
            }
            // The next run too where it reads on from this run's lower row.
            TRowRun next;
            int32_t below = r.Right;
            if (j < j1 && rows[j].Left == r.Right) {
              next = runFrom(j, j1);
              below = rows[j - 1].Right;
            }
            prefetchBelow(below);
            BlendRunsAvx2(upper, lower, PixelRow(source, below), W, plan, run, next, w);
          }
        },
        kBandPixels);
    return true;
  }
#endif
  // The other forms store each source row's expansion once and read it back for the runs above
  // and below it, two expanded rows per band kept by the calling thread from one frame to the next
  // (fresh blocks each time cost the system's page mapping more than the frame).
  const size_t lanes = (size_t(w) + 15) / 16 * 16 * 8;
  const size_t bands = static_cast<size_t>(RowBandCount(h, work, kBandPixels));
  thread_local std::vector<int16_t> scratch;
  if (scratch.size() < bands * 2 * lanes) scratch.resize(bands * 2 * lanes);
  int16_t* const kept = scratch.data();  // the workers' own thread_local is another one
  std::atomic<size_t> nextBand{0};
  RunInRowBands(
      h, work,
      [&](int32_t j0, int32_t j1) {
        int16_t* const mine = kept + nextBand.fetch_add(1) * 2 * lanes;
        TRowPair pair(mine, mine + lanes);
        const auto expand = [&](int32_t sourceRow, int16_t* out) {
          const uint32_t* row = PixelRow(source, sourceRow);
          if (fast)
            ExpandPartRow(plan, row, W, cols.data(), 0, w, out);
          else
            ExpandRowPlain(row, cols.data(), w, out);
          prefetchBelow(sourceRow);
        };
        for (int32_t j = j0; j < j1;) {
          pair.Hold(rows[j].Left, rows[j].Right, expand);
          const TRowRun run = runFrom(j, j1);
          if (fast)
            BlendPartRows(plan.Form, pair.Upper(), pair.Lower(), run, w);
          else
            EnlargeVerticalRun(pair.Upper(), pair.Lower(), run, w);
        }
      },
      kBandPixels);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

bool Halve(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, const TOutput& result) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return result.Refused();
  if (!result.Prepare(w / 2, h / 2, 0)) return false;
  const bool fast = FastPathAvailable();
  for (int32_t oy = 0; oy < h / 2; ++oy)
    HalveRow(PixelRow(source, y + 2 * oy) + x, PixelRow(source, y + 2 * oy + 1) + x, result.Row(oy), w / 2,
             fast);
  return true;
}

bool Reduce(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
            int32_t newHeight, const TOutput& result);

bool ReduceByFactors(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t factorX,
                     int32_t factorY, const TOutput& result) {
  if (factorX < 1 || factorY < 1 || !ClipRectToBuffer(source, x, y, w, h)) return result.Refused();
  if (factorX == 1 && factorY == 1) return CopyOut(x, y, w, h, source, result);
  if (factorX == 2 && factorY == 2) return Halve(x, y, w, h, source, result);
  if (w < factorX || h < factorY)
    return Reduce(x, y, w, h, source, std::max(1, w / factorX), std::max(1, h / factorY), result);
  // A block of 2^k pixels divided by R(2^k) = 2^(31 - k) is exactly the shift by k, so one
  // reciprocal path serves both rules.
  const int32_t n = w / factorX, m = h / factorY;
  std::vector<int32_t> cols(size_t(n) + 1), rows(size_t(m) + 1);
  for (int32_t k = 0; k <= n; ++k) cols[k] = k * factorX;
  for (int32_t k = 0; k <= m; ++k) rows[k] = k * factorY;
  return AreaAverage(x, y, source, cols, rows, result);
}

bool Reduce(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
            int32_t newHeight, const TOutput& result) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return result.Refused();
  if (newWidth < 1 || newHeight < 1 || newWidth > w || newHeight > h) return result.Refused();
  if (newWidth == w && newHeight == h) return CopyOut(x, y, w, h, source, result);
  if (w % newWidth == 0 && h % newHeight == 0)
    return ReduceByFactors(x, y, w, h, source, w / newWidth, h / newHeight, result);
  std::vector<int32_t> cols(size_t(newWidth) + 1), rows(size_t(newHeight) + 1);
  for (int32_t k = 0; k <= newWidth; ++k) cols[k] = static_cast<int32_t>(int64_t{k} * w / newWidth);
  for (int32_t k = 0; k <= newHeight; ++k) rows[k] = static_cast<int32_t>(int64_t{k} * h / newHeight);
  return AreaAverage(x, y, source, cols, rows, result);
}

}  // namespace

bool HalveBuffer(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                 TPixelBuffer& result) {
  return Halve(x, y, w, h, source, TOutput::Own(result));
}

bool DoubleBuffer(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                  TPixelBuffer& result) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return Refuse(result);
  if (int64_t{w} * 2 > kMaxSide || int64_t{h} * 2 > kMaxSide) return Refuse(result);
  const bool thinRight = w == 1 && int64_t{x} + w == source.Width;
  const bool thinBottom = h == 1 && int64_t{y} + h == source.Height;
  if (thinRight || thinBottom) {
    // Too thin to have neighbours at the edge: double from a copy with one repeated pixel around.
    TPixelBuffer wide;
    if (!ExtendEdges(x, y, w, wide, source, 1, h)) return Refuse(result);
    const bool ok = DoubleRect(1, 1, w, h, wide, result);
    FreePixelBuffer(wide);
    return ok;
  }
  return DoubleRect(x, y, w, h, source, result);
}

bool ShrinkByFactors(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t factorX,
                     int32_t factorY, TPixelBuffer& result) {
  return ReduceByFactors(x, y, w, h, source, factorX, factorY, TOutput::Own(result));
}

bool ShrinkTo(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
              int32_t newHeight, TPixelBuffer& result) {
  return Reduce(x, y, w, h, source, newWidth, newHeight, TOutput::Own(result));
}

bool ShrinkByFactorsInto(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                         int32_t factorX, int32_t factorY, TPixelBuffer& target, int32_t targetX,
                         int32_t targetY) {
  return ReduceByFactors(x, y, w, h, source, factorX, factorY, TOutput::Into(target, targetX, targetY));
}

bool ShrinkInto(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
                int32_t newHeight, TPixelBuffer& target, int32_t targetX, int32_t targetY) {
  return Reduce(x, y, w, h, source, newWidth, newHeight, TOutput::Into(target, targetX, targetY));
}

bool EnlargeTo(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
               int32_t newHeight, TPixelBuffer& result) {
  if (!ClipRectToBuffer(source, x, y, w, h)) return Refuse(result);
  if (newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide) return Refuse(result);
  if (int64_t{newWidth} == 2 * int64_t{w} && int64_t{newHeight} == 2 * int64_t{h})
    return DoubleBuffer(x, y, w, h, source, result);
  if (newWidth == w && newHeight == h) return CopyOut(x, y, w, h, source, TOutput::Own(result));
  if (int64_t{x} + w == source.Width || int64_t{y} + h == source.Height) {
    TPixelBuffer wide;
    if (!ExtendEdges(x, y, w, wide, source, 1, h)) return Refuse(result);
    const bool ok = EnlargeRect(1, 1, w, h, wide, newWidth, newHeight, result);
    FreePixelBuffer(wide);
    return ok;
  }
  return EnlargeRect(x, y, w, h, source, newWidth, newHeight, result);
}

bool ResizeTo(int32_t newWidth, int32_t newHeight, const TPixelBuffer& source, TPixelBuffer& result) {
  if (source.Empty() || newWidth < 1 || newHeight < 1) return Refuse(result);
  const int32_t w = static_cast<int32_t>(source.Width), h = static_cast<int32_t>(source.Height);
  if (newWidth == w && newHeight == h) {
    if (!DuplicateBuffer(source, result)) return Refuse(result);
    return true;
  }
  if (newWidth > w || newHeight > h) {
    TPixelBuffer big;
    if (!EnlargeTo(0, 0, w, h, source, std::max(w, newWidth), std::max(h, newHeight), big))
      return Refuse(result);
    if (static_cast<int32_t>(big.Width) == newWidth && static_cast<int32_t>(big.Height) == newHeight) {
      result = big;
      return true;
    }
    const bool ok = ShrinkTo(0, 0, static_cast<int32_t>(big.Width), static_cast<int32_t>(big.Height), big,
                             newWidth, newHeight, result);
    FreePixelBuffer(big);
    return ok;
  }
  return ShrinkTo(0, 0, w, h, source, newWidth, newHeight, result);
}

namespace {

// The proportional size along the limiting side of the box; never below one pixel.
void FitSize(int32_t boxWidth, int32_t boxHeight, int64_t w, int64_t h, int64_t& outW, int64_t& outH) {
  const bool heightLimits = int64_t{boxWidth} * h >= int64_t{boxHeight} * w;
  const int64_t L = heightLimits ? boxHeight : boxWidth;
  const int64_t S = heightLimits ? h : w;
  outW = std::max<int64_t>(1, w * L / S);
  outH = std::max<int64_t>(1, h * L / S);
}

}  // namespace

bool FitDown(int32_t boxWidth, int32_t boxHeight, const TPixelBuffer& source, TPixelBuffer& result) {
  if (source.Empty() || source.Width == 0 || source.Height == 0 || boxWidth < 1 || boxHeight < 1)
    return Refuse(result);
  const int64_t w = source.Width, h = source.Height;
  if (w <= boxWidth && h <= boxHeight) {
    if (!DuplicateBuffer(source, result)) return Refuse(result);
    return true;
  }
  int64_t nw, nh;
  FitSize(boxWidth, boxHeight, w, h, nw, nh);
  return ShrinkTo(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), source, static_cast<int32_t>(nw),
                  static_cast<int32_t>(nh), result);
}

bool FitUp(int32_t boxWidth, int32_t boxHeight, const TPixelBuffer& source, TPixelBuffer& result) {
  if (source.Empty() || source.Width == 0 || source.Height == 0 || boxWidth < 1 || boxHeight < 1)
    return Refuse(result);
  const int64_t w = source.Width, h = source.Height;
  if (!(w < boxWidth && h < boxHeight)) {
    if (!DuplicateBuffer(source, result)) return Refuse(result);
    return true;
  }
  int64_t nw, nh;
  FitSize(boxWidth, boxHeight, w, h, nw, nh);
  if (nw > kMaxSide || nh > kMaxSide) return Refuse(result);
  return EnlargeTo(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), source, static_cast<int32_t>(nw),
                   static_cast<int32_t>(nh), result);
}

bool EnlargePartInto(const TPixelBuffer& source, int32_t f, int32_t left, int32_t top, int32_t w, int32_t h,
                     TPixelBuffer& target, int32_t targetX, int32_t targetY) {
  if (source.Empty() || target.Empty() || f < 2 || f > kMaxSide || w < 1 || h < 1 || left < 0 || top < 0 ||
      targetX < 0 || targetY < 0)
    return false;
  const int64_t W = source.Width, H = source.Height;
  if (int64_t{left} + w > W * f || int64_t{top} + h > H * f || int64_t{targetX} + w > target.Width ||
      int64_t{targetY} + h > target.Height)
    return false;
  if (f != 2) return EnlargePartByFactor(source, f, left, top, w, h, target, targetX, targetY);
  if (W >= 2 && H >= 2) {
    // Doubling reads each pixel's right and lower neighbours only: the two output rows of a source
    // row are made for the covered columns (at least two, and one more on the right where the
    // picture has it) and the part's slice of them copied, bands of rows on worker threads for
    // large parts.
    const int32_t x = static_cast<int32_t>(std::min<int64_t>(left / 2, W - 2));
    const int32_t cw = static_cast<int32_t>(std::min<int64_t>((int64_t{left} + w + 1) / 2 + 1, W) - x);
    const bool rightEdge = int64_t{x} + cw == W;
    const bool fast = FastPathAvailable();
    RunInRowBands(h, uint64_t(w) * uint64_t(h), [&](int32_t j0, int32_t j1) {
      std::vector<uint32_t> pair(size_t(cw) * 4);
      int32_t made = -1;
      for (int32_t j = j0; j < j1; ++j) {
        const int32_t row = top + j, sourceRow = row / 2;
        if (sourceRow != made) {
          DoubleRowPair(source, x, cw, sourceRow, rightEdge, sourceRow == H - 1, fast, pair.data(),
                        pair.data() + size_t(cw) * 2);
          made = sourceRow;
          // The row the next pair adds, fetched while this pair's rows are copied out.
          if (sourceRow + 2 < H) PrefetchPixels(PixelRow(source, sourceRow + 2), x, x + cw - 1);
        }
        std::memcpy(PixelRow(target, targetY + j) + targetX,
                    pair.data() + size_t(row % 2) * cw * 2 + (left - 2 * x), size_t(w) * 4);
      }
    });
    return true;
  }
  // Doubling reads each pixel's right and lower neighbours, so the doubled rectangle of the
  // covered source pixels is the whole doubling's own. It keeps two pixels where the picture has
  // them (one pixel at the edge doubles through another rule).
  auto covered = [](int64_t start, int64_t length, int64_t size, int32_t& from, int32_t& count) {
    from = static_cast<int32_t>(std::min(start / 2, std::max<int64_t>(size - 2, 0)));
    count = static_cast<int32_t>(std::min((start + length + 1) / 2 + 1, size) - from);
  };
  int32_t x, y, cw, ch;
  covered(left, w, W, x, cw);
  covered(top, h, H, y, ch);
  TPixelBuffer doubled;
  if (!DoubleBuffer(x, y, cw, ch, source, doubled)) return false;
  CopyRect(doubled, targetX, targetY, target, h, w, top - 2 * y, left - 2 * x);
  FreePixelBuffer(doubled);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Parts of a whole-picture enlargement by pixel replication
//
// Output column c of a part from left reads source column (left + c) / f. Stepping the output
// by a multiple of f keeps the phase (left + c) % f, so one table of lanes serves a whole row: lane
// i of a step reads source pixel (phase + i) / f from the step's first one. A step writes all its
// lanes and moves on by the largest multiple of f that fits; the next step writes the same values
// again over the lanes it overlaps. The row's last step writes only the pixels left.

namespace {

void ReplicateRowPlain(const uint32_t* src, int32_t f, int32_t left, int32_t w, uint32_t* dst) {
  int32_t px = left / f;
  int32_t run = f - left % f;
  for (int32_t c = 0; c < w; ++px) {
    const int32_t n = std::min(run, w - c);
    std::fill_n(dst + c, n, src[px]);
    c += n;
    run = f;
  }
}

#if ORV_SSE2
// f = 2 and f = 4: four source pixels a step, unpacked (2) or broadcast (4) to eight or sixteen.
int32_t ReplicateRowSse2(const uint32_t* src, int32_t f, int32_t left, int32_t w, uint32_t* dst) {
  if ((f != 2 && f != 4) || left % f != 0) return 0;
  const uint32_t* s = src + left / f;
  int32_t c = 0;
  if (f == 2) {
    for (; c + 8 <= w; c += 8, s += 4) {
      const __m128i v = Load(s);
      Store(dst + c, _mm_unpacklo_epi32(v, v));
      Store(dst + c + 4, _mm_unpackhi_epi32(v, v));
    }
  } else {
    for (; c + 16 <= w; c += 16, s += 4) {
      const __m128i v = Load(s);
      Store(dst + c, _mm_shuffle_epi32(v, 0x00));
      Store(dst + c + 4, _mm_shuffle_epi32(v, 0x55));
      Store(dst + c + 8, _mm_shuffle_epi32(v, 0xAA));
      Store(dst + c + 12, _mm_shuffle_epi32(v, 0xFF));
    }
  }
  return c;
}
#endif

#if ORV_AVX2
// f <= 8: eight lanes a step, moving on by f * (8 / f) pixels.
ORV_AVX2_FUNCTION int32_t ReplicateRowAvx2(const uint32_t* src, int32_t width, int32_t f, int32_t left,
                                           int32_t w, uint32_t* dst) {
  if (f > 8) return 0;
  const int32_t phase = left % f, advance = 8 / f, stride = f * advance;
  alignas(32) int32_t lanes[8];
  for (int32_t i = 0; i < 8; ++i) lanes[i] = (phase + i) / f;
  const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  const __m256i count = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int32_t s = left / f, c = 0;
  for (; c < w; c += stride, s += advance) {
    const int32_t have = width - s;
    const __m256i v = have >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + s))
                                : _mm256_maskload_epi32(reinterpret_cast<const int*>(src + s),
                                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(have), count));
    const __m256i out = _mm256_permutevar8x32_epi32(v, index);
    if (c + 8 <= w)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + c), out);
    else
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + c),
                             _mm256_cmpgt_epi32(_mm256_set1_epi32(w - c), count), out);
  }
  return w;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// f <= 16: sixteen lanes a step, moving on by f * (16 / f) pixels.
ORV_AVX512BW_FUNCTION int32_t ReplicateRowAvx512(const uint32_t* src, int32_t width, int32_t f, int32_t left,
                                                 int32_t w, uint32_t* dst) {
  if (f > 16) return 0;
  const int32_t phase = left % f, advance = 16 / f, stride = f * advance;
  alignas(64) int32_t lanes[16];
  for (int32_t i = 0; i < 16; ++i) lanes[i] = (phase + i) / f;
  const __m512i index = _mm512_load_si512(lanes);
  int32_t s = left / f, c = 0;
  for (; c < w; c += stride, s += advance) {
    const int32_t have = width - s;
    const __m512i v = have >= 16
                          ? _mm512_loadu_si512(src + s)
                          : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << have) - 1), src + s);
    const __m512i out = _mm512_permutexvar_epi32(index, v);
    if (c + 16 <= w)
      _mm512_storeu_si512(dst + c, out);
    else
      _mm512_mask_storeu_epi32(dst + c, static_cast<__mmask16>((1u << (w - c)) - 1), out);
  }
  return w;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// One output row in the widest form the processor runs.
void ReplicateRow(const uint32_t* src, [[maybe_unused]] int32_t width, int32_t f, int32_t left, int32_t w,
                  uint32_t* dst) {
  int32_t done = 0;
#if ORV_AVX2
  if (FastPathAvailable() && Avx512Available())
    done = ReplicateRowAvx512(src, width, f, left, w, dst);
  else if (FastPathAvailable() && Avx2Available())
    done = ReplicateRowAvx2(src, width, f, left, w, dst);
#endif
#if ORV_SSE2
  if (done == 0 && FastPathAvailable()) done = ReplicateRowSse2(src, f, left, w, dst);
#endif
  if (done < w) ReplicateRowPlain(src, f, left + done, w - done, dst + done);
}

}  // namespace

bool ReplicatePartInto(const TPixelBuffer& source, int32_t f, int32_t left, int32_t top, int32_t w, int32_t h,
                       TPixelBuffer& target, int32_t targetX, int32_t targetY) {
  if (source.Empty() || target.Empty() || f < 1 || f > kMaxSide || w < 1 || h < 1 || left < 0 || top < 0 ||
      targetX < 0 || targetY < 0)
    return false;
  const int64_t W = source.Width, H = source.Height;
  if (int64_t{left} + w > W * f || int64_t{top} + h > H * f || int64_t{targetX} + w > target.Width ||
      int64_t{targetY} + h > target.Height)
    return false;
  // Each output row is made once per source row and copied for the rows that repeat it.
  RunInRowBands(h, uint64_t(w) * uint64_t(h), [&](int32_t j0, int32_t j1) {
    const uint32_t* previous = nullptr;
    int32_t previousRow = -1;
    for (int32_t j = j0; j < j1; ++j) {
      uint32_t* dst = PixelRow(target, targetY + j) + targetX;
      const int32_t sourceRow = static_cast<int32_t>((int64_t{top} + j) / f);
      if (sourceRow == previousRow) {
        std::memcpy(dst, previous, size_t(w) * 4);
        continue;
      }
      ReplicateRow(PixelRow(source, sourceRow), static_cast<int32_t>(W), f, left, w, dst);
      previous = dst;
      previousRow = sourceRow;
    }
  });
  return true;
}
