// Kernels of the pixel buffer, resampling and shading on a 6000 x 4000 picture (24 Mpixels),
// each beside a memcpy of the same bytes measured in the same run, in each form of the kernels
// where they have more than one. Throughput is reported as bytes (or pixels) processed per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "imaging/pixel_buffer.h"
#include "imaging/resample.h"
#include "imaging/row_bands.h"
#include "imaging/shading.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const TPixelBuffer& Big() {
  static TPixelBuffer p = MakeBenchPicture(kW, kH);
  return p;
}
const TPixelBuffer& FullHd() {
  static TPixelBuffer p = MakeBenchPicture(1920, 1080);
  return p;
}

TPixelBuffer& Target() {
  static TPixelBuffer p = MakeBenchPicture(kW, kH);
  return p;
}

// The kernels' form from the argument: 0 plain (the path of machines without the vector forms),
// 1 SSE2, 2 AVX2, 3 AVX-512; a form the processor lacks runs its widest one. Kernels without an
// AVX2 or AVX-512 form give the SSE2 figure in those.
const char* const kFormNames[] = {"plain", "SSE2", "AVX2", "AVX-512"};
void SetPath(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  SetFastPathAvailable(form >= 1);
  SetAvx2Available(form >= 2);
  SetAvx512Available(form >= 3);
  state.SetLabel(kFormNames[form]);
}
void Bytes(benchmark::State& state, int64_t perIteration) {
  state.SetBytesProcessed(int64_t(state.iterations()) * perIteration);
}
constexpr int64_t kBytes = int64_t{kW} * kH * 4;

void BM_Memcpy(benchmark::State& state) {
  const TPixelBuffer& s = Big();
  TPixelBuffer& t = Target();
  for (auto _ : state) {
    std::memcpy(t.Pixels, s.Pixels, size_t(kBytes));
    benchmark::ClobberMemory();
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_CopyRect(benchmark::State& state) {
  SetPath(state);
  for (auto _ : state) {
    CopyRect(Big(), 0, 0, Target(), kH, kW, 0, 0);
    benchmark::ClobberMemory();
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_CopyRect)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_BlendRect(benchmark::State& state) {
  for (auto _ : state) {
    BlendRect(0, 0, 0, Target(), Big(), 100, kH, kW, 0);
    benchmark::ClobberMemory();
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_BlendRect)->Unit(benchmark::kMillisecond);

void BM_AdjustChannels(benchmark::State& state) {
  for (auto _ : state) {
    AdjustChannels(Target(), 0, 0, kW, kH, 20, -20, 5);
    benchmark::ClobberMemory();
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_AdjustChannels)->Unit(benchmark::kMillisecond);

void BM_HalveBuffer(benchmark::State& state) {
  SetPath(state);
  for (auto _ : state) {
    TPixelBuffer out;
    HalveBuffer(0, 0, kW, kH, Big(), out);
    FreePixelBuffer(out);
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_HalveBuffer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ShrinkTo(benchmark::State& state) {
  const int n = int(state.range(0)), m = int(state.range(1));
  for (auto _ : state) {
    TPixelBuffer out;
    ShrinkTo(0, 0, kW, kH, Big(), n, m, out);
    FreePixelBuffer(out);
  }
  Bytes(state, kBytes);
}
BENCHMARK(BM_ShrinkTo)
    ->Args({300, 200})
    ->Args({1920, 1280})
    ->Args({1000, 700})
    ->Unit(benchmark::kMillisecond);

// The viewer's first frame: a 6000 x 4000 JPEG decoded at 1/2 shrunk straight into the fitted
// view of a 1920 x 1080 window's display buffer.
void BM_ShrinkIntoFittedView(benchmark::State& state) {
  static TPixelBuffer reduced[4] = {MakeBenchPicture(3000, 2000), MakeBenchPicture(3000, 2000),
                                    MakeBenchPicture(3000, 2000), MakeBenchPicture(3000, 2000)};
  static TPixelBuffer display = MakeBenchPicture(1916, 1050);
  int i = 0;
  for (auto _ : state) {
    ShrinkInto(0, 0, 3000, 2000, reduced[i++ % 4], 1575, 1050, display, 170, 0);
    benchmark::ClobberMemory();
  }
  Bytes(state, int64_t{3000} * 2000 * 4);
}
BENCHMARK(BM_ShrinkIntoFittedView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DoubleBuffer(benchmark::State& state) {
  SetPath(state);
  for (auto _ : state) {
    TPixelBuffer out;
    DoubleBuffer(0, 0, 1920, 1080, FullHd(), out);
    FreePixelBuffer(out);
  }
  Bytes(state, int64_t{3840} * 2160 * 4);
}
BENCHMARK(BM_DoubleBuffer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_EnlargeTo(benchmark::State& state) {
  SetPath(state);
  for (auto _ : state) {
    TPixelBuffer out;
    EnlargeTo(0, 0, 1920, 1080, FullHd(), 3841, 2161, out);  // not exactly twice: the bilinear path
    FreePixelBuffer(out);
  }
  Bytes(state, int64_t{3841} * 2161 * 4);
}
BENCHMARK(BM_EnlargeTo)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A whole frame of the picture box at a whole zoom factor on one thread, in each form: the part
// at (1001, 503) of the 6000 x 4000 picture enlarged by the factor, written into a 1920 x 1080
// display, beside a memcpy of the display buffer (BM_FrameCopy). Args: form, factor, smooth.
constexpr int kFrameW = 1920, kFrameH = 1080;
TPixelBuffer& FrameDisplay() {
  static TPixelBuffer p = MakeBenchPicture(kFrameW, kFrameH);
  return p;
}

void BM_FrameCopy(benchmark::State& state) {
  static TPixelBuffer other = MakeBenchPicture(kFrameW, kFrameH);
  for (auto _ : state) {
    std::memcpy(other.Pixels, FrameDisplay().Pixels, size_t(kFrameW) * kFrameH * 4);
    benchmark::ClobberMemory();
  }
  Bytes(state, int64_t{kFrameW} * kFrameH * 4);
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

void BM_EnlargePartFrame(benchmark::State& state) {
  SetPath(state);
  const int f = int(state.range(1));
  const bool smooth = state.range(2) != 0;
  SetRowBandThreads(1);
  for (auto _ : state) {
    if (smooth)
      EnlargePartInto(Big(), f, 1001, 503, kFrameW, kFrameH, FrameDisplay(), 0, 0);
    else
      ReplicatePartInto(Big(), f, 1001, 503, kFrameW, kFrameH, FrameDisplay(), 0, 0);
    benchmark::ClobberMemory();
  }
  SetRowBandThreads(0);
  Bytes(state, int64_t{kFrameW} * kFrameH * 4);
}
BENCHMARK(BM_EnlargePartFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {2, 3, 4, 5}, {1}})
    ->ArgsProduct({{0, 1, 2, 3}, {4}, {0}})
    ->Unit(benchmark::kMicrosecond);

void BM_CornerGradient(benchmark::State& state) {
  for (auto _ : state) {
    CornerGradient(0, 0, 1920, 1080, Target(), 128, 0x102030, 0xFF0000, 0x00FF00, 0x0000FF);
    benchmark::ClobberMemory();
  }
  Bytes(state, int64_t{1920} * 1080 * 4);
}
BENCHMARK(BM_CornerGradient)->Unit(benchmark::kMillisecond);

}  // namespace
