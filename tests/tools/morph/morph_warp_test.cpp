#include "tools/morph/morph_warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

namespace {

MorphMesh Quad(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  MorphMesh m;
  AllocMesh(m, 2, 2);
  m.Nodes = {MakeNode(x0, y0), MakeNode(x1, y0), MakeNode(x0, y1), MakeNode(x1, y1)};
  return m;
}

// A regular mesh over width × height whose inner nodes are moved by a smooth wave.
MorphMesh Wavy(uint32_t cells, uint32_t width, uint32_t height, double amplitude) {
  MorphMesh m;
  NewMesh(m, cells, cells, width, height);
  for (uint32_t i = 1; i + 1 < m.H; ++i)
    for (uint32_t j = 1; j + 1 < m.W; ++j) {
      const double x = NodeX(m.At(j, i)), y = NodeY(m.At(j, i));
      m.At(j, i) = MakeNode(uint32_t(x + amplitude * std::sin(y * 0.05)),
                            uint32_t(y + amplitude * std::cos(x * 0.04)));
    }
  return m;
}

// A picture whose red byte is x, green byte y (each mod 256), blue `blue` and fourth byte `extra`.
struct Picture {
  TPixelBuffer B;
  Picture(uint32_t w, uint32_t h, uint32_t blue = 0, uint32_t extra = 0) {
    AllocPixelBuffer(B, w, h, 10);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        PixelRow(B, y)[x] = (extra << 24) | ((x & 255) << 16) | ((y & 255) << 8) | blue;
  }
  struct Fill {
    uint32_t Colour;
  };
  Picture(uint32_t w, uint32_t h, Fill fill) {
    AllocPixelBuffer(B, w, h, 10);
    std::fill_n(reinterpret_cast<uint32_t*>(B.Pixels), size_t{w} * h, fill.Colour);
  }
  ~Picture() { FreePixelBuffer(B); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  uint32_t At(uint32_t x, uint32_t y) const { return PixelRow(B, y)[x]; }
};

uint32_t Px(const TPixelBuffer& b, uint32_t x, uint32_t y) { return PixelRow(b, y)[x]; }

MorphRunInput Input(const Picture& p1, const MorphMesh& m1, const Picture& p2, const MorphMesh& m2) {
  MorphRunInput in;
  in.Source = &p1.B;
  in.SourceMesh = &m1;
  in.Result = &p2.B;
  in.ResultMesh = &m2;
  return in;
}

std::vector<uint32_t> Pixels(const TPixelBuffer& b) {
  const uint32_t* p = reinterpret_cast<const uint32_t*>(b.Pixels);
  return std::vector<uint32_t>(p, p + size_t{b.Width} * b.Height);
}

// The definition of the search: smallest |f(t)|, later t on ties, first exact zero stops.
int32_t BruteSearch(int64_t alpha, int64_t beta, int64_t gamma, int a) {
  const int64_t top = int64_t{1} << a;
  int64_t best = -1;
  uint64_t bestV = 0;
  for (int64_t t = 0; t <= top; ++t) {
    const int64_t f = alpha * t * t + beta * top * t + gamma * top * top;
    const uint64_t v = f < 0 ? uint64_t(-f) : uint64_t(f);
    if (best < 0 || v <= bestV) {
      best = t;
      bestV = v;
    }
    if (v == 0) break;
  }
  return int32_t(best);
}

}  // namespace

TEST(MorphSolve, ExactSampleOfTheAxisAlignedQuad) {
  const uint32_t n00 = MakeNode(0, 0), n10 = MakeNode(10, 0), n01 = MakeNode(0, 10), n11 = MakeNode(10, 10);
  const MorphCoefficients c = QuadCoefficients(n00, n10, n01, n11, 7, 7);
  const MorphParam t1 = SolveExact(c.Alpha[0], c.Beta[0], c.Gamma[0]);
  const MorphParam t2 = SolveExact(c.Alpha[1], c.Beta[1], c.Gamma[1]);
  EXPECT_EQ(t1.T, 2458);  // round(0.3 × 8192)
  EXPECT_EQ(t2.T, 2458);
  EXPECT_FALSE(t1.Skipped || t2.Skipped);
  const MorphPoint p = SamplePosition(n00, n10, n01, n11, t1.T, t2.T, 13);
  EXPECT_EQ(p.X, 6);  // (10 × 5734) shr 13
  EXPECT_EQ(p.Y, 6);
  const MorphCoefficients c5 = QuadCoefficients(n00, n10, n01, n11, 5, 5);
  const MorphPoint p5 = SamplePosition(n00, n10, n01, n11, SolveExact(c5.Alpha[0], c5.Beta[0], c5.Gamma[0]).T,
                                       SolveExact(c5.Alpha[1], c5.Beta[1], c5.Gamma[1]).T, 13);
  EXPECT_EQ(p5.X, 5);
  EXPECT_EQ(p5.Y, 5);
}

TEST(MorphSolve, QuadsWiderThanSixteenBitsSignedStayExact) {
  // Differences of 40000 and 65535 do not fit signed 16 bits; the mapping must not wrap.
  const uint32_t n00 = MakeNode(0, 0), n10 = MakeNode(65535, 0), n01 = MakeNode(0, 40000),
                 n11 = MakeNode(65535, 40000);
  const MorphCoefficients c = QuadCoefficients(n00, n10, n01, n11, 49151, 30000);
  for (int a : {13, 7}) {
    const int32_t t1 = a == 13 ? SolveExact(c.Alpha[0], c.Beta[0], c.Gamma[0]).T
                               : SolveSearch(c.Alpha[0], c.Beta[0], c.Gamma[0], a).T;
    const int32_t t2 = a == 13 ? SolveExact(c.Alpha[1], c.Beta[1], c.Gamma[1]).T
                               : SolveSearch(c.Alpha[1], c.Beta[1], c.Gamma[1], a).T;
    EXPECT_EQ(t1, 1 << (a - 2)) << a;  // s = 0.25 from the right
    EXPECT_EQ(t2, 1 << (a - 2)) << a;  // s = 0.25 from the bottom
    const MorphPoint p = SamplePosition(n00, n10, n01, n11, t1, t2, a);
    EXPECT_EQ(p.X, 49151);  // 65535 − (65535 · 2^(a−2)) shr a, rounded down
    EXPECT_EQ(p.Y, 30000);
  }
}

TEST(MorphSolve, ExactMethodEdgeCases) {
  struct Case {
    int64_t alpha, beta, gamma;
    int32_t t;
    bool skipped;
  } cases[] = {
      {0, 0, 5, 0, true},        // degenerate: alpha = 0 and P = 0
      {0, -2, 1, 4096, false},   // s = 0.5 exactly
      {0, -8192, 1, 1, false},   // round(1) with no tie
      {0, -16384, 1, 0, false},  // 0.5 rounds to even 0
      {0, -16384, 3, 2, false},  // 1.5 rounds to even 2
      {0, 1, 1, 0, true},        // s = −1: below the range
      {0, -1, 2, 8192, true},    // s = 2: above the range
      {1, 0, 1, 0, true},        // no real root
      {1, -3, 2, 8192, false},   // roots 1 and 2: the +√D root is out of range, the other is 1
      {-4, 4, 0, 0, false},      // roots 0 and 1 with alpha < 0: (−P + √D) / 2α is 0
      {-1, 0, 1, 8192, false},   // roots ±1: the +√D root is −1, the other one 1
  };
  for (const Case& c : cases) {
    const MorphParam r = SolveExact(c.alpha, c.beta, c.gamma);
    EXPECT_EQ(r.T, c.t) << c.alpha << " " << c.beta << " " << c.gamma;
    EXPECT_EQ(r.Skipped, c.skipped) << c.alpha << " " << c.beta << " " << c.gamma;
  }
}

TEST(MorphSolve, SearchReturnsExactlyTheTOfTheFullSearch) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(0, 60), small(0, 4), pick(0, 9);
  int checked = 0;
  for (int q = 0; q < 3000; ++q) {
    // Mostly small quads (ties and exact zeros are common there), some far apart or folded.
    auto node = [&] {
      return pick(rng) == 0 ? MakeNode(coord(rng) * 900, coord(rng) * 900) : MakeNode(coord(rng), coord(rng));
    };
    uint32_t n[4] = {node(), node(), node(), node()};
    if (q % 3 == 0) {  // a parallelogram: alpha = 0
      const int64_t x = int64_t(NodeX(n[1])) + NodeX(n[2]) - NodeX(n[0]),
                    y = int64_t(NodeY(n[1])) + NodeY(n[2]) - NodeY(n[0]);
      if (x >= 0 && y >= 0 && x < 65536 && y < 65536) n[3] = MakeNode(uint32_t(x), uint32_t(y));
    }
    if (q % 7 == 0) n[1] = n[0];  // a collapsed side
    const int32_t x = int32_t(NodeX(n[small(rng) % 4]) + small(rng)),
                  y = int32_t(NodeY(n[small(rng) % 4]) + small(rng));
    const MorphCoefficients c = QuadCoefficients(n[0], n[1], n[2], n[3], x, y);
    for (int a : {4, 7, 13})
      for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(SolveSearch(c.Alpha[f], c.Beta[f], c.Gamma[f], a).T,
                  BruteSearch(c.Alpha[f], c.Beta[f], c.Gamma[f], a))
            << "quad " << q << " family " << f << " a " << a;
        ++checked;
      }
  }
  // Hand-made cases: all-zero (every t is a zero: the first), constant (all tie: the last), a
  // double root, and a linear function with a zero between two integers.
  for (auto [alpha, beta, gamma] : {std::tuple<int64_t, int64_t, int64_t>{0, 0, 0},
                                    {0, 0, 7},
                                    {16, -8, 1},
                                    {0, 3, -1},
                                    {-5, 2, 0},
                                    {7, -7, 0}})
    for (int a : {4, 13})
      EXPECT_EQ(SolveSearch(alpha, beta, gamma, a).T, BruteSearch(alpha, beta, gamma, a))
          << alpha << beta << gamma;
  EXPECT_GT(checked, 10000);
}

