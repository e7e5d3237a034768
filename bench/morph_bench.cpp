// Morph frame rendering: one 1000 × 750 frame through a 10 × 10-cell mesh whose inner nodes are
// moved by a smooth wave (so the quads are general, not parallelograms), by the exact method and
// by the search method at precision 4 (a = 7) and 10 (a = 13). Counters: ms per frame and
// Mpixels/s of the output. The solver benchmarks set the parameter search against trying every t,
// which is how the search is defined. The frame loop is timed with one worker and with two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "tools/morph/morph_frames.h"
#include "tools/morph/morph_mesh.h"
#include "tools/morph/morph_warp.h"

namespace {

constexpr uint32_t kWidth = 1000, kHeight = 750;

MorphMesh Wavy(double amplitude, double phase) {
  MorphMesh m;
  NewMesh(m, 10, 10, kWidth, kHeight);
  for (uint32_t i = 1; i + 1 < m.H; ++i)
    for (uint32_t j = 1; j + 1 < m.W; ++j) {
      const double x = NodeX(m.At(j, i)), y = NodeY(m.At(j, i));
      m.At(j, i) = MakeNode(uint32_t(x + amplitude * std::sin(y * 0.013 + phase)),
                            uint32_t(y + amplitude * std::cos(x * 0.011 + phase)));
    }
  return m;
}

struct Scene {
  TPixelBuffer P1, P2;
  MorphMesh M1 = Wavy(30, 0), M2 = Wavy(-25, 1);
  Scene() {
    AllocPixelBuffer(P1, kWidth, kHeight, 10);
    AllocPixelBuffer(P2, kWidth, kHeight, 10);
    std::mt19937 rng(7);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
      reinterpret_cast<uint32_t*>(P1.Pixels)[i] = rng() & 0xFFFFFF;
      reinterpret_cast<uint32_t*>(P2.Pixels)[i] = rng() & 0xFFFFFF;
    }
  }
  ~Scene() {
    FreePixelBuffer(P1);
    FreePixelBuffer(P2);
  }
};

void Frame(benchmark::State& state, MorphMethod method, uint32_t precision) {
  static Scene scene;
  MorphRunInput in;
  in.Source = &scene.P1;
  in.SourceMesh = &scene.M1;
  in.Result = &scene.P2;
  in.ResultMesh = &scene.M2;
  in.Frames = 1;
  in.Method = method;
  in.Precision = precision;
  MorphRun run;
  if (run.Prepare(in) != MorphRunStatus::Ready) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    MorphFrame f;
    run.RenderFrame(2, f);
    benchmark::DoNotOptimize(f.Picture.Pixels);
  }
  const double pixels = double(run.OutputWidth()) * run.OutputHeight();
  state.counters["ms"] = benchmark::Counter(double(state.iterations()) * 1e-3,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * pixels * 1e-6, benchmark::Counter::kIsRate);
}

void BM_FrameExact(benchmark::State& s) { Frame(s, MorphMethod::Exact, 0); }
void BM_FrameSearch4(benchmark::State& s) { Frame(s, MorphMethod::Search, 4); }
void BM_FrameSearch10(benchmark::State& s) { Frame(s, MorphMethod::Search, 10); }
// CPU time: the machine the figures come from is shared, and a frame runs on one core.
BENCHMARK(BM_FrameExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSearch4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSearch10)->Unit(benchmark::kMillisecond);

// All frames of a short run (N = 6, 8 frames), one thread against two.
void BM_RunFrames(benchmark::State& state) {
  static Scene scene;
  MorphRunInput in;
  in.Source = &scene.P1;
  in.SourceMesh = &scene.M1;
  in.Result = &scene.P2;
  in.ResultMesh = &scene.M2;
  in.Frames = 6;
  MorphRun run;
  run.Prepare(in);
  for (auto _ : state) {
    std::vector<TPixelBuffer> frames;
    run.RenderFrames(1, 8, unsigned(state.range(0)), frames);
    for (TPixelBuffer& f : frames) FreePixelBuffer(f);
  }
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * 8 * run.OutputWidth() * run.OutputHeight() * 1e-6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's frame loop over the same run: frames made off the calling thread, `workers` at a
// time, each delivered (and freed) in order, as for output to the collection or to files.
void BM_FrameLoop(benchmark::State& state) {
  static Scene scene;
  MorphRunInput in;
  in.Source = &scene.P1;
  in.SourceMesh = &scene.M1;
  in.Result = &scene.P2;
  in.ResultMesh = &scene.M2;
  in.Frames = 6;
  MorphRun run;
  run.Prepare(in);
  MorphFrameLoopHooks hooks;
  hooks.Deliver = [](uint32_t, TPixelBuffer&) { return true; };
  for (auto _ : state) benchmark::DoNotOptimize(RunFrameLoop(run, unsigned(state.range(0)), hooks).Done);
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * 8 * run.OutputWidth() * run.OutputHeight() * 1e-6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parameter of one pixel: coefficients of real pixels of the scene's quads.
std::vector<MorphCoefficients> SolverInputs() {
  static Scene scene;
  std::vector<MorphCoefficients> v;
  std::mt19937 rng(3);
  for (int i = 0; i < 4096; ++i) {
    const uint32_t col = rng() % 10, row = rng() % 10;
    const MorphMesh& m = scene.M1;
    const uint32_t n00 = m.At(col, row), n11 = m.At(col + 1, row + 1);
    const int32_t x = int32_t(NodeX(n00) + rng() % (NodeX(n11) - NodeX(n00) + 1));
    const int32_t y = int32_t(NodeY(n00) + rng() % (NodeY(n11) - NodeY(n00) + 1));
    v.push_back(QuadCoefficients(n00, m.At(col + 1, row), m.At(col, row + 1), n11, x, y));
  }
  return v;
}

int32_t TryEveryT(int64_t alpha, int64_t beta, int64_t gamma, int a) {
  const int64_t top = int64_t{1} << a;
  int64_t best = 0;
  uint64_t bestV = UINT64_MAX;
  for (int64_t t = 0; t <= top; ++t) {
    const int64_t f = alpha * t * t + beta * top * t + gamma * top * top;
    const uint64_t v = f < 0 ? uint64_t(-f) : uint64_t(f);
    if (v <= bestV) {
      best = t;
      bestV = v;
    }
    if (v == 0) break;
  }
  return int32_t(best);
}

void BM_SolveSearch(benchmark::State& state) {
  const std::vector<MorphCoefficients> in = SolverInputs();
  const int a = int(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const MorphCoefficients& c = in[i++ & 4095];
    benchmark::DoNotOptimize(SolveSearch(c.Alpha[0], c.Beta[0], c.Gamma[0], a));
  }
}
void BM_SolveTryEveryT(benchmark::State& state) {
  const std::vector<MorphCoefficients> in = SolverInputs();
  const int a = int(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const MorphCoefficients& c = in[i++ & 4095];
    benchmark::DoNotOptimize(TryEveryT(c.Alpha[0], c.Beta[0], c.Gamma[0], a));
  }
}
void BM_SolveExact(benchmark::State& state) {
  const std::vector<MorphCoefficients> in = SolverInputs();
  size_t i = 0;
  for (auto _ : state) {
    const MorphCoefficients& c = in[i++ & 4095];
    benchmark::DoNotOptimize(SolveExact(c.Alpha[0], c.Beta[0], c.Gamma[0]));
  }
}
BENCHMARK(BM_SolveSearch)->Arg(7)->Arg(13);
BENCHMARK(BM_SolveTryEveryT)->Arg(7)->Arg(13);
BENCHMARK(BM_SolveExact);

}  // namespace
