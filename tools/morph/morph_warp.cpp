#include "tools/morph/morph_warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "imaging/resample.h"

// Coefficients. For family 1 the reference corner is N10: B = N00 − N10, C = N11 − N10,
// E = (N01 − N11) − (N00 − N10), Q = X − N10. Family 2 uses N01: B = N00 − N01, C = N11 − N01,
// E = (N10 − N11) − (N00 − N01), Q = X − N01. With cross(u, v) = ux·vy − uy·vx the pixel lies on
// the line of parameter s when alpha·s² + beta·s + gamma = 0, alpha = cross(B, E),
// beta = cross(E, Q) − cross(C, B), gamma = cross(C, Q).
//
// Magnitudes: nodes and pixels are 16-bit, so |alpha| < 2^34, |beta| < 2^35, |gamma| < 2^33, and
// with a ≤ 13 the terms of f(t) = alpha·t² + 2^a·beta·t + 2^(2a)·gamma add up to less than 2^62.
// The discriminant beta² − 4·alpha·gamma takes 64 bits for small quads and 128 bits beyond.
// These are exact integers where the historical packed 16-bit arithmetic would wrap for
// pictures wider or taller than 16383 pixels.

namespace {

__extension__ typedef __int128 Int128;

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }

struct Family {
  int64_t Alpha = 0, CB = 0;  // cross(B, E), cross(C, B)
  int64_t Ex = 0, Ey = 0, Cx = 0, Cy = 0;
  int64_t Rx = 0, Ry = 0;  // reference corner
};

// B = across − ref, C = diagonal − ref, E = (farRef − diagonal) − B.
Family MakeFamily(uint32_t ref, uint32_t across, uint32_t diagonal, uint32_t farRef) {
  Family f;
  f.Rx = NodeX(ref);
  f.Ry = NodeY(ref);
  const int64_t bx = int64_t(NodeX(across)) - f.Rx, by = int64_t(NodeY(across)) - f.Ry;
  f.Cx = int64_t(NodeX(diagonal)) - f.Rx;
  f.Cy = int64_t(NodeY(diagonal)) - f.Ry;
  f.Ex = (int64_t(NodeX(farRef)) - int64_t(NodeX(diagonal))) - bx;
  f.Ey = (int64_t(NodeY(farRef)) - int64_t(NodeY(diagonal))) - by;
  f.Alpha = Cross(bx, by, f.Ex, f.Ey);
  f.CB = Cross(f.Cx, f.Cy, bx, by);
  return f;
}

Family Family1(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11) {
  return MakeFamily(n10, n00, n11, n01);
}
Family Family2(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11) {
  return MakeFamily(n01, n00, n11, n10);
}

int64_t BetaAt(const Family& f, int64_t x, int64_t y) { return Cross(f.Ex, f.Ey, x - f.Rx, y - f.Ry) - f.CB; }
int64_t GammaAt(const Family& f, int64_t x, int64_t y) { return Cross(f.Cx, f.Cy, x - f.Rx, y - f.Ry); }

// x rounded to the nearest integer, ties to even (the default rounding of the FPU): adding and
// taking away 1.5·2^52 leaves no fraction bits for |x| < 2^51. Larger values come back still
// larger than 2^50 in magnitude (NaN stays NaN), which every caller treats as out of range.
inline double RoundHalfEven(double x) {
  constexpr double magic = 6755399441055744.0;
  return (x + magic) - magic;
}

// The roots of alpha·s² + beta·s + gamma (alpha ≠ 0) in units of s, computed without
// cancellation: q = −(beta + sign(beta)·√D) / 2 gives the roots q / alpha and gamma / q.
// Discriminant() is false when there is no real root.
struct Quadratic {
  double Q = 0, A = 0, G = 0;
  bool BetaNonNegative = true;