TEST(MorphFrames, FirstAndLastFramesShowEachPictureThroughItsOwnMesh) {
  Picture p1(11, 11, 0x11), p2(21, 21, 0x22);
  const MorphMesh m1 = Quad(0, 0, 10, 10), m2 = Quad(0, 0, 20, 20);
  MorphRunInput in = Input(p1, m1, p2, m2);
  in.Frames = 3;
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  ASSERT_EQ(run.FrameCount(), 5u);
  EXPECT_EQ(run.OutputWidth(), 21u);

  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(1, f));
  EXPECT_FALSE(f.OwnedByCaller);
  // Inside m1 every pixel samples the source within one pixel of itself; (7, 7) takes (6, 6).
  for (uint32_t y = 0; y <= 10; ++y)
    for (uint32_t x = 0; x <= 10; ++x) {
      const uint32_t v = Px(f.Picture, x, y);
      EXPECT_EQ(v & 0xFF, 0x11u);
      EXPECT_LE(std::abs(int((v >> 16) & 255) - int(x)), 1);
      EXPECT_LE(std::abs(int((v >> 8) & 255) - int(y)), 1);
    }
  EXPECT_EQ(Px(f.Picture, 7, 7), 0x00060611u);
  EXPECT_EQ(Px(f.Picture, 15, 15), 0u);  // outside the frame's quad: background
  ASSERT_TRUE(run.RenderFrame(5, f));
  EXPECT_EQ(Px(f.Picture, 15, 15) & 0xFF, 0x22u);
  EXPECT_EQ(Px(f.Picture, 20, 20), 0x00141422u);

  // With reverse set, frame 1 is the result picture.
  const std::vector<uint32_t> last = Pixels(f.Picture);
  in.Reverse = true;
  MorphRun reversed;
  ASSERT_EQ(reversed.Prepare(in), MorphRunStatus::Ready);
  ASSERT_TRUE(reversed.RenderFrame(1, f));
  EXPECT_EQ(Pixels(f.Picture), last);

  // A deformation's last frame is the source stretched onto the result mesh.
  in.Reverse = false;
  in.Kind = MorphKind::Deformation;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  ASSERT_TRUE(run.RenderFrame(5, f));
  EXPECT_EQ(Px(f.Picture, 20, 20), p1.At(10, 10));
  EXPECT_EQ(Px(f.Picture, 0, 0), p1.At(0, 0));
}

