#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "imaging/row_bands.h"

namespace {

// A simple picture held by value, used as the reference side of the comparisons.
struct Pic {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

Pic ToPic(const TPixelBuffer& b) {
  Pic p{int(b.Width), int(b.Height), {}};
  p.px.assign(reinterpret_cast<const uint32_t*>(b.Pixels),
              reinterpret_cast<const uint32_t*>(b.Pixels) + b.Width * b.Height);
  return p;
}

TPixelBuffer Buffer(int w, int h, const std::vector<uint32_t>& px) {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 10));
  std::copy(px.begin(), px.end(), PixelRow(b, 0));
  return b;
}

TPixelBuffer Random(int w, int h, std::mt19937& rng) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (auto& v : px) v = static_cast<uint32_t>(rng());
  return Buffer(w, h, px);
}

uint32_t Byte(uint32_t v, int ch) { return (v >> (8 * ch)) & 0xFF; }

// Per-byte combination of pixels by fn(bytes...).
template <typename Fn>
uint32_t PerByte(Fn fn, uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch) out |= (fn(Byte(a, ch), Byte(b, ch)) & 0xFF) << (8 * ch);
  return out;
}
uint32_t Ravg(uint32_t a, uint32_t b) {
  return PerByte([](uint32_t p, uint32_t q) { return (p + q + 1) >> 1; }, a, b);
}
uint32_t Favg(uint32_t a, uint32_t b) {
  return PerByte([](uint32_t p, uint32_t q) { return (p + q) >> 1; }, a, b);
}
uint32_t Sum4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch)
    out |= ((Byte(a, ch) + Byte(b, ch) + Byte(c, ch) + Byte(d, ch)) >> 2) << (8 * ch);
  return out;
}

// The rules of each routine written out pixel by pixel, as the reference.
Pic RefHalve(const Pic& s, int X, int Y, int W, int H, bool fast) {
  Pic o{W / 2, H / 2, std::vector<uint32_t>(size_t(W / 2) * (H / 2))};
  for (int y = 0; y < H / 2; ++y)
    for (int x = 0; x < W / 2; ++x) {
      uint32_t a = s.at(X + 2 * x, Y + 2 * y), b = s.at(X + 2 * x + 1, Y + 2 * y);
      uint32_t c = s.at(X + 2 * x, Y + 2 * y + 1), d = s.at(X + 2 * x + 1, Y + 2 * y + 1);
      o.px[size_t(y) * o.w + x] = fast ? Ravg(Ravg(a, c), Ravg(b, d)) : Sum4(a, b, c, d);
    }
  return o;
}

Pic RefDouble(const Pic& s, int X, int Y, int W, int H, bool fast) {
  Pic o{2 * W, 2 * H, std::vector<uint32_t>(size_t(4) * W * H)};
  const bool thin = (W == 1 && X + W == s.w) || (H == 1 && Y + H == s.h);
  const bool right = !thin && X + W == s.w, bottom = !thin && Y + H == s.h;
  auto p = [&](int x, int y) { return s.at(std::clamp(X + x, 0, s.w - 1), std::clamp(Y + y, 0, s.h - 1)); };
  auto set = [&](int x, int y, uint32_t v) { o.px[size_t(y) * o.w + x] = v; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t P = p(x, y), R = p(x + 1, y), S = p(x, y + 1), T = p(x + 1, y + 1);
      set(2 * x, 2 * y, P);
      set(2 * x + 1, 2 * y, fast ? Ravg(P, R) : Favg(P, R));
      set(2 * x, 2 * y + 1, fast ? Ravg(P, S) : Favg(P, S));
      set(2 * x + 1, 2 * y + 1, fast ? Ravg(Ravg(S, T), Ravg(P, R)) : Sum4(P, R, S, T));
    }
  if (right)
    for (int y = 0; y + 1 < H || (!bottom && y < H); ++y) {
      set(2 * W - 2, 2 * y, p(W - 1, y));
      set(2 * W - 1, 2 * y, p(W - 1, y));
      set(2 * W - 2, 2 * y + 1, Favg(p(W - 1, y), p(W - 1, y + 1)));
      set(2 * W - 1, 2 * y + 1, Favg(p(W - 1, y), p(W - 1, y + 1)));
    }
  if (bottom)
    for (int x = 0; x + 1 < W || (!right && x < W); ++x)
      for (int row : {2 * H - 2, 2 * H - 1}) {
        set(2 * x, row, p(x, H - 1));
        set(2 * x + 1, row, Favg(p(x, H - 1), p(x + 1, H - 1)));
      }
  if (right && bottom)
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        set(2 * W - 2 + dx, 2 * H - 2 + dy, Favg(p(W - 2, H - 1), p(W - 1, H - 1)));
  return o;
}

// Area average over explicit block boundaries.
Pic RefArea(const Pic& s, int X, int Y, const std::vector<int>& cols, const std::vector<int>& rows) {
  const int n = int(cols.size()) - 1, m = int(rows.size()) - 1;
  Pic o{n, m, std::vector<uint32_t>(size_t(n) * m)};
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < n; ++j) {
      uint64_t sum[3] = {0, 0, 0};
      for (int y = rows[k]; y < rows[k + 1]; ++y)
        for (int x = cols[j]; x < cols[j + 1]; ++x)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += Byte(s.at(X + x, Y + y), ch);
      const uint64_t r = Reciprocal(uint32_t((cols[j + 1] - cols[j]) * (rows[k + 1] - rows[k])));
      uint32_t v = 0;
      for (int ch = 0; ch < 3; ++ch) v |= uint32_t((sum[ch] * r) >> 31) << (8 * ch);
      o.px[size_t(k) * n + j] = v;
    }
  return o;
}