  bool Discriminant(int64_t alpha, int64_t beta, int64_t gamma) {
    double sd;
    const int64_t limit = int64_t{1} << 30;
    if (beta > -limit && beta < limit && alpha > -limit && alpha < limit && gamma > -limit && gamma < limit) {
      const int64_t d = beta * beta - 4 * alpha * gamma;  // below 2^63 within these limits
      if (d < 0) return false;
      sd = std::sqrt(static_cast<double>(d));
    } else {
      const Int128 d = Int128(beta) * beta - Int128(4) * alpha * gamma;
      if (d < 0) return false;
      sd = std::sqrt(static_cast<double>(d));
    }
    const double b = static_cast<double>(beta);
    BetaNonNegative = beta >= 0;
    Q = BetaNonNegative ? -0.5 * (b + sd) : -0.5 * (b - sd);
    A = static_cast<double>(alpha);
    G = static_cast<double>(gamma);
    return true;
  }
  // (−beta + √D) / (2·alpha) and (−beta − √D) / (2·alpha).
  double Plus() const { return Q == 0 ? 0.0 : BetaNonNegative ? G / Q : Q / A; }
  double Minus() const { return Q == 0 ? 0.0 : BetaNonNegative ? Q / A : G / Q; }
};

}  // namespace

MorphCoefficients QuadCoefficients(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11, int32_t x,
                                   int32_t y) {
  MorphCoefficients c;
  const Family f[2] = {Family1(n00, n10, n01, n11), Family2(n00, n10, n01, n11)};
  for (int i = 0; i < 2; ++i) {
    c.Alpha[i] = f[i].Alpha;
    c.Beta[i] = BetaAt(f[i], x, y);
    c.Gamma[i] = GammaAt(f[i], x, y);
  }
  return c;
}

namespace {

[[gnu::always_inline]] inline MorphParam Exact(int64_t alpha, int64_t beta, int64_t gamma) {
  // With P = 2^a·beta and G = 2^(2a)·gamma the roots in t are 2^a times the roots in s, and the
  // discriminant P² − 4·alpha·G = 2^(2a)·(beta² − 4·alpha·gamma) has the sign of the unscaled one.
  constexpr double top = double(int64_t{1} << MorphExactBits);
  double r;
  if (alpha == 0) {
    // t = round(−G / P) = round(−gamma·2^a / beta). |gamma·2^a| < 2^52, so the double quotient
    // lies nearer to the true one than any integer or half-integer it could be confused with,
    // and rounding it half to even gives the exact result.
    if (beta == 0) return {0, true};  // degenerate quad: no solution
    r = RoundHalfEven(static_cast<double>(-gamma * (int64_t{1} << MorphExactBits)) /
                      static_cast<double>(beta));
  } else {
    Quadratic q;
    if (!q.Discriminant(alpha, beta, gamma)) return {0, true};
    r = RoundHalfEven(q.Plus() * top);
    if (!(r >= 0 && r <= top)) r = RoundHalfEven(q.Minus() * top);
  }
  if (!(r >= 0)) return {0, true};
  if (r > top) return {int32_t(top), true};
  return {int32_t(r), false};
}

[[gnu::always_inline]] inline MorphParam Search(int64_t alpha, int64_t beta, int64_t gamma, int a) {
  const int64_t top = int64_t{1} << a;
  const int64_t p = beta * top, g = gamma * top * top;
  // Where |f| is smallest over 0..2^a: at an end of the range, or next to a real root (|f| falls
  // towards each root and, between two roots, is concave), or, without real roots, next to the
  // vertex (|f| is then convex). Those integers are all the full search could pick; the double
  // estimates are far closer than 1 to the true values, so floor − 1 .. floor + 2 holds them.
  int64_t cand[10];
  int n = 0;
  cand[n++] = 0;
  cand[n++] = top;
  const double limit = double(top) + 2.0;
  auto around = [&](double e) {
    if (!(e > -2.0 && e < limit)) return;  // out of range: the ends stand for it (NaN too)
    const int64_t f = static_cast<int64_t>(std::floor(e));
    for (int64_t c = f - 1; c <= f + 2; ++c)
      if (c > 0 && c < top) cand[n++] = c;
  };
  if (alpha == 0) {
    if (beta != 0) around(static_cast<double>(-gamma * top) / static_cast<double>(beta));
  } else {
    Quadratic q;
    if (q.Discriminant(alpha, beta, gamma)) {
      around(q.Plus() * double(top));
      around(q.Minus() * double(top));
    } else {
      around(-static_cast<double>(beta) * double(top) / (2.0 * static_cast<double>(alpha)));
    }
  }
  int64_t bestT = -1, firstZero = top + 1;
  uint64_t bestV = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t t = cand[i];
    const int64_t f = alpha * (t * t) + p * t + g;
    const uint64_t v = f < 0 ? uint64_t(0) - uint64_t(f) : uint64_t(f);
    if (v == 0) {
      firstZero = std::min(firstZero, t);
    } else if (bestT < 0 || v < bestV || (v == bestV && t > bestT)) {
      bestT = t;
      bestV = v;
    }
  }
  return {int32_t(firstZero <= top ? firstZero : bestT), false};
}

