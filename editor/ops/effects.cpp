/*
 * Applies pixel effects to 32-bit buffers, mostly in place within a rectangle: random noise, pixel
 * scattering, bevelled frames, mosaic blocks, overlay pasting, new filled pictures, triangle
 * stripes and a two-by-two raster. Most effects first cut the rectangle to the buffer with
 * ClipRectToBuffer and then use x, y, w and h as the cut rectangle. The random effects take a
 * seed, or a clock seed in their shorter overloads, so the same seed and input repeat the same
 * result. Lighten and AddToChannels add signed amounts to the first three bytes of each pixel and
 * keep the fourth.
 */
#include "editor/ops/effects.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "editor/ops/colour.h"
#include "imaging/resample.h"
#include "imaging/row_bands.h"
#include "imaging/shading.h"
#include "imaging/simd.h"

namespace {

// The clock's tick count since its epoch, used when no seed is given; two calls within one tick
// give the same sequence.
uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// Saturating add of d (-255..255) to blue, green and red; the fourth byte is kept.
inline uint32_t AddToChannels(uint32_t p, int32_t d) {
  // Only the fourth byte is kept as is; each of the others is added to, clamped and ORed back in,
  // e.g. 250 with d = 10 gives 260, stored as 255.
  uint32_t out = p & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int32_t v = static_cast<int32_t>((p >> (8 * k)) & 0xFF) + d;
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * k);
  }
  return out;
}

void Lighten(TPixelBuffer& buffer, int64_t x, int64_t y, int64_t w, int64_t h, int32_t d) {
  // Empty or negative sizes draw nothing, which lets callers pass computed widths that may fall to
  // zero or below.
  if (w <= 0 || h <= 0) return;
  AdjustChannels(buffer, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                 static_cast<int32_t>(h), d, d, d);
}

}  // namespace

void AddNoise(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount0,
              int32_t amount1, int32_t amount2) {
  AddNoise(buffer, x, y, w, h, amount0, amount1, amount2, ClockSeed());
}

void AddNoise(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount0,
              int32_t amount1, int32_t amount2, uint64_t seed) {
  const int32_t amounts[3] = {std::clamp(amount0, 0, 255), std::clamp(amount1, 0, 255),
                              std::clamp(amount2, 0, 255)};
  // If every amount is zero or nothing of the rectangle is left, the generator is never created
  // and the buffer is untouched.
  if ((amounts[0] == 0 && amounts[1] == 0 && amounts[2] == 0) || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  std::mt19937_64 rng(seed);
  for (int32_t r = y; r < y + h; ++r) {
    uint32_t* row = PixelRow(buffer, r) + x;
    for (int32_t i = 0; i < w; ++i) {
      uint32_t p = row[i];
      for (int k = 0; k < 3; ++k) {
        if (amounts[k] == 0) continue;
        // Each channel with a non-zero amount takes two draws, a size in 0..amount and a
        // direction, so which amounts are zero changes the whole sequence for a given seed.
        const int32_t value = static_cast<int32_t>(rng() % uint64_t(amounts[k] + 1));
        // 32 of the 64 values of the low six bits mean add, the rest subtract; the result is
        // clamped at 255 or 0.
        const bool add = (rng() & 63) < 32;
        const int32_t c = static_cast<int32_t>((p >> (8 * k)) & 0xFF);
        const int32_t v = add ? std::min(c + value, 255) : std::max(c - value, 0);
        p = (p & ~(0xFFu << (8 * k))) | static_cast<uint32_t>(v) << (8 * k);
      }
      row[i] = p;
    }
  }
}

void ScatterPixels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius) {
  ScatterPixels(buffer, x, y, w, h, radius, ClockSeed());
}

