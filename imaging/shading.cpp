/*
 * Shifts the colour channels of a rectangle of pixels with saturation and builds the other
 * operations on that: Stripes calls AdjustChannels once per band, and ShadowFrame draws its frame
 * with FillRect, then darkens the shadow step by step. CornerGradient blends with a bilinear mix
 * of four corner colours, splitting large rectangles into quadrants so each block's sums fit 32
 * bits.
 */
#include "imaging/shading.h"

#include <algorithm>

#include "imaging/simd.h"

namespace {

// Keeps the positive part of an offset: Part(300) is 255 and Part(-40) is 0, so a signed offset
// becomes one add byte and one subtract byte.
uint8_t Part(int32_t offset) { return static_cast<uint8_t>(std::clamp(offset, 0, 255)); }

inline uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

void AdjustChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blue,
                    int32_t green, int32_t red) {
  if (blue == 0 && green == 0 && red == 0) return;
  if (w <= 0 || h <= 0 || !ClipRectToBuffer(buffer, x, y, w, h)) return;
  // Bytes run blue, green, red, then a fourth byte left at 0 in both tables; blue -300 gives add 0
  // and sub 255, clearing every blue byte.
  const uint8_t add[4] = {Part(blue), Part(green), Part(red), 0};
  const uint8_t sub[4] = {Part(-blue), Part(-green), Part(-red), 0};
#if ORV_SSE2
  const __m128i va = _mm_set1_epi32(static_cast<int>(add[0] | add[1] << 8 | add[2] << 16));
  const __m128i vs = _mm_set1_epi32(static_cast<int>(sub[0] | sub[1] << 8 | sub[2] << 16));
#endif
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* p = PixelAddress(buffer, x, y + r);
    int32_t i = 0;
#if ORV_SSE2
    for (; i + 4 <= w; i += 4) {
      auto* q = reinterpret_cast<__m128i*>(p + size_t(i) * 4);
      // Of add and sub at most one is non-zero per channel, so doing the add first never changes
      // the result.
      _mm_storeu_si128(q, _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(q), va), vs));
    }
#endif
    for (; i < w; ++i)
      for (int c = 0; c < 3; ++c) {
        uint8_t& b = p[size_t(i) * 4 + c];
        const int v = std::min(255, b + add[c]);
        b = static_cast<uint8_t>(std::max(0, v - sub[c]));
      }
  }
}

void Stripes(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t bandHeight,
             int32_t amount) {
  if (bandHeight <= 0 || amount == 0 || w <= 0 || h <= 0) return;
  bool light = true;
  // h = 10 with bandHeight 4 gives bands of 4, 4 and 2 rows: lightened, darkened, lightened.
  for (int64_t top = 0; top < h; top += bandHeight, light = !light) {
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(bandHeight, h - top));
    const int32_t d = light ? amount : -amount;
    AdjustChannels(buffer, x, static_cast<int32_t>(y + top), w, rows, d, d, d);
  }
}

namespace {

// One rectangle whose (W - 1) * (H - 1) is small enough for 32-bit accumulators.
void GradientBlock(int32_t X, int32_t Y, int32_t W, int32_t H, TPixelBuffer& buffer, uint32_t g, uint32_t c1,
                   uint32_t c2, uint32_t c3, uint32_t c4) {
  // A rectangle one pixel wide or high has no span along that side: its pixels take the first
  // column's (row's) colours, so the divisor never becomes zero.
  const uint32_t wd = static_cast<uint32_t>(std::max(W - 1, 1));
  const uint32_t hd = static_cast<uint32_t>(std::max(H - 1, 1));
  // The four weights below always sum to wd * hd, so this divisor turns them into a weighted
  // average of the corner channels.
  const uint32_t divisor = wd * hd;
  int32_t cx = X, cy = Y, cw = W, ch = H;
  // Only copies are clipped: distances stay measured from the unclipped X and Y, so a clipped
  // block shows its own part of the gradient.
  if (!ClipRectToBuffer(buffer, cx, cy, cw, ch)) return;
  const uint32_t inv = 256 - g;
  for (int32_t py = cy; py < cy + ch; ++py) {
    const uint32_t yy = static_cast<uint32_t>(py - Y);
    const uint32_t up = hd - std::min(yy, hd), down = std::min(yy, hd);
    uint32_t* row = PixelRow(buffer, py);
    for (int32_t px = cx; px < cx + cw; ++px) {
      const uint32_t xx = static_cast<uint32_t>(px - X);
      const uint32_t left = wd - std::min(xx, wd), right = std::min(xx, wd);
      const uint32_t a = left * up, b = right * up, c = left * down, d = right * down;
      uint32_t out = 0;
      const uint32_t pixel = row[px];
      for (int s = 0; s < 24; s += 8) {
        const uint32_t grad =
            (Channel(c1, s) * a + Channel(c2, s) * b + Channel(c3, s) * c + Channel(c4, s) * d) / divisor;
        out |= ((Channel(pixel, s) * inv + grad * g) >> 8) << s;
      }
      row[px] = out;
    }
  }
}

uint32_t Mid(uint32_t p, uint32_t q) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((Channel(p, s) + Channel(q, s)) / 2) << s;
  return out;
}

uint32_t Centre(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= ((Channel(a, s) + Channel(b, s) + Channel(c, s) + Channel(d, s)) / 4) << s;
  return out;
}