// A quad of the picture being sampled, unpacked once per quad. With the lines of the two
// families written as offsets from their s = 0 ends, T = N10 + ((N00 − N10)·t1 shr a), which is
// (N00·t1 + N10·(2^a − t1)) shr a exactly (the shift of a signed value floors).
struct SampleQuad {
  int64_t X10, Y10, X01, Y01, X11, Y11;
  int64_t TdX, TdY, UdX, UdY, VdX, VdY, RdX, RdY;

  SampleQuad(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11) {
    const int64_t x00 = NodeX(n00), y00 = NodeY(n00);
    X10 = NodeX(n10), Y10 = NodeY(n10), X01 = NodeX(n01), Y01 = NodeY(n01), X11 = NodeX(n11),
    Y11 = NodeY(n11);
    TdX = x00 - X10, TdY = y00 - Y10;  // T: from N10 towards N00 by t1
    UdX = X01 - X11, UdY = Y01 - Y11;  // U: from N11 towards N01 by t1
    VdX = x00 - X01, VdY = y00 - Y01;  // V: from N01 towards N00 by t2
    RdX = X10 - X11, RdY = Y10 - Y11;  // R: from N11 towards N10 by t2
  }
};

[[gnu::always_inline]] inline MorphPoint Sample(const SampleQuad& q, int64_t t1, int64_t t2, int a) {
  const MorphPoint T{q.X10 + ((q.TdX * t1) >> a), q.Y10 + ((q.TdY * t1) >> a)};
  const MorphPoint U{q.X11 + ((q.UdX * t1) >> a), q.Y11 + ((q.UdY * t1) >> a)};
  const MorphPoint V{q.X01 + ((q.VdX * t2) >> a), q.Y01 + ((q.VdY * t2) >> a)};
  const MorphPoint R{q.X11 + ((q.RdX * t2) >> a), q.Y11 + ((q.RdY * t2) >> a)};
  auto same = [](const MorphPoint& p, const MorphPoint& r) { return p.X == r.X && p.Y == r.Y; };
  if (same(T, V) || same(T, R)) return T;
  if (same(U, V) || same(U, R)) return U;
  const int64_t ux = U.X - T.X, uy = U.Y - T.Y, rx = R.X - V.X, ry = R.Y - V.Y;
  const int64_t d = Cross(ux, uy, rx, ry);
  if (d == 0) return T;
  const int64_t s = Cross(V.X - T.X, V.Y - T.Y, rx, ry);  // T + (U − T)·s/d lies on V–R
  // All points are 16-bit, so |d|, |s| < 2^34 and each numerator stays below 2^51: the double
  // quotient is closer to the true one than to any other integer, and truncating it gives the
  // same result as the 64-bit integer division, faster.
  const double dd = static_cast<double>(d);
  return {static_cast<int64_t>(static_cast<double>(T.X * d + ux * s) / dd),
          static_cast<int64_t>(static_cast<double>(T.Y * d + uy * s) / dd)};
}

}  // namespace

MorphParam SolveExact(int64_t alpha, int64_t beta, int64_t gamma) { return Exact(alpha, beta, gamma); }
MorphParam SolveSearch(int64_t alpha, int64_t beta, int64_t gamma, int a) {
  return Search(alpha, beta, gamma, a);
}
MorphPoint SamplePosition(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11, int32_t t1, int32_t t2,
                          int a) {
  return Sample(SampleQuad(n00, n10, n01, n11), t1, t2, a);
}

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

struct Span {
  int32_t X, Y, Length;
};