Pic RefShrinkTo(const Pic& s, int X, int Y, int W, int H, int n, int m) {
  std::vector<int> cols(n + 1), rows(m + 1);
  for (int k = 0; k <= n; ++k) cols[k] = int(int64_t(k) * W / n);
  for (int k = 0; k <= m; ++k) rows[k] = int(int64_t(k) * H / m);
  return RefArea(s, X, Y, cols, rows);
}

Pic RefEnlarge(const Pic& s, int X, int Y, int W, int H, int n, int m, bool fast) {
  Pic o{n, m, std::vector<uint32_t>(size_t(n) * m)};
  auto p = [&](int x, int y) { return s.at(std::min(X + x, s.w - 1), std::min(Y + y, s.h - 1)); };
  const uint64_t stepX = (uint64_t(W) << 31) / n, stepY = (uint64_t(H) << 31) / m;
  for (int k = 0; k < m; ++k) {
    const uint64_t py = k * stepY;
    const int iy = std::min<int>(int(py >> 31), H - 1);
    const int c = int((0x80000000u - uint32_t(py & 0x7FFFFFFF)) >> 24), e = 128 - c;
    for (int j = 0; j < n; ++j) {
      const uint64_t px = j * stepX;
      const int ix = std::min<int>(int(px >> 31), W - 1);
      const int a = int((0x80000000u - uint32_t(px & 0x7FFFFFFF)) >> 24), b = 128 - a;
      uint32_t v = 0;
      for (int ch = 0; ch < 4; ++ch) {
        const int tl = Byte(p(ix, iy), ch), tr = Byte(p(ix + 1, iy), ch);
        const int bl = Byte(p(ix, iy + 1), ch), br = Byte(p(ix + 1, iy + 1), ch);
        int out = fast ? ((4 * tl * a * c) >> 16) + ((4 * tr * b * c) >> 16) + ((4 * bl * a * e) >> 16) +
                             ((4 * br * b * e) >> 16)
                       : (tl * a * c + tr * b * c + bl * a * e + br * b * e) >> 14;
        v |= uint32_t(std::clamp(out, 0, 255)) << (8 * ch);
      }
      o.px[size_t(k) * n + j] = v;
    }
  }
  return o;
}

Pic Crop(const Pic& s, int X, int Y, int W, int H) {
  Pic o{W, H, {}};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) o.px.push_back(s.at(X + x, Y + y));
  return o;
}

void ExpectSame(const TPixelBuffer& got, const Pic& want, const char* what) {
  ASSERT_FALSE(got.Empty()) << what;
  ASSERT_EQ(int(got.Width), want.w) << what;
  ASSERT_EQ(int(got.Height), want.h) << what;
  const Pic g = ToPic(got);
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      ASSERT_EQ(g.at(x, y), want.at(x, y))
          << what << " at " << x << "," << y << " of " << want.w << "x" << want.h;
}

class Resample : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = FastPathAvailable();
    SetFastPathAvailable(GetParam());
  }
  void TearDown() override { SetFastPathAvailable(saved_); }
  bool fast() const { return GetParam(); }
  bool saved_ = false;
};

}  // namespace

TEST_P(Resample, HalveOfZeroZeroZeroOneDependsOnThePath) {
  TPixelBuffer src = Buffer(2, 2, {0, 0, 0, 1});
  TPixelBuffer out;
  ASSERT_TRUE(HalveBuffer(0, 0, 2, 2, src, out));
  ASSERT_EQ(out.Width, 1u);
  ASSERT_EQ(out.Height, 1u);
  EXPECT_EQ(out.DataSize, 4);  // headroom 0
  EXPECT_EQ(PixelRow(out, 0)[0], fast() ? 1u : 0u);
  FreePixelBuffer(out);
  FreePixelBuffer(src);
}