TEST(MorphFrames, MiddleFrameOfOneAveragesColoursAndNodes) {
  Picture p1(11, 11, Picture::Fill{0x0A141Fu}), p2(21, 21, Picture::Fill{0x152A3Cu});
  const MorphMesh m1 = Quad(0, 0, 10, 10), m2 = Quad(0, 0, 21, 21);  // MI corner (21 + 10) div 2 = 15
  MorphRunInput in = Input(p1, m1, p2, m2);
  in.Frames = 1;
  in.BackgroundColour = 0x00FF00FF;
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(2, f));
  EXPECT_EQ(Px(f.Picture, 15, 15), 0x000F1F2Du);  // (10+21) div 2, (20+42) div 2, (31+60) div 2
  EXPECT_EQ(Px(f.Picture, 0, 0), 0x000F1F2Du);
  EXPECT_EQ(Px(f.Picture, 16, 15), 0x00FF00FFu);
  EXPECT_EQ(Px(f.Picture, 15, 16), 0x00FF00FFu);
}

TEST(MorphFrames, BackgroundAndFourthByte) {
  Picture p1(40, 30, 0x33, 0xAB), p2(40, 30, 0x44, 0xCD);
  Picture back(40, 12, Picture::Fill{0x01020304u});
  const MorphMesh m = Quad(10, 10, 30, 20);
  MorphRunInput in = Input(p1, m, p2, m);
  in.BackgroundColour = 0x00506070;
  in.Background = &back.B;
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  EXPECT_EQ(run.OutputWidth(), 40u);  // the background picture is wider than the meshes
  EXPECT_EQ(run.OutputHeight(), 21u);
  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(2, f));
  EXPECT_EQ(Px(f.Picture, 5, 5), 0x01020304u);   // background picture, all four bytes
  EXPECT_EQ(Px(f.Picture, 5, 15), 0x00506070u);  // below it: the colour
  EXPECT_EQ(Px(f.Picture, 35, 11), 0x01020304u);
  EXPECT_EQ(Px(f.Picture, 20, 15) >> 24, 0u);      // a morph pixel
  EXPECT_EQ(Px(f.Picture, 20, 15) & 0xFF, 0x3Bu);  // (0x44 + 0x33) div 2

  in.Kind = MorphKind::Deformation;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  ASSERT_TRUE(run.RenderFrame(2, f));
  EXPECT_EQ(Px(f.Picture, 10, 10), p1.At(10, 10));  // the source sample unchanged, 0xAB included
  EXPECT_EQ(Px(f.Picture, 20, 15) >> 24, 0xABu);
  EXPECT_EQ(Px(f.Picture, 20, 15) & 0xFF, 0x33u);
}