// Spans of the quad, one per row from the smallest to the largest corner y. Rows crossed by no
// edge give no span.
void ScanQuad(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11, std::vector<Span>& spans) {
  spans.clear();
  const uint32_t edges[4][2] = {{n00, n10}, {n01, n11}, {n00, n01}, {n10, n11}};
  int64_t ex0[4], ey0[4], ex1[4], ey1[4];
  for (int e = 0; e < 4; ++e) {
    uint32_t p = edges[e][0], q = edges[e][1];
    if (NodeY(p) > NodeY(q)) std::swap(p, q);
    ex0[e] = NodeX(p);
    ey0[e] = NodeY(p);
    ex1[e] = NodeX(q);
    ey1[e] = NodeY(q);
  }
  const int64_t ymin = std::min({NodeY(n00), NodeY(n10), NodeY(n01), NodeY(n11)});
  const int64_t ymax = std::max({NodeY(n00), NodeY(n10), NodeY(n01), NodeY(n11)});
  for (int64_t y = ymin; y <= ymax; ++y) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int e = 0; e < 4; ++e) {
      if (y < ey0[e] || y > ey1[e] || ey0[e] == ey1[e]) continue;
      const int64_t x =
          ex0[e] == ex1[e] ? ex0[e] : ((ey1[e] - y) * ex0[e] + (y - ey0[e]) * ex1[e]) / (ey1[e] - ey0[e]);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (lo <= hi) spans.push_back({int32_t(lo), int32_t(y), int32_t(hi - lo + 1)});
  }
}

uint32_t QuadHeight(const MorphMesh& m, uint32_t col, uint32_t row) {
  const uint32_t y[4] = {NodeY(m.At(col, row)), NodeY(m.At(col + 1, row)), NodeY(m.At(col, row + 1)),
                         NodeY(m.At(col + 1, row + 1))};
  return *std::max_element(y, y + 4) - *std::min_element(y, y + 4) + 1;
}

inline uint32_t SampleAt(const TPixelBuffer& pic, MorphPoint p) {
  const int64_t x = std::clamp<int64_t>(p.X, 0, int64_t(pic.Width) - 1);
  const int64_t y = std::clamp<int64_t>(p.Y, 0, int64_t(pic.Height) - 1);
  return PixelRow(pic, int32_t(y))[x];
}

void FillBackground(const MorphRunInput& in, TPixelBuffer& out) {
  std::fill_n(reinterpret_cast<uint32_t*>(out.Pixels), size_t{out.Width} * out.Height,
              in.BackgroundColour & 0x00FFFFFFu);
  if (in.Background && !in.Background->Empty()) {
    const uint32_t w = std::min(in.Background->Width, out.Width),
                   h = std::min(in.Background->Height, out.Height);
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(PixelRow(out, y), PixelRow(*in.Background, y), size_t{w} * 4);
  }
}