TEST_P(Resample, KernelsMatchTheirRulesOnRandomPictures) {
  std::mt19937 rng(GetParam() ? 11 : 12);
  std::uniform_int_distribution<int> side(1, 37);
  for (int trial = 0; trial < 150; ++trial) {
    const int sw = side(rng), sh = side(rng);
    TPixelBuffer src = Random(sw, sh, rng);
    const Pic s = ToPic(src);
    // A rectangle inside the source, often reaching its right or bottom edge.
    const int X = std::uniform_int_distribution<int>(0, sw - 1)(rng);
    const int Y = std::uniform_int_distribution<int>(0, sh - 1)(rng);
    const int W = trial % 3 ? sw - X : std::uniform_int_distribution<int>(1, sw - X)(rng);
    const int H = trial % 4 ? sh - Y : std::uniform_int_distribution<int>(1, sh - Y)(rng);
    TPixelBuffer out;

    ASSERT_TRUE(DoubleBuffer(X, Y, W, H, src, out));
    ExpectSame(out, RefDouble(s, X, Y, W, H, fast()), "DoubleBuffer");
    FreePixelBuffer(out);

    if (W >= 2 && H >= 2) {
      ASSERT_TRUE(HalveBuffer(X, Y, W, H, src, out));
      ExpectSame(out, RefHalve(s, X, Y, W, H, fast()), "HalveBuffer");
      FreePixelBuffer(out);
    }

    const int n = std::uniform_int_distribution<int>(1, W)(rng),
              m = std::uniform_int_distribution<int>(1, H)(rng);
    ASSERT_TRUE(ShrinkTo(X, Y, W, H, src, n, m, out));
    if (n == W && m == H)
      ExpectSame(out, Crop(s, X, Y, W, H), "ShrinkTo equal size");
    else if (W % n == 0 && H % m == 0 && W / n == 2 && H / m == 2)
      ExpectSame(out, RefHalve(s, X, Y, W, H, fast()), "ShrinkTo by halving");
    else
      ExpectSame(out, RefShrinkTo(s, X, Y, W, H, n, m), "ShrinkTo");
    FreePixelBuffer(out);

    const int N = W + std::uniform_int_distribution<int>(1, 40)(rng) - (trial % 5 == 0 ? 1 : 0);
    const int M = H + std::uniform_int_distribution<int>(1, 40)(rng);
    ASSERT_TRUE(EnlargeTo(X, Y, W, H, src, N, M, out));
    if (N == 2 * W && M == 2 * H)
      ExpectSame(out, RefDouble(s, X, Y, W, H, fast()), "EnlargeTo by doubling");
    else
      ExpectSame(out, RefEnlarge(s, X, Y, W, H, N, M, fast()), "EnlargeTo");
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  }
}

namespace {

// Draws the part left, top, w x h of src's enlargement by f into a target with a guard of gx, gy
// pixels before it and ex, ey after it, and counts the target's pixels that differ from the whole
// enlargement's (inside the part) or from the guard's fill (around it); -1 when it cannot draw.
int PartMismatches(const TPixelBuffer& src, int f, int left, int top, int w, int h, const TPixelBuffer& whole,
                   int gx, int gy, int ex, int ey, uint32_t fill) {
  TPixelBuffer target;
  if (!AllocPixelBuffer(target, static_cast<uint32_t>(w + gx + ex), static_cast<uint32_t>(h + gy + ey), 0))
    return -1;
  FillRect(0, 0, w + gx + ex, target, fill, h + gy + ey);
  int bad = -1;
  if (EnlargePartInto(src, f, left, top, w, h, target, gx, gy)) {
    bad = 0;
    for (int y = 0; y < h + gy + ey; ++y)
      for (int x = 0; x < w + gx + ex; ++x) {
        const bool inside = x >= gx && y >= gy && x < gx + w && y < gy + h;
        bad += PixelRow(target, y)[x] != (inside ? PixelRow(whole, top + y - gy)[left + x - gx] : fill);
      }
  }
  FreePixelBuffer(target);
  return bad;
}

// src's whole enlargement by f under the plain rule (whole[0]) and the fast rule (whole[1]).
bool EnlargeByBothRules(const TPixelBuffer& src, int f, TPixelBuffer (&whole)[2]) {
  const int sw = static_cast<int>(src.Width), sh = static_cast<int>(src.Height);
  for (int fast = 0; fast < 2; ++fast) {
    SetFastPathAvailable(fast == 1);
    if (!EnlargeTo(0, 0, sw, sh, src, sw * f, sh * f, whole[fast])) return false;
  }
  return true;
}

// The kernel forms the processor offers, kept for the test's length: Use(form) runs the plain rule
// (0), the fast rule with SSE2 (1), AVX2 (2) or AVX-512 (3), each only where the processor runs
// it; the forms offered and one thread for row bands come back at the end.
class TKernelForms {
 public:
  ~TKernelForms() {
    SetFastPathAvailable(fast_);
    SetAvx2Available(avx2_);
    SetAvx512Available(avx512_);
    SetRowBandThreads(0);
  }
  void Use(int form) const {
    SetFastPathAvailable(form >= 1);
    SetAvx2Available(avx2_ && form >= 2);
    SetAvx512Available(avx512_ && form >= 3);
  }

 private:
  const bool fast_ = FastPathAvailable(), avx2_ = Avx2Available(), avx512_ = Avx512Available();
};

}  // namespace

// Any part of a whole-picture enlargement by a whole factor, drawn on its own into a larger
// target, has exactly the whole enlargement's pixels and leaves the rest of the target alone; with
// and without the AVX2 kernels.
TEST_P(Resample, PartsOfAWholeEnlargementAreItsOwnPixels) {
  std::mt19937 rng(GetParam() ? 21 : 22);
  const bool avx2 = Avx2Available(), avx512 = Avx512Available();
  for (int trial = 0; trial < 210; ++trial) {
    SetAvx2Available(avx2 && trial / 7 % 3 != 2);
    SetAvx512Available(avx512 && trial / 7 % 3 == 0);
    SetRowBandThreads(trial % 4 == 3 ? 3 : 0);  // bands of rows on threads, as for large parts
    const int f = std::array{2, 3, 4, 5, 7, 13, 16}[trial % 7];
    const int sw = trial % 11 == 0 ? 1 : std::uniform_int_distribution<int>(1, 40)(rng);
    const int sh = trial % 13 == 0 ? 1 : std::uniform_int_distribution<int>(1, 30)(rng);
    TPixelBuffer src = Random(sw, sh, rng);
    TPixelBuffer whole;
    ASSERT_TRUE(EnlargeTo(0, 0, sw, sh, src, sw * f, sh * f, whole));
    // Parts of every kind: from the origin, inside, and reaching the far edges.
    const int left = trial % 3 == 0 ? 0 : std::uniform_int_distribution<int>(0, sw * f - 1)(rng);
    const int top = trial % 4 == 0 ? 0 : std::uniform_int_distribution<int>(0, sh * f - 1)(rng);
    const int w = trial % 5 == 1 ? sw * f - left : std::uniform_int_distribution<int>(1, sw * f - left)(rng);
    const int h = trial % 7 == 1 ? sh * f - top : std::uniform_int_distribution<int>(1, sh * f - top)(rng);
    const int bad = PartMismatches(src, f, left, top, w, h, whole, 6, 3, 3, 2, 0xA5A5A5A5u);
    EXPECT_EQ(bad, 0) << "f " << f << " source " << sw << "x" << sh << " part " << left << "," << top << " "
                      << w << "x" << h
                      << (Avx512Available() ? " avx512"
                          : Avx2Available() ? " avx2"
                                            : "");
    FreePixelBuffer(whole);
    FreePixelBuffer(src);
  }
  SetAvx2Available(avx2);
  SetAvx512Available(avx512);
  SetRowBandThreads(0);
}

