// Editor operations in process: the byte lookup against a plain copy of the same bytes (the ratio
// of BM_ApplyLut24M/2 to BM_Memcpy24M is the figure to watch), the convolution with a 15 x 15 box
// and with 225 distinct coefficients, the free rotation, the point-wise colour tools.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/ops/colour.h"
#include "editor/ops/convolution.h"
#include "editor/ops/effects.h"
#include "editor/ops/geometry.h"
#include "imaging/pixel_buffer.h"
#include "imaging/row_bands.h"

namespace {

struct Picture {
  Picture(uint32_t w, uint32_t h) {
    AllocPixelBuffer(buf, w, h, 10);
    std::mt19937 rng(1);
    auto* p = reinterpret_cast<uint32_t*>(buf.Pixels);
    for (size_t i = 0; i < size_t(w) * h; ++i) p[i] = rng();
  }
  ~Picture() { FreePixelBuffer(buf); }
  TPixelBuffer buf;
};

constexpr uint32_t kLutW = 6000, kLutH = 4000;  // 24 Mpixels

void BM_Memcpy24M(benchmark::State& state) {
  Picture a(kLutW, kLutH), b(kLutW, kLutH);
  const size_t bytes = size_t(kLutW) * kLutH * 4;
  for (auto _ : state) {
    std::memcpy(b.buf.Pixels, a.buf.Pixels, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy24M)->Unit(benchmark::kMillisecond);

// 0 and 1: the portable variants on their own; 2: ApplyLut as the program calls it (the vector
// kernel where the processor has one, long runs split between threads); 3: ApplyLut on one thread.
void BM_ApplyLut24M(benchmark::State& state) {
  Picture a(kLutW, kLutH);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  static const char* const kLabels[] = {"plain", "interleaved", "ApplyLut", "ApplyLut one thread"};
  const int64_t form = state.range(0);
  const auto run = form == 0 ? ApplyLutPlain : form == 1 ? ApplyLutInterleaved : ApplyLut;
  SetRowBandThreads(form == 3 ? 1 : 0);
  for (auto _ : state) {
    run(a.buf.Pixels, table, size_t(kLutW) * kLutH);
    benchmark::ClobberMemory();
  }
  SetRowBandThreads(0);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLutW) * kLutH * 4);
  const LutKernel kernel = CurrentLutKernel();
  state.SetLabel(form < 2 || kernel == LutKernel::Portable ? std::string(kLabels[form])
                 : kernel == LutKernel::Avx2               ? std::string(kLabels[form]) + " (AVX2)"
                                                           : std::string(kLabels[form]) + " (AVX-512 VBMI)");
}
BENCHMARK(BM_ApplyLut24M)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ApplyLut through each kernel the processor runs (0 portable, the faster variant; 1 AVX2
// gathers; 2 AVX-512 VBMI), on one thread or on the bands the program uses.
void BM_ApplyLutKernel24M(benchmark::State& state) {
  static const LutKernel kKernels[] = {LutKernel::Portable, LutKernel::Avx2, LutKernel::Avx512Vbmi};
  static const char* const kNames[] = {"portable", "AVX2", "AVX-512 VBMI"};
  const LutKernel saved = CurrentLutKernel();
  const LutVariant variant = CurrentLutVariant();
  const int64_t k = state.range(0);
  if (SetLutKernel(kKernels[k]) != kKernels[k]) {
    SetLutKernel(saved);
    state.SkipWithError("the processor lacks this kernel");
    return;
  }
  SetLutVariant(LutVariant::Plain);  // the faster portable variant on these pictures
  SetRowBandThreads(state.range(1) != 0 ? 1 : 0);
  Picture a(kLutW, kLutH);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  for (auto _ : state) {
    ApplyLut(a.buf.Pixels, table, size_t(kLutW) * kLutH);
    benchmark::ClobberMemory();
  }
  SetRowBandThreads(0);
  SetLutKernel(saved);
  SetLutVariant(variant);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLutW) * kLutH * 4);
  state.SetLabel(kNames[k]);
}
BENCHMARK(BM_ApplyLutKernel24M)
    ->ArgNames({"kernel", "one_thread"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

ConvolutionMatrix Box15() {
  ConvolutionMatrix m = MakeMatrix("box", 225);
  std::memset(m.Coefficients, 1, sizeof m.Coefficients);
  return m;
}

ConvolutionMatrix Distinct15() {
  ConvolutionMatrix m = MakeMatrix("distinct", 113);
  for (int i = 0; i < 225; ++i) m.Coefficients[i] = static_cast<int8_t>(i == 112 ? 113 : i - 112);
  return m;
}

void BM_ApplyMatrix1080p(benchmark::State& state) {
  Picture src(1920, 1080);
  const ConvolutionMatrix m = state.range(0) == 0 ? Box15() : Distinct15();
  for (auto _ : state) {
    TPixelBuffer out;
    ApplyMatrix(m, 0, 0, 1920, 1080, out, src.buf, true, true, true);
    benchmark::DoNotOptimize(out.Pixels);
    FreePixelBuffer(out);
  }
  state.SetLabel(state.range(0) == 0 ? "15x15 box" : "15x15 distinct");
}
BENCHMARK(BM_ApplyMatrix1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 0: as the program calls it (vector form where the processor has AVX2, rows split between
// threads); 1: on one thread; 2: the plain form on one thread.
void BM_RotateByAngle30(benchmark::State& state) {
  Picture src(6000, 4000);
  const bool avx2 = Avx2Available();
  const int64_t form = state.range(0);
  SetRowBandThreads(form == 0 ? 0 : 1);
  SetAvx2Available(avx2 && form != 2);
  for (auto _ : state) {
    TPixelBuffer out;
    RotateByAngle(300, 0, src.buf, out);
    benchmark::DoNotOptimize(out.Pixels);
    FreePixelBuffer(out);
  }
  SetAvx2Available(avx2);
  SetRowBandThreads(0);
  static const char* const kLabels[] = {"as called", "one thread", "plain, one thread"};
  state.SetLabel(kLabels[form]);
}
BENCHMARK(BM_RotateByAngle30)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The point-wise colour tools of the adjustment dialog on 24 Mpixels, fresh random pixels for every
// run (copied outside the timing). Form 0: the plain form on one thread; 1: the vector form on one
// thread; 2: as the program calls it (vector form, rows split between threads). Raster has one
// form only, so its 0 and 1 are the same.
void BM_PointOps24M(benchmark::State& state) {
  Picture source(kLutW, kLutH), a(kLutW, kLutH);
  const int64_t op = state.range(0), form = state.range(1);
  static const char* const kOps[] = {"saturation", "channel scaling", "sigmoid", "HSL", "CMY", "raster"};
  static const char* const kForms[] = {"plain, one thread", "vector, one thread", "as called"};
  const PixelKernel saved = CurrentPixelKernel();
  SetPixelKernel(form == 0 ? PixelKernel::Scalar : PixelKernel::Vector);
  SetRowBandThreads(form == 2 ? 0 : 1);
  const int32_t w = int32_t(kLutW), h = int32_t(kLutH);
  const size_t bytes = size_t(kLutW) * kLutH * 4;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.buf.Pixels, source.buf.Pixels, bytes);
    state.ResumeTiming();
    switch (op) {
      case 0:
        Desaturate(a.buf, 0, 0, w, h, 77);
        break;
      case 1:
        ScaleChannels(a.buf, 0, 0, w, h, -40, 20, 90);
        break;
      case 2:
        SigmoidContrast(a.buf, 0, 0, w, h, 45);
        break;
      case 3:
        AdjustHsl(a.buf, 0, 0, w, h, 40, -30, 20);
        break;
      case 4:
        AdjustCmy(a.buf, 0, 0, w, h, 40, -30, 20);
        break;
      default:
        Raster(a.buf, 0, 0, w, h, 40, -30, 20);
        break;
    }
    benchmark::ClobberMemory();
  }
  SetRowBandThreads(0);
  SetPixelKernel(saved);
  state.SetLabel(std::string(kOps[op]) + ", " + kForms[form]);
}
BENCHMARK(BM_PointOps24M)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