TEST(MorphFrames, SupersamplingReducesAndHandsTheFrameOver) {
  Picture p1(201, 101), p2(201, 101);
  const MorphMesh m = Quad(0, 0, 200, 100);
  MorphRunInput in = Input(p1, m, p2, m);
  in.Supersampling = 2;
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(1, f));
  EXPECT_TRUE(f.OwnedByCaller);
  EXPECT_EQ(f.Picture.Width, 100u);
  EXPECT_EQ(f.Picture.Height, 50u);
  FreePixelBuffer(f.Picture);
}

TEST(MorphFrames, SearchAndExactMethodsAgreeOnSmoothMeshes) {
  const MorphMesh m1 = Wavy(6, 250, 200, 8), m2 = Wavy(6, 250, 200, -6);
  // Every pixel the exact method maps (inside a quad of the frame mesh) is sampled within one
  // position of the search method's sample at the same precision.
  MorphMesh mi = m1;
  for (size_t i = 0; i < mi.Nodes.size(); ++i)  // frame 2 of N = 2: b = 2, c = 3
    mi.Nodes[i] = MakeNode((NodeX(m2.Nodes[i]) + 2 * NodeX(m1.Nodes[i])) / 3,
                           (NodeY(m2.Nodes[i]) + 2 * NodeY(m1.Nodes[i])) / 3);
  int mapped = 0, differing = 0;
  for (uint32_t row = 0; row + 1 < mi.H; ++row)
    for (uint32_t col = 0; col + 1 < mi.W; ++col) {
      const uint32_t q[4] = {mi.At(col, row), mi.At(col + 1, row), mi.At(col, row + 1),
                             mi.At(col + 1, row + 1)};
      const uint32_t s[4] = {m1.At(col, row), m1.At(col + 1, row), m1.At(col, row + 1),
                             m1.At(col + 1, row + 1)};
      for (int32_t y = int32_t(NodeY(q[0])); y <= int32_t(NodeY(q[3])); ++y)
        for (int32_t x = int32_t(NodeX(q[0])); x <= int32_t(NodeX(q[3])); ++x) {
          const MorphCoefficients c = QuadCoefficients(q[0], q[1], q[2], q[3], x, y);
          const MorphParam e1 = SolveExact(c.Alpha[0], c.Beta[0], c.Gamma[0]);
          const MorphParam e2 = SolveExact(c.Alpha[1], c.Beta[1], c.Gamma[1]);
          if (e1.Skipped || e2.Skipped) continue;
          const MorphPoint pe = SamplePosition(s[0], s[1], s[2], s[3], e1.T, e2.T, 13);
          const MorphPoint ps =
              SamplePosition(s[0], s[1], s[2], s[3], SolveSearch(c.Alpha[0], c.Beta[0], c.Gamma[0], 13).T,
                             SolveSearch(c.Alpha[1], c.Beta[1], c.Gamma[1], 13).T, 13);
          ASSERT_LE(std::abs(pe.X - ps.X), 1) << x << "," << y;
          ASSERT_LE(std::abs(pe.Y - ps.Y), 1) << x << "," << y;
          ++mapped;
          differing += pe.X != ps.X || pe.Y != ps.Y;
        }
    }
  EXPECT_GT(mapped, 40000);
  EXPECT_LT(differing, mapped / 50);

  // Whole frames differ only where a pixel lies just outside the quad it is drawn for: the exact
  // method skips it, the search method clamps its parameter.
  Picture p1(250, 200), p2(250, 200);
  MorphRunInput in = Input(p1, m1, p2, m2);
  in.Kind = MorphKind::Deformation;
  in.Frames = 2;
  MorphRun exact, search;
  ASSERT_EQ(CheckMorphRun(in), MorphRunCheck::Ok);
  ASSERT_EQ(exact.Prepare(in), MorphRunStatus::Ready);
  in.Method = MorphMethod::Search;
  in.Precision = 10;
  ASSERT_EQ(search.Prepare(in), MorphRunStatus::Ready);
  MorphFrame a, b;
  ASSERT_TRUE(exact.RenderFrame(2, a));
  ASSERT_TRUE(search.RenderFrame(2, b));
  int far = 0;
  for (uint32_t y = 0; y < a.Picture.Height; ++y)
    for (uint32_t x = 0; x < a.Picture.Width; ++x) {
      const uint32_t u = Px(a.Picture, x, y), v = Px(b.Picture, x, y);
      far += std::abs(int((u >> 16) & 255) - int((v >> 16) & 255)) > 1 ||
             std::abs(int((u >> 8) & 255) - int((v >> 8) & 255)) > 1;
    }
  EXPECT_LT(far, int(a.Picture.Width * a.Picture.Height / 100));
}