// Every whole factor from 2 to 40 in every form of the kernels (plain rule; fast rule with SSE2,
// AVX2, AVX-512 where the processor runs them): parts as wide as the enlargement (several strips
// and a last group cut short) and parts at random places match the whole enlargement bit for bit.
TEST(ResampleSmoothParts, EveryFactorInEveryFormMatchesTheWholeEnlargement) {
  std::mt19937 rng(41);
  const TKernelForms forms;
  for (int f = 2; f <= 40; ++f) {
    const int sw = std::uniform_int_distribution<int>(1, 30)(rng);
    const int sh = std::uniform_int_distribution<int>(1, 6)(rng);
    TPixelBuffer src = Random(sw, sh, rng);
    TPixelBuffer whole[2];  // plain rule, fast rule
    ASSERT_TRUE(EnlargeByBothRules(src, f, whole));
    for (int form = 0; form < 4; ++form) {
      forms.Use(form);
      SetRowBandThreads(f % 3 == 0 ? 2 : 0);
      for (int part = 0; part < 3; ++part) {
        const int left = part == 0 ? 0 : std::uniform_int_distribution<int>(0, sw * f - 1)(rng);
        const int top = part == 0 ? 0 : std::uniform_int_distribution<int>(0, sh * f - 1)(rng);
        const int w = part < 2 ? sw * f - left : std::uniform_int_distribution<int>(1, sw * f - left)(rng);
        const int h = part < 2 ? sh * f - top : std::uniform_int_distribution<int>(1, sh * f - top)(rng);
        EXPECT_EQ(PartMismatches(src, f, left, top, w, h, whole[form >= 1], 5, 1, 14, 1, 0xA5A5A5A5u), 0)
            << "form " << form << " f " << f << " source " << sw << "x" << sh << " part " << left << "," << top
            << " " << w << "x" << h;
      }
    }
    FreePixelBuffer(whole[0]);
    FreePixelBuffer(whole[1]);
    FreePixelBuffer(src);
  }
}

// Wide pictures at the small factors a picture box zooms by, in every form: many steps of the
// vector kernels per row, parts starting at several phases of a factor and ending before, at and
// past the source's last pixel (odd widths, so a step can straddle the right edge), with bands of
// rows on threads; the part is the whole enlargement's bit for bit.
TEST(ResampleSmoothParts, WidePicturesAtSmallFactorsMatchTheWholeEnlargementInEveryForm) {
  std::mt19937 rng(43);
  const TKernelForms forms;
  for (const int sw : {37, 101, 211}) {
    const int sh = 7;
    TPixelBuffer src = Random(sw, sh, rng);
    for (int f = 2; f <= 8; ++f) {
      TPixelBuffer whole[2];  // plain rule, fast rule
      ASSERT_TRUE(EnlargeByBothRules(src, f, whole));
      for (int form = 0; form < 4; ++form) {
        forms.Use(form);
        SetRowBandThreads(form % 2 == 0 ? 3 : 0);
        for (int part = 0; part < 4; ++part) {
          // From a column at a different phase each (the first, the last and two between), to the
          // far edge or a random end.
          const int left = std::uniform_int_distribution<int>(0, sw / 2)(rng) * f + part * (f - 1) / 3;
          const int top = std::uniform_int_distribution<int>(0, sh * f - 1)(rng);
          const int w =
              part % 2 == 0 ? sw * f - left : std::uniform_int_distribution<int>(1, sw * f - left)(rng);
          const int h = sh * f - top;
          EXPECT_EQ(PartMismatches(src, f, left, top, w, h, whole[form >= 1], 1, 1, 2, 0, 0x5A5A5A5Au), 0)
              << "form " << form << " f " << f << " width " << sw << " part " << left << "," << top << " " << w
              << "x" << h;
        }
      }
      FreePixelBuffer(whole[0]);
      FreePixelBuffer(whole[1]);
    }
    FreePixelBuffer(src);
  }
}