void Gradient(int32_t X, int32_t Y, int32_t W, int32_t H, TPixelBuffer& buffer, uint32_t g, uint32_t c1,
              uint32_t c2, uint32_t c3, uint32_t c4) {
  // W = H = 4001 gives 16,000,000, so it splits into sides of 2000 and 2001; the largest product,
  // 2000 * 2000, is just at the limit.
  if (int64_t{W - 1} * int64_t{H - 1} <= 4000000) {
    GradientBlock(X, Y, W, H, buffer, g, c1, c2, c3, c4);
    return;
  }
  // A quadrant's corners are the parent's corner colours and the averages for the edge midpoints
  // and centre it touches.
  const uint32_t top = Mid(c1, c2), left = Mid(c1, c3), right = Mid(c2, c4), bottom = Mid(c3, c4);
  const uint32_t centre = Centre(c1, c2, c3, c4);
  const int32_t lw = W / 2, rw = W - lw, th = H / 2, bh = H - th;
  Gradient(X, Y, lw, th, buffer, g, c1, top, left, centre);
  Gradient(X + lw, Y, rw, th, buffer, g, top, c2, centre, right);
  Gradient(X, Y + th, lw, bh, buffer, g, left, centre, c3, bottom);
  Gradient(X + lw, Y + th, rw, bh, buffer, g, centre, right, bottom, c4);
}

}  // namespace

void CornerGradient(int32_t x, int32_t y, int32_t w, int32_t h, TPixelBuffer& buffer, int32_t weight,
                    uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
  if (weight <= 0 || w <= 0 || h <= 0 || buffer.Empty()) return;
  Gradient(x, y, w, h, buffer, static_cast<uint32_t>(std::min(weight, 256)), topLeft, topRight, bottomLeft,
           bottomRight);
}

void ShadowFrame(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t frameWidth,
                 int32_t shadowSize, int32_t shadowDepth, uint32_t colour) {
  if (buffer.Empty() || w <= 0 || h <= 0) return;
  int64_t X = x, Y = y, W = w, H = h, f = frameWidth, k = shadowSize;
  const int64_t bw = buffer.Width, bh = buffer.Height;
  k = std::min(k, std::min(W, H) / 2);
  if (f < 0) f = std::max({f, -W, -H});
  const int64_t t = std::max<int64_t>(k, 0) + (f > 0 ? f : 0);
  // t is how far frame and shadow reach past the rectangle; narrowing it keeps both inside the
  // right and bottom edges.
  if (X + W + t > bw) W = bw - t - X;
  if (Y + H + t > bh) H = bh - t - Y;
  if (W <= 9 || H <= 9) return;
  if (f > 0) {
    // An outer frame must fit on the left and top too: the rectangle moves in by what is missing
    // and shrinks by as much.
    if (X < f) {
      W -= f - X;
      X = f;
    }
    if (Y < f) {
      H -= f - Y;
      Y = f;
    }
    if (W <= 7 || H <= 7) return;
  }
  // FillRect takes the width before the buffer and the height last.
  auto fill = [&](int64_t fx, int64_t fy, int64_t cols, int64_t rows) {
    FillRect(static_cast<int32_t>(fx), static_cast<int32_t>(fy), static_cast<int32_t>(cols), buffer, colour,
             static_cast<int32_t>(rows));
  };
  if (f > 0) {
    fill(X - f, Y - f, W + 2 * f, f);
    fill(X - f, Y + H, W + 2 * f, f);
    fill(X - f, Y, f, H);
    fill(X + W, Y, f, H);
  } else if (f < 0) {
    const int64_t a = -f;
    fill(X, Y, W, a);
    fill(X, Y + H - a, W, a);
    fill(X, Y + a, a, H - 2 * a);
    fill(X + W - a, Y + a, a, H - 2 * a);
  }
  if (k <= 0) return;
  // Darkening per step so that k steps total about shadowDepth: 60 over k = 4 gives r = 15.
  const int32_t r = static_cast<int32_t>(std::max<int64_t>(1, shadowDepth / k));
  const int64_t fp = std::max<int64_t>(f, 0);
  const int64_t B = Y + H + fp, R = X + W + fp;
  // Adds d to every channel of the rectangle from (x0, y0) to (x1, y1), both inclusive.
  auto shade = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t d) {
    if (x1 < x0 || y1 < y0) return;
    AdjustChannels(buffer, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                   static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1), d, d, d);
  };
  // Bottom shadow: step i darkens rows B to B + i, so row B + j loses k - j steps (k = 3: 3r, 2r,
  // r); each step starts a column further left.
  for (int64_t i = 0; i < k; ++i) {
    if (i >= 1) {
      const int64_t col = X - fp + 2 * k - i - 1;
      shade(col, B, col, B + i - 1, -r);
    }
    shade(X - fp + 2 * k - i, B, R + i - 1, B + i, -r);
    shade(R + i, B + i, R + i, B + i, r);
  }
  // Right shadow from column R, the same staircase turned: column R + j loses k - j steps, and
  // each step reaches one row higher.
  for (int64_t i = 0; i < k; ++i) {
    if (i >= 1) {
      const int64_t row = Y - fp + 2 * k - i - 1;
      shade(R, row, R + i - 1, row, -r);
    }
    shade(R, Y - fp + 2 * k - i, R + i, B - 1, -r);
  }
}