void ScatterPixels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius,
                   uint64_t seed) {
  if (radius <= 0 || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  std::mt19937_64 rng(seed);
  // Drawing (u, v) in 0..2d until the point lies inside the rectangle picks a point uniformly from
  // the part of the square inside it; drawing each coordinate from its cut range does the same
  // without retries.
  auto pick = [&](int32_t centre, int32_t lo, int32_t hi) {
    // The source range is cut to the rectangle, e.g. radius 3 at centre 1 with lo 0 gives 0..4,
    // five choices.
    const int32_t a = std::max(centre - radius, lo), b = std::min(centre + radius, hi);
    return a + static_cast<int32_t>(rng() % uint64_t(b - a + 1));
  };
  for (int32_t py = y; py < y + h; ++py) {
    for (int32_t px = x; px < x + w; ++px) {
      const int32_t qx = pick(px, x, x + w - 1), qy = pick(py, y, y + h - 1);
      // Swaps happen in place, so a pixel already moved can be picked again by a later pixel and
      // end up further than radius away.
      std::swap(PixelRow(buffer, py)[px], PixelRow(buffer, qy)[qx]);
    }
  }
}

void BevelFrame(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t width,
                int32_t amount) {
  if (amount == 0 || buffer.Empty() || w <= 0 || h <= 0) return;
  // The ring count is limited by width and by half of each side; a width of zero or less draws
  // nothing.
  const int64_t e = std::min({int64_t{width}, int64_t{w} / 2, int64_t{h} / 2});
  const int64_t X = x, Y = y, W = w, H = h, d = amount;
  for (int64_t g = 0; g < e; ++g) {
    // The amount fades by ring, e.g. amount 60 over 3 rings gives 60, 40, 20; top and left edges
    // are lightened, bottom and right darkened, and corners where two edges meet receive both
    // changes.
    const int32_t o = static_cast<int32_t>(d - (g * d) / e);
    Lighten(buffer, X + g, Y + g, W - 2 * g, 1, o);
    Lighten(buffer, X + g, Y + g, 1, H - 2 * g, o);
    Lighten(buffer, X + g, Y + H - g - 1, W - 2 * g, 1, -o);
    Lighten(buffer, X + W - g - 1, Y + g, 1, H - 2 * g, -o);
  }
}

bool Mosaic(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blockSize) {
  // A block size below 1 or an empty rectangle counts as success with nothing changed.
  if (blockSize < 1 || !ClipRectToBuffer(buffer, x, y, w, h)) return true;
  const int32_t n = blockSize;
  const int32_t bx = std::max(w / n, 1), by = std::max(h / n, 1);
  TPixelBuffer blocks;
  bool ok;
  if (w >= n && h >= n) {
    // Only whole blocks are averaged, e.g. w = 10 and n = 3 read 9 columns; the fill below spreads
    // the three blocks over all 10 columns at boundaries 0, 3, 6, 10.
    ok = ShrinkByFactors(x, y, n * bx, n * by, buffer, n, n, blocks);
  } else {
    // A side shorter than one block: that side is averaged whole.
    const int32_t rw = w >= n ? n * bx : w, rh = h >= n ? n * by : h;
    ok = ShrinkTo(x, y, rw, rh, buffer, bx, by, blocks);
  }
  // The averaged buffer must be exactly bx by by; anything else is treated as failure and freed.
  if (!ok || blocks.Width != static_cast<uint32_t>(bx) || blocks.Height != static_cast<uint32_t>(by)) {
    FreePixelBuffer(blocks);
    return false;
  }
  for (int32_t j = 0; j < by; ++j) {
    const int32_t top = y + static_cast<int32_t>(int64_t{h} * j / by);
    const int32_t bottom = y + static_cast<int32_t>(int64_t{h} * (j + 1) / by);
    for (int32_t i = 0; i < bx; ++i) {
      const int32_t left = x + static_cast<int32_t>(int64_t{w} * i / bx);
      const int32_t right = x + static_cast<int32_t>(int64_t{w} * (i + 1) / bx);
      FillRect(left, top, right - left, buffer, PixelRow(blocks, j)[i], bottom - top);
    }
  }
  FreePixelBuffer(blocks);
  return true;
}

bool OverlayPaste(const TPixelBuffer& picture, const TPixelBuffer& overlay, int32_t left, int32_t top,
                  int32_t transparency, TPixelBuffer& result) {
  // On failure the result is left empty; an empty overlay still yields the duplicate.
  if (picture.Empty() || !DuplicateBuffer(picture, result)) {
    result = TPixelBuffer{};
    return false;
  }
  if (overlay.Empty()) return true;
  // Transparency is clamped to 0..256, so 0 gives weight 256 and 256 gives weight 0.
  const int32_t weight = 256 - std::clamp(transparency, 0, 256);
  BlendRect(left, top, 0, result, overlay, weight, static_cast<int32_t>(overlay.Height),
            static_cast<int32_t>(overlay.Width), 0);
  return true;
}

bool NewPicture(int32_t width, int32_t height, uint32_t colour, TPixelBuffer& result) {
  if (width < 1 || height < 1 ||
      !AllocPixelBuffer(result, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 10)) {
    result = TPixelBuffer{};
    return false;
  }
  FillRect(0, 0, width, result, colour, height);
  return true;
}

void TriangleStripes(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount,
                     int32_t halfPeriod, int32_t shift) {
  if (amount == 0 || halfPeriod == 0 || h <= 0 || w <= 0 || buffer.Empty()) return;
  // g is the full period of twice the half period; a negative half period reverses the shift's
  // sign.
  const int64_t X = x, W = w, g = 2 * std::abs(int64_t{halfPeriod});
  const int64_t e = halfPeriod < 0 ? -int64_t{shift} : int64_t{shift};
  int64_t phase = e < 0 ? X - g + 1 : X;
  // n is the length of the lit run of each period, starting at g - 1 on the first row.
  int64_t n = g - 1;
  // Rows below the picture change nothing; rows above it still advance the pattern.
  const int64_t rows = std::min<int64_t>(h, int64_t{buffer.Height} - y);
  const int64_t maxPeriods = W / g + 2;
  for (int64_t row = 0; row < rows; ++row) {
    const int64_t yy = y + row;
    int64_t o = phase;
    for (int64_t k = 0; k < maxPeriods && o < X + W; ++k, o += g) {
      const int64_t litEnd = std::min(o + n - 1, X + W - 1);
      const int64_t litStart = std::max(o, X);
      if (litEnd < litStart) continue;  // the lit run ends left of the rectangle: nothing drawn
      Lighten(buffer, litStart, yy, litEnd - litStart + 1, 1, amount);
      const int64_t darkEnd = std::min(o + g - 1, X + W - 1);
      Lighten(buffer, o + n, yy, darkEnd - (o + n) + 1, 1, -amount);
      if (k == 0 && o > X) Lighten(buffer, X, yy, o - X, 1, -amount);
    }
    phase += e;
    if (e <= 0) {
      // The lit run changes by two pixels each row, e.g. with g = 8 it goes 7, 1, 3, 5, 7 when e
      // <= 0 and 7, 5, 3, 1, 7 otherwise; the phase then moves by whole periods so the first
      // period reaches back to X.
      n = n < g - 1 ? n + 2 : 1;
      while (phase < X && phase + n <= X) phase += g;
    } else {
      n = n > 2 ? n - 2 : g - 1;
      while (phase > X && phase + n - g > X) phase -= g;
    }
  }
}

void Raster(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t p1, int32_t p2,
            int32_t p3) {
  if ((p1 == 0 && p2 == 0 && p3 == 0) || w <= 0 || h <= 0 || buffer.Empty()) return;
  // The rectangle's origin must lie inside the buffer; one starting left of or above it draws
  // nothing, before any clipping.
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= buffer.Width || static_cast<uint32_t>(y) >= buffer.Height)
    return;
  if (!ClipRectToBuffer(buffer, x, y, w, h)) return;
  const int32_t a = std::clamp(p1, -255, 255), b = std::clamp(p2, -255, 255), c = std::clamp(p3, -255, 255);
  // Even rows add a to even pixels and b to odd ones, odd rows c to even pixels: as saturating byte
  // adds and subtracts of the positive and negative parts, four pixels (two pairs) a step.
  const auto part = [](int32_t d) { return static_cast<uint32_t>(std::max(d, 0)) * 0x010101u; };
  // Tables are indexed by row parity and pixel parity; part copies the positive part into the
  // first three bytes, so a = -20 gives raise 0 and lower 0x141414, and the fourth byte never
  // changes.
  const uint32_t raise[2][2] = {{part(a), part(b)}, {part(c), 0}};
  const uint32_t lower[2][2] = {{part(-a), part(-b)}, {part(-c), 0}};
  // Row parity is counted from the rectangle's top, since r runs from 0 within it.
  RunInRowBands(h, uint64_t(w) * uint64_t(h), [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      uint32_t* row = PixelRow(buffer, y + r) + x;
      const uint32_t* up = raise[r % 2];
      const uint32_t* down = lower[r % 2];
      int32_t i = 0;
#if ORV_SSE2
      // i advances by four from zero, so lanes 0 and 2 are always even pixels and lanes 1 and 3
      // odd.
      const __m128i vu = _mm_setr_epi32(static_cast<int32_t>(up[0]), static_cast<int32_t>(up[1]),
                                        static_cast<int32_t>(up[0]), static_cast<int32_t>(up[1]));
      const __m128i vd = _mm_setr_epi32(static_cast<int32_t>(down[0]), static_cast<int32_t>(down[1]),
                                        static_cast<int32_t>(down[0]), static_cast<int32_t>(down[1]));
      for (; i + 4 <= w; i += 4) {
        auto* q = reinterpret_cast<__m128i*>(row + i);
        // Only one of each raise and lower byte is non-zero, so the saturating add then subtract
        // equals clamping the byte plus the signed amount.
        _mm_storeu_si128(q, _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(q), vu), vd));
      }
#endif
      // The scalar tail leaves odd pixels of odd rows untouched, matching the zero table entries.
      const int32_t odd = r % 2 == 0 ? b : 0;
      for (; i < w; ++i)
        if (i % 2 == 0 || r % 2 == 0) row[i] = AddToChannels(row[i], i % 2 == 0 ? (r % 2 == 0 ? a : c) : odd);
    }
  });
}