// Parts of the enlargement by pixel replication in every form (plain, SSE2, AVX2, AVX-512 where
// the processor runs them) for factors below, at and above the vector widths, at every phase of
// the block grid: pixel x, y of the part is source pixel (left + x) / f, (top + y) / f, and the
// target around the part is left alone.
TEST(ResampleReplication, PartsInEveryFormAreTheSourcePixels) {
  std::mt19937 rng(31);
  const TKernelForms forms;
  for (int form = 0; form < 4; ++form) {
    forms.Use(form);
    for (int f : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40}) {
      SetRowBandThreads(f % 2 == 1 ? 3 : 0);
      const int sw = std::uniform_int_distribution<int>(1, 45)(rng);
      const int sh = std::uniform_int_distribution<int>(1, 9)(rng);
      TPixelBuffer src = Random(sw, sh, rng);
      for (int part = 0; part < 6; ++part) {
        const int left = part == 0 ? 0 : std::uniform_int_distribution<int>(0, sw * f - 1)(rng);
        const int top = part == 0 ? 0 : std::uniform_int_distribution<int>(0, sh * f - 1)(rng);
        const int w = part < 2 ? sw * f - left : std::uniform_int_distribution<int>(1, sw * f - left)(rng);
        const int h = part < 2 ? sh * f - top : std::uniform_int_distribution<int>(1, sh * f - top)(rng);
        TPixelBuffer target;
        ASSERT_TRUE(AllocPixelBuffer(target, w + 21, h + 2, 0));
        FillRect(0, 0, w + 21, target, 0xA5A5A5A5u, h + 2);
        ASSERT_TRUE(ReplicatePartInto(src, f, left, top, w, h, target, 3, 1));
        int bad = 0;
        for (int y = 0; y < h + 2; ++y)
          for (int x = 0; x < w + 21; ++x) {
            const bool inside = x >= 3 && y >= 1 && x < 3 + w && y < 1 + h;
            const uint32_t want = inside ? PixelRow(src, (top + y - 1) / f)[(left + x - 3) / f] : 0xA5A5A5A5u;
            bad += PixelRow(target, y)[x] != want;
          }
        EXPECT_EQ(bad, 0) << "form " << form << " f " << f << " source " << sw << "x" << sh << " part "
                          << left << "," << top << " " << w << "x" << h;
        FreePixelBuffer(target);
      }
      FreePixelBuffer(src);
    }
  }
  // Parts outside the enlargement or the target, and bad factors, are refused.
  TPixelBuffer src = Random(4, 3, rng), target;
  ASSERT_TRUE(AllocPixelBuffer(target, 10, 10, 0));
  EXPECT_FALSE(ReplicatePartInto(src, 0, 0, 0, 1, 1, target, 0, 0));
  EXPECT_FALSE(ReplicatePartInto(src, 3, 10, 0, 3, 1, target, 0, 0));
  EXPECT_FALSE(ReplicatePartInto(src, 3, 0, 0, 4, 11, target, 0, 0));
  EXPECT_FALSE(ReplicatePartInto(src, 3, 0, 0, 4, 4, target, 7, 0));
  FreePixelBuffer(target);
  FreePixelBuffer(src);
}