TEST(MorphFrames, ProgressCountsQuadsPerRow) {
  Picture p1(100, 100), p2(100, 100);
  MorphMesh m;
  NewMesh(m, 4, 3, 100, 100);
  MorphRunInput in = Input(p1, m, p2, m);
  std::vector<uint32_t> calls;
  in.Progress = [&](uint32_t done) { calls.push_back(done); };
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(1, f));
  EXPECT_EQ(calls, (std::vector<uint32_t>{4, 8, 12}));
  EXPECT_FALSE(run.RenderFrame(0, f));
  EXPECT_FALSE(run.RenderFrame(4, f));
}

TEST(MorphFrames, ParallelFramesEqualSingleFrames) {
  Picture p1(120, 90, 0x10), p2(130, 95, 0x20);
  const MorphMesh m1 = Wavy(4, 120, 90, 5), m2 = Wavy(4, 130, 95, -4);
  for (MorphMethod method : {MorphMethod::Exact, MorphMethod::Search})
    for (uint32_t factor : {1u, 3u}) {
      MorphRunInput in = Input(p1, m1, p2, m2);
      in.Frames = 5;
      in.Method = method;
      in.Precision = 3;
      in.Supersampling = factor;
      MorphRun run;
      ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
      std::vector<TPixelBuffer> frames;
      ASSERT_TRUE(run.RenderFrames(2, 5, 3, frames));
      ASSERT_EQ(frames.size(), 5u);
      for (uint32_t i = 0; i < 5; ++i) {
        MorphFrame f;
        ASSERT_TRUE(run.RenderFrame(2 + i, f));
        EXPECT_EQ(Pixels(frames[i]), Pixels(f.Picture)) << "frame " << 2 + i;
        if (f.OwnedByCaller) FreePixelBuffer(f.Picture);
        FreePixelBuffer(frames[i]);
      }
      EXPECT_FALSE(run.RenderFrames(6, 3, 2, frames));
    }
}