// Renders frame index (after the reverse rule) of the run into out (the run's output size),
// using mi (W × H of the meshes) as the frame mesh.
void RenderInto(const MorphRunInput& in, uint32_t index, TPixelBuffer& out, MorphMesh& mi, bool report) {
  const MorphMesh& m1 = *in.SourceMesh;
  const MorphMesh& m2 = *in.ResultMesh;
  const TPixelBuffer& p1 = *in.Source;
  const TPixelBuffer& p2 = *in.Result;
  const uint32_t c = in.Frames + 1, b = in.Frames + 2 - index;
  const bool exact = in.Method == MorphMethod::Exact;
  const int a = exact ? MorphExactBits : int(in.Precision) + 3;
  const bool morph = in.Kind == MorphKind::Morph;
  const uint32_t cb = c - b;

  FillBackground(in, out);
  for (size_t i = 0; i < mi.Nodes.size(); ++i) {
    const uint32_t x = ((c - b) * NodeX(m2.Nodes[i]) + b * NodeX(m1.Nodes[i])) / c;
    const uint32_t y = ((c - b) * NodeY(m2.Nodes[i]) + b * NodeY(m1.Nodes[i])) / c;
    mi.Nodes[i] = MakeNode(x, y);
  }

  // (p2·(c − b) + p1·b) div c for every possible sum.
  std::vector<uint8_t> divide;
  if (morph) {
    divide.resize(255 * c + 1);
    for (uint32_t s = 0; s < divide.size(); ++s) divide[s] = uint8_t(s / c);
  }

  std::vector<Span> spans;
  spans.reserve(MorphMaxSpans);
  uint32_t done = 0;
  for (uint32_t row = 0; row + 1 < mi.H; ++row) {
    for (uint32_t col = 0; col + 1 < mi.W; ++col) {
      const uint32_t q00 = mi.At(col, row), q10 = mi.At(col + 1, row);
      const uint32_t q01 = mi.At(col, row + 1), q11 = mi.At(col + 1, row + 1);
      const SampleQuad sq1(m1.At(col, row), m1.At(col + 1, row), m1.At(col, row + 1),
                           m1.At(col + 1, row + 1));
      const SampleQuad sq2(m2.At(col, row), m2.At(col + 1, row), m2.At(col, row + 1),
                           m2.At(col + 1, row + 1));
      const Family f1 = Family1(q00, q10, q01, q11), f2 = Family2(q00, q10, q01, q11);
      ScanQuad(q00, q10, q01, q11, spans);
      for (const Span& s : spans) {
        // Spans lie inside the output by its size; the clip only guards the memory.
        const int32_t x0 = std::max(s.X, 0), x1 = std::min<int64_t>(int64_t(s.X) + s.Length, out.Width);
        if (s.Y < 0 || uint32_t(s.Y) >= out.Height || x0 >= x1) continue;
        uint32_t* dst = PixelRow(out, s.Y);
        int64_t beta1 = BetaAt(f1, x0, s.Y), gamma1 = GammaAt(f1, x0, s.Y);
        int64_t beta2 = BetaAt(f2, x0, s.Y), gamma2 = GammaAt(f2, x0, s.Y);
        for (int32_t x = x0; x < x1; ++x, beta1 -= f1.Ey, gamma1 -= f1.Cy, beta2 -= f2.Ey, gamma2 -= f2.Cy) {
          MorphParam t1, t2;
          if (exact) {
            t1 = Exact(f1.Alpha, beta1, gamma1);
            t2 = Exact(f2.Alpha, beta2, gamma2);
            if (t1.Skipped || t2.Skipped) continue;
          } else {
            t1 = Search(f1.Alpha, beta1, gamma1, a);
            t2 = Search(f2.Alpha, beta2, gamma2, a);
          }
          // A morph weight of 0 leaves its picture out of the sum: it is not sampled at all.
          const uint32_t v1 = (b || !morph) ? SampleAt(p1, Sample(sq1, t1.T, t2.T, a)) : 0;
          if (!morph) {
            dst[x] = v1;
            continue;
          }
          const uint32_t v2 = b != c ? SampleAt(p2, Sample(sq2, t1.T, t2.T, a)) : 0;
          dst[x] = uint32_t(divide[(v2 & 0xFF) * cb + (v1 & 0xFF) * b]) |
                   uint32_t(divide[((v2 >> 8) & 0xFF) * cb + ((v1 >> 8) & 0xFF) * b]) << 8 |
                   uint32_t(divide[((v2 >> 16) & 0xFF) * cb + ((v1 >> 16) & 0xFF) * b]) << 16;
        }
      }
      ++done;
    }
    if (report && in.Progress) in.Progress(done);
  }
}

bool Reduce(const TPixelBuffer& out, uint32_t factor, TPixelBuffer& frame) {
  return ShrinkByFactors(0, 0, int32_t(out.Width), int32_t(out.Height), out, int32_t(factor), int32_t(factor),
                         frame);
}

}  // namespace

MorphRunCheck CheckMorphRun(const MorphRunInput& in) {
  if (!in.Source || !in.Result || !in.SourceMesh || !in.ResultMesh || in.Source->Empty() ||
      in.Result->Empty() || in.SourceMesh->Empty() || in.ResultMesh->Empty())
    return MorphRunCheck::MissingInput;
  if (!SameMeshSize(*in.SourceMesh, *in.ResultMesh)) return MorphRunCheck::MeshSizesDiffer;
  MeshPoint quad;
  if (in.Method == MorphMethod::Exact &&
      (FindSmallQuad(*in.ResultMesh, 1, quad) || FindSmallQuad(*in.SourceMesh, 1, quad)))
    return MorphRunCheck::QuadTooSmall;
  return MorphRunCheck::Ok;
}

MorphRun::~MorphRun() { Release(); }