TEST(ResampleLimits, PartsOutsideTheEnlargementOrTheTargetAreRefused) {
  std::mt19937 rng(5);
  TPixelBuffer src = Random(10, 8, rng), target;
  ASSERT_TRUE(AllocPixelBuffer(target, 50, 40, 0));
  FillRect(0, 0, 50, target, 0x01020304u, 40);
  struct Case {
    int f, left, top, w, h, tx, ty;
  } cases[] = {
      {1, 0, 0, 5, 5, 0, 0},  {3, 28, 0, 3, 5, 0, 0},   {3, 0, 22, 5, 3, 0, 0},
      {3, -1, 0, 5, 5, 0, 0}, {3, 0, 0, 0, 5, 0, 0},    {3, 0, 0, 5, 5, 46, 0},
      {3, 0, 0, 5, 5, 0, -1}, {4, 0, 0, 40, 32, 11, 0}, {65536, 0, 0, 5, 5, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(EnlargePartInto(src, c.f, c.left, c.top, c.w, c.h, target, c.tx, c.ty))
        << c.f << " " << c.left << "," << c.top << " " << c.w << "x" << c.h << " at " << c.tx << "," << c.ty;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(PixelRow(target, y)[x], 0x01020304u);
  // A huge factor is fine where the part is small: the enlargement itself is never made.
  EXPECT_TRUE(EnlargePartInto(src, 60000, 599980, 0, 20, 10, target, 0, 0));
  EXPECT_EQ(PixelRow(target, 0)[19], PixelRow(src, 0)[9]);
  FreePixelBuffer(target);
  FreePixelBuffer(src);
}

TEST_P(Resample, ShrinkByFactorsAveragesWholeBlocks) {
  std::mt19937 rng(3);
  TPixelBuffer src = Random(47, 35, rng);
  const Pic s = ToPic(src);
  for (auto [fx, fy] : {std::pair{3, 3}, {4, 2}, {1, 5}, {5, 1}, {16, 16}, {7, 11}, {2, 4}, {47, 35}}) {
    TPixelBuffer out;
    ASSERT_TRUE(ShrinkByFactors(1, 2, 46, 33, src, fx, fy, out));
    std::vector<int> cols, rows;
    for (int k = 0; k <= 46 / fx; ++k) cols.push_back(k * fx);
    for (int k = 0; k <= 33 / fy; ++k) rows.push_back(k * fy);
    if (46 < fx || 33 < fy) {  // smaller than one block: covered below
      FreePixelBuffer(out);
      continue;
    }
    ExpectSame(out, RefArea(s, 1, 2, cols, rows), "ShrinkByFactors");
    // ShrinkTo to an exact divisor takes the same route.
    TPixelBuffer viaShrinkTo;
    ASSERT_TRUE(ShrinkTo(1, 2, 46 / fx * fx, 33 / fy * fy, src, 46 / fx, 33 / fy, viaShrinkTo));
    ExpectSame(viaShrinkTo, ToPic(out), "ShrinkTo exact divisor");
    FreePixelBuffer(viaShrinkTo);
    FreePixelBuffer(out);
  }
  // Factors 2 x 2 halve, 1 x 1 copy.
  TPixelBuffer out;
  ASSERT_TRUE(ShrinkByFactors(0, 0, 47, 35, src, 2, 2, out));
  ExpectSame(out, RefHalve(s, 0, 0, 47, 35, fast()), "ShrinkByFactors 2x2");
  FreePixelBuffer(out);
  ASSERT_TRUE(ShrinkByFactors(3, 4, 5, 6, src, 1, 1, out));
  ExpectSame(out, Crop(s, 3, 4, 5, 6), "ShrinkByFactors 1x1");
  FreePixelBuffer(out);
  // A rectangle smaller than one block becomes a ShrinkTo of at least one pixel.
  ASSERT_TRUE(ShrinkByFactors(0, 0, 5, 9, src, 8, 3, out));
  ExpectSame(out, RefShrinkTo(s, 0, 0, 5, 9, 1, 3), "ShrinkByFactors small");
  FreePixelBuffer(out);
  FreePixelBuffer(src);
}

// The reductions written into a place of a larger target give exactly their own results there,
// by every route (copy, halving, whole factors, area tables, on one or two bands of rows), and
// leave the rest of the target alone; one that would not fit writes nothing.
TEST_P(Resample, ShrinksIntoATargetAreTheirOwnResultsInPlace) {
  std::mt19937 rng(GetParam() ? 31 : 32);
  TPixelBuffer src = Random(61, 45, rng), target;
  ASSERT_TRUE(AllocPixelBuffer(target, 80, 70, 0));
  struct Case {
    int x, y, w, h;
    bool byFactors;
    int a, b;  // new size, or the factors
    int tx, ty;
  } cases[] = {
      {0, 0, 61, 45, false, 61, 45, 3, 4},  {0, 0, 60, 44, false, 30, 22, 19, 0},
      {1, 2, 57, 39, false, 19, 13, 0, 57}, {0, 0, 61, 45, false, 33, 31, 47, 39},
      {3, 1, 50, 40, false, 1, 40, 79, 0},  {0, 0, 61, 45, true, 2, 2, 5, 5},
      {0, 0, 61, 45, true, 3, 5, 60, 61},   {2, 3, 7, 5, true, 9, 9, 0, 0},
      {0, 0, 61, 45, true, 1, 1, 19, 25},
  };
  for (int bands : {1, 2}) {
    SetRowBandThreads(bands);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " by " << c.byFactors
                                      << " " << c.a << "," << c.b << " at " << c.tx << "," << c.ty);
      FillRect(0, 0, 80, target, 0x01020304u, 70);
      TPixelBuffer own;
      if (c.byFactors) {
        ASSERT_TRUE(ShrinkByFactors(c.x, c.y, c.w, c.h, src, c.a, c.b, own));
        ASSERT_TRUE(ShrinkByFactorsInto(c.x, c.y, c.w, c.h, src, c.a, c.b, target, c.tx, c.ty));
      } else {
        ASSERT_TRUE(ShrinkTo(c.x, c.y, c.w, c.h, src, c.a, c.b, own));
        ASSERT_TRUE(ShrinkInto(c.x, c.y, c.w, c.h, src, c.a, c.b, target, c.tx, c.ty));
      }
      int bad = 0;
      for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 80; ++x) {
          const int ox = x - c.tx, oy = y - c.ty;
          const bool inside = ox >= 0 && oy >= 0 && ox < int(own.Width) && oy < int(own.Height);
          bad += PixelRow(target, y)[x] != (inside ? PixelRow(own, oy)[ox] : 0x01020304u);
        }
      EXPECT_EQ(bad, 0);
      FreePixelBuffer(own);
    }
  }
  SetRowBandThreads(0);
  // Refused, with nothing written: past the target's edges, before its origin, larger than the
  // rectangle, factors below 1, an empty target.
  FillRect(0, 0, 80, target, 0x01020304u, 70);
  EXPECT_FALSE(ShrinkInto(0, 0, 61, 45, src, 30, 22, target, 51, 0));
  EXPECT_FALSE(ShrinkInto(0, 0, 61, 45, src, 30, 22, target, 0, 49));
  EXPECT_FALSE(ShrinkInto(0, 0, 61, 45, src, 30, 22, target, -1, 0));
  EXPECT_FALSE(ShrinkInto(0, 0, 61, 45, src, 62, 22, target, 0, 0));
  EXPECT_FALSE(ShrinkByFactorsInto(0, 0, 61, 45, src, 2, 2, target, 0, 49));
  EXPECT_FALSE(ShrinkByFactorsInto(0, 0, 61, 45, src, 0, 2, target, 0, 0));
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(PixelRow(target, y)[x], 0x01020304u);
  TPixelBuffer none;
  EXPECT_FALSE(ShrinkInto(0, 0, 61, 45, src, 30, 22, none, 0, 0));
  FreePixelBuffer(target);
  FreePixelBuffer(src);
}