TEST(MorphFrames, ChecksAndRefusals) {
  Picture p1(50, 50), p2(50, 50);
  MorphMesh m1 = Quad(0, 0, 49, 49), m2;
  DefaultMesh(m2, 50, 50);
  MorphRunInput in = Input(p1, m1, p2, m2);
  EXPECT_EQ(CheckMorphRun(in), MorphRunCheck::MeshSizesDiffer);
  MorphRun run;
  EXPECT_EQ(run.Prepare(in), MorphRunStatus::BadInput);
  in.Result = nullptr;
  EXPECT_EQ(CheckMorphRun(in), MorphRunCheck::MissingInput);

  // A side of length 0 stops the exact method only.
  m2 = Quad(0, 0, 49, 49);
  m2.At(1, 1) = m2.At(1, 0);
  in = Input(p1, m1, p2, m2);
  EXPECT_EQ(CheckMorphRun(in), MorphRunCheck::QuadTooSmall);
  in.Method = MorphMethod::Search;
  EXPECT_EQ(CheckMorphRun(in), MorphRunCheck::Ok);
  EXPECT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  in.Frames = 0;
  EXPECT_EQ(run.Prepare(in), MorphRunStatus::BadInput);
  EXPECT_EQ(run.FrameCount(), 0u);

  // More than 2000 rows in one quad.
  const MorphMesh tall = Quad(0, 0, 10, 2000), ok = Quad(0, 0, 10, 1999);
  in = Input(p1, ok, p2, tall);
  EXPECT_EQ(run.Prepare(in), MorphRunStatus::QuadTooTall);
  in = Input(p1, ok, p2, ok);
  EXPECT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  MorphFrame f;
  ASSERT_TRUE(run.RenderFrame(1, f));  // samples beyond the 50 × 50 pictures are clamped
  EXPECT_EQ(Px(f.Picture, 5, 1999) & 0xFFFF00u, 0x053100u);  // x 5, y 49

  // A quad flattened onto one row has no crossing there and draws nothing (search method: the
  // exact one refuses the zero-length sides).
  MorphMesh flat = Quad(0, 0, 10, 10);
  flat.At(0, 1) = flat.At(0, 0);
  flat.At(1, 1) = flat.At(1, 0);
  const MorphMesh square = Quad(0, 0, 10, 10);
  in = Input(p1, flat, p2, square);
  in.Method = MorphMethod::Search;
  in.BackgroundColour = 0x00ABCDEF;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  ASSERT_TRUE(run.RenderFrame(1, f));
  for (uint32_t x = 0; x <= 10; ++x) EXPECT_EQ(Px(f.Picture, x, 0), 0x00ABCDEFu) << x;
}