void MorphRun::Release() {
  if (!output_.Empty()) FreePixelBuffer(output_);
  output_ = TPixelBuffer{};
  FreeMesh(frameMesh_);
  ready_ = false;
}

MorphRunStatus MorphRun::Prepare(const MorphRunInput& input) {
  Release();
  const MorphRunCheck check = CheckMorphRun(input);
  if (check == MorphRunCheck::MissingInput || check == MorphRunCheck::MeshSizesDiffer)
    return MorphRunStatus::BadInput;
  if (input.Frames < 1 || input.Frames > 253 || input.Supersampling < 1 || input.Supersampling > 100 ||
      (input.Method == MorphMethod::Search && (input.Precision < 1 || input.Precision > 10)))
    return MorphRunStatus::BadInput;
  const MorphMesh& m1 = *input.SourceMesh;
  const MorphMesh& m2 = *input.ResultMesh;
  // The frame mesh interpolates each coordinate, so no frame quad is taller than the taller of
  // its source and result quads.
  for (uint32_t row = 0; row + 1 < m1.H; ++row)
    for (uint32_t col = 0; col + 1 < m1.W; ++col)
      if (QuadHeight(m1, col, row) > MorphMaxSpans || QuadHeight(m2, col, row) > MorphMaxSpans)
        return MorphRunStatus::QuadTooTall;
  const MeshExtentXY e1 = MeshExtent(m1), e2 = MeshExtent(m2);
  uint32_t width = std::max(e1.MaxX, e2.MaxX) + 1, height = std::max(e1.MaxY, e2.MaxY) + 1;
  if (input.Background && !input.Background->Empty()) {
    width = std::max(width, input.Background->Width);
    height = std::max(height, input.Background->Height);
  }
  if (!AllocPixelBuffer(output_, width, height, 10) || !AllocMesh(frameMesh_, m1.W, m1.H)) {
    Release();
    return MorphRunStatus::NoMemory;
  }
  input_ = input;
  ready_ = true;
  return MorphRunStatus::Ready;
}

bool MorphRun::RenderFrame(uint32_t k, MorphFrame& frame) {
  frame = MorphFrame{};
  if (!ready_ || k < 1 || k > FrameCount()) return false;
  const uint32_t index = input_.Reverse ? input_.Frames + 3 - k : k;
  RenderInto(input_, index, output_, frameMesh_, true);
  if (input_.Supersampling == 1) {
    frame.Picture = output_;
    return true;
  }
  if (!Reduce(output_, input_.Supersampling, frame.Picture)) return false;
  frame.OwnedByCaller = true;
  return true;
}

bool MorphRun::RenderFrames(uint32_t first, uint32_t count, unsigned threads,
                            std::vector<TPixelBuffer>& frames) const {
  frames.clear();
  if (count == 0) return true;
  if (!ready_ || first < 1 || uint64_t{first} + count - 1 > FrameCount()) return false;
  frames.assign(count, TPixelBuffer{});
  std::vector<char> ok(count, 0);
  threads = std::clamp<unsigned>(threads, 1u, count);
  auto worker = [&](unsigned id) {
    TPixelBuffer out;
    MorphMesh mi;
    if (!AllocPixelBuffer(out, output_.Width, output_.Height, 10)) return;
    if (!AllocMesh(mi, frameMesh_.W, frameMesh_.H)) {
      FreePixelBuffer(out);
      return;
    }
    for (uint32_t i = id; i < count; i += threads) {
      const uint32_t k = first + i;
      const uint32_t index = input_.Reverse ? input_.Frames + 3 - k : k;
      RenderInto(input_, index, out, mi, false);
      if (input_.Supersampling == 1)
        ok[i] = DuplicateBuffer(out, frames[i]);
      else
        ok[i] = Reduce(out, input_.Supersampling, frames[i]);
    }
    FreePixelBuffer(out);
  };
  std::vector<std::thread> pool;
  for (unsigned id = 1; id < threads; ++id) pool.emplace_back(worker, id);
  worker(0);
  for (std::thread& t : pool) t.join();
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
    for (TPixelBuffer& f : frames)
      if (!f.Empty()) FreePixelBuffer(f);
    frames.clear();
    return false;
  }
  return true;
}