INSTANTIATE_TEST_SUITE_P(Paths, Resample, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Fast" : "Plain"; });

TEST(ResampleExamples, ShrinkToTenColumnsToThreeUsesBlocksOfThreeThreeFour) {
  // One white column at a time shows which output block it falls into and how wide that is.
  struct Case {
    int white, column;
    uint32_t value;
  } cases[] = {{0, 0, uint32_t(uint64_t{255} * Reciprocal(3) >> 31)},
               {2, 0, uint32_t(uint64_t{255} * Reciprocal(3) >> 31)},
               {3, 1, uint32_t(uint64_t{255} * Reciprocal(3) >> 31)},
               {5, 1, uint32_t(uint64_t{255} * Reciprocal(3) >> 31)},
               {6, 2, uint32_t(uint64_t{255} * Reciprocal(4) >> 31)},
               {9, 2, uint32_t(uint64_t{255} * Reciprocal(4) >> 31)}};
  for (const Case& c : cases) {
    std::vector<uint32_t> px(10, 0);
    px[c.white] = 0xFF;
    TPixelBuffer src = Buffer(10, 1, px), out;
    ASSERT_TRUE(ShrinkTo(0, 0, 10, 1, src, 3, 1, out));
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(PixelRow(out, 0)[k], k == c.column ? c.value : 0u) << c.white << " " << k;
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  }
  EXPECT_EQ(uint32_t(uint64_t{255} * Reciprocal(3) >> 31), 84u);
  EXPECT_EQ(uint32_t(uint64_t{255} * Reciprocal(4) >> 31), 63u);
}

// Blocks of every height and width the kernel treats apart: under and over the 257 rows whose
// column sums fit 16 bits, widths of one table differing by one (a fitted view's 1.85), single
// columns, and white pictures whose sums are the largest.
TEST(ResampleExamples, TallWideAndFractionalBlocksMatchTheirRule) {
  struct Case {
    int w, h, n, m;
    bool white;
  } cases[] = {{3000 / 8, 2000 / 8, 1575 / 8, 1050 / 8, false},
               {37, 600, 5, 2, false},
               {37, 600, 5, 2, true},
               {5, 1030, 2, 2, true},   // 515 rows: two bands of 257 and one more
               {9, 514, 3, 2, true},    // exactly 257 rows
               {1000, 3, 1, 3, true},   // one block across the whole row
               {1001, 2, 7, 1, false},
               {13, 9, 13, 4, false},   // columns copied, rows averaged
               {200, 77, 199, 76, false}};
  std::mt19937 rng(21);
  for (const Case& c : cases) {
    TPixelBuffer src = c.white ? Buffer(c.w, c.h, std::vector<uint32_t>(size_t(c.w) * c.h, 0xFFFFFFFFu))
                               : Random(c.w, c.h, rng);
    TPixelBuffer out;
    ASSERT_TRUE(ShrinkTo(0, 0, c.w, c.h, src, c.n, c.m, out));
    ExpectSame(out, RefShrinkTo(ToPic(src), 0, 0, c.w, c.h, c.n, c.m), "ShrinkTo");
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  }
}

TEST(ResampleExamples, NineWhitePixelsAverageTo254) {
  TPixelBuffer src = Buffer(3, 3, std::vector<uint32_t>(9, 0xFFFFFFFFu)), out;
  ASSERT_TRUE(ShrinkByFactors(0, 0, 3, 3, src, 3, 3, out));
  EXPECT_EQ(PixelRow(out, 0)[0], 0x00FEFEFEu);  // fourth byte cleared
  FreePixelBuffer(out);
  FreePixelBuffer(src);
}

TEST(ResampleExamples, FitDownAndFitUpSizes) {
  struct Case {
    int w, h, bw, bh;
    bool down;
    int ow, oh;
  } cases[] = {
      {800, 600, 80, 60, true, 80, 60}, {600, 800, 80, 60, true, 45, 60}, {50, 40, 80, 60, true, 50, 40},
      {1000, 2, 10, 10, true, 10, 1},  // never below one pixel
      {40, 30, 80, 90, false, 80, 60},  {30, 40, 80, 60, false, 45, 60},  {90, 30, 80, 60, false, 90, 30},
  };
  for (const Case& c : cases) {
    TPixelBuffer src = Buffer(c.w, c.h, std::vector<uint32_t>(size_t(c.w) * c.h, 0x00808080u)), out;
    ASSERT_TRUE(c.down ? FitDown(c.bw, c.bh, src, out) : FitUp(c.bw, c.bh, src, out));
    EXPECT_EQ(int(out.Width), c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(int(out.Height), c.oh) << c.w << "x" << c.h;
    EXPECT_NE(out.Pixels, src.Pixels);                     // a duplicate is a new buffer
    const uint32_t grey = PixelRow(out, 0)[0] & 0xFFFFFF;  // R(n) may land one below
    EXPECT_TRUE(grey == 0x808080u || grey == 0x7F7F7Fu) << std::hex << grey;
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  }
}

TEST(ResampleExamples, ResizeToEnlargesThenReduces) {
  std::mt19937 rng(5);
  TPixelBuffer src = Random(100, 100, rng), out, big, want;
  ASSERT_TRUE(ResizeTo(200, 50, src, out));
  ASSERT_TRUE(EnlargeTo(0, 0, 100, 100, src, 200, 100, big));
  ASSERT_TRUE(ShrinkTo(0, 0, 200, 100, big, 200, 50, want));
  ExpectSame(out, ToPic(want), "ResizeTo 200x50");
  for (TPixelBuffer* b : {&out, &big, &want}) FreePixelBuffer(*b);
  ASSERT_TRUE(ResizeTo(100, 100, src, out));  // same size: a duplicate
  ExpectSame(out, ToPic(src), "ResizeTo same size");
  FreePixelBuffer(out);
  ASSERT_TRUE(ResizeTo(30, 70, src, out));  // only smaller: straight ShrinkTo
  ExpectSame(out, RefShrinkTo(ToPic(src), 0, 0, 100, 100, 30, 70), "ResizeTo smaller");
  FreePixelBuffer(out);
  FreePixelBuffer(src);
}

TEST(ResampleProperties, AreaAveragesLieWithinTheirBlock) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = std::uniform_int_distribution<int>(2, 60)(rng),
              h = std::uniform_int_distribution<int>(2, 60)(rng);
    const int n = std::uniform_int_distribution<int>(1, w)(rng),
              m = std::uniform_int_distribution<int>(1, h)(rng);
    TPixelBuffer src = Random(w, h, rng), out;
    SetFastPathAvailable(trial % 2 == 0);
    ASSERT_TRUE(ShrinkTo(0, 0, w, h, src, n, m, out));
    const Pic s = ToPic(src), o = ToPic(out);
    for (int k = 0; k < m; ++k)
      for (int j = 0; j < n; ++j)
        for (int ch = 0; ch < 3; ++ch) {
          uint32_t lo = 255, hi = 0;
          for (int y = k * h / m; y < (k + 1) * h / m; ++y)
            for (int x = j * w / n; x < (j + 1) * w / n; ++x) {
              lo = std::min(lo, Byte(s.at(x, y), ch));
              hi = std::max(hi, Byte(s.at(x, y), ch));
            }
          const uint32_t v = Byte(o.at(j, k), ch);
          ASSERT_TRUE(v >= lo && v <= hi) << v << " outside " << lo << ".." << hi;
        }
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  }
  SetFastPathAvailable(DetectFastPath());
}

TEST(ResampleProperties, DoublingKeepsEveryOriginalPixelAtItsEvenPosition) {
  // The plain path's doubled picture holds each source pixel at (2x, 2y), and halving that keeps
  // a picture of one colour exactly; the bottom-right 2 x 2 block at both edges is an average.
  SetFastPathAvailable(false);
  std::mt19937 rng(21);
  for (int trial = 0; trial < 20; ++trial) {
    const int w = std::uniform_int_distribution<int>(2, 30)(rng),
              h = std::uniform_int_distribution<int>(2, 30)(rng);
    TPixelBuffer src = Random(w, h, rng), twice;
    ASSERT_TRUE(DoubleBuffer(0, 0, w, h, src, twice));
    const Pic s = ToPic(src), d = ToPic(twice);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < w - 1 || y < h - 1) {
          ASSERT_EQ(d.at(2 * x, 2 * y), s.at(x, y)) << x << "," << y;
        }
    FreePixelBuffer(twice);
    FreePixelBuffer(src);
  }
  const uint32_t colour = 0x12345678u;
  TPixelBuffer flat = Buffer(9, 7, std::vector<uint32_t>(63, colour)), twice, back;
  ASSERT_TRUE(DoubleBuffer(0, 0, 9, 7, flat, twice));
  ASSERT_TRUE(HalveBuffer(0, 0, 18, 14, twice, back));
  ExpectSame(back, ToPic(flat), "double then halve");
  for (TPixelBuffer* b : {&flat, &twice, &back}) FreePixelBuffer(*b);
  SetFastPathAvailable(DetectFastPath());
}

TEST(ResampleLimits, OversizedResultsAndBadArgumentsAreRefusedAsEmpty) {
  TPixelBuffer src = Buffer(40000, 1, std::vector<uint32_t>(40000, 1)), out;
  EXPECT_FALSE(DoubleBuffer(0, 0, 40000, 1, src, out));
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(EnlargeTo(0, 0, 40000, 1, src, 70000, 2, out));
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(ResizeTo(66000, 1, src, out));
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(FitUp(1 << 30, 1 << 30, src, out));  // 40000 x 1 grows to more than 65535 wide
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(ShrinkTo(0, 0, 10, 1, src, 11, 1, out));  // larger is not a reduction
  EXPECT_FALSE(ShrinkTo(0, 0, 10, 1, src, 0, 1, out));
  EXPECT_FALSE(ShrinkByFactors(0, 0, 10, 1, src, 0, 1, out));
  EXPECT_FALSE(HalveBuffer(50000, 0, 10, 1, src, out));  // rectangle outside the source
  EXPECT_FALSE(FitDown(0, 10, src, out));
  TPixelBuffer empty;
  EXPECT_FALSE(ResizeTo(10, 10, empty, out));
  EXPECT_TRUE(out.Empty());
  // A rectangle reaching past the source is cut to it first.
  ASSERT_TRUE(ShrinkTo(39990, -5, 100, 100, src, 5, 1, out));
  EXPECT_EQ(out.Width, 5u);
  EXPECT_EQ(PixelRow(out, 0)[4], 1u);
  FreePixelBuffer(out);
  FreePixelBuffer(src);
}
