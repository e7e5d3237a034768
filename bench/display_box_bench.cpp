// Rendering cost of the picture display box: one frame while scrolling a 6000 x 4000 picture in
// a 1920 x 1080 client, in each fit mode and zoom, against a memcpy of the display buffer
// (1920 x 1080 x 4 bytes) measured in the same run; and the first frame of a new fit-2 layout
// (which makes the scaled copy) against ShrinkTo alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "browser/display_layout.h"
#include "browser/display_render.h"
#include "imaging/pixel_buffer.h"
#include "imaging/resample.h"
#include "imaging/row_bands.h"

namespace {

constexpr int kPictureW = 6000, kPictureH = 4000;
constexpr int kClientW = 1920, kClientH = 1080;

const TPixelBuffer& Picture() {
  static TPixelBuffer picture = MakeBenchPicture(kPictureW, kPictureH);
  return picture;
}

TDisplayLayout LayoutFor(int fitMode, int zoom) {
  return ComputeDisplayLayout({.PictureWidth = kPictureW,
                               .PictureHeight = kPictureH,
                               .ClientWidth = kClientW,
                               .ClientHeight = kClientH,
                               .BarExtent = 17,
                               .FitMode = fitMode,
                               .Zoom = zoom});
}

void BM_MemcpyDisplayBuffer(benchmark::State& state) {
  std::vector<uint8_t> a(size_t(kClientW) * kClientH * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_MemcpyDisplayBuffer)->Unit(benchmark::kMicrosecond);

// One scrolling frame: the scaled copy (where the mode has one) exists; the scroll position
// moves by some pixels each frame, as when the user drags the picture, and now and then jumps
// back (a frame drawn whole). A layout without scroll bars cannot scroll: its frames are drawn
// whole, as after the picture's pixels changed.
void BM_ScrollFrame(benchmark::State& state) {
  const int fitMode = static_cast<int>(state.range(0));
  const int zoom = static_cast<int>(state.range(1));
  const bool smooth = state.range(2) != 0;
  const TDisplayLayout layout = LayoutFor(fitMode, zoom);
  TPixelBuffer display;
  AllocPixelBuffer(display, layout.ClientWidth, layout.ClientHeight, 0);
  TDisplayRenderer renderer;
  renderer.Render(Picture(), layout, 0, 0, smooth, 0, display, true);
  const bool forced = !layout.HBar && !layout.VBar;
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 997;
    const int sx = layout.HRange ? (step * 13) % (layout.HRange + 1) : 0;
    const int sy = layout.VRange ? (step * 5) % (layout.VRange + 1) : 0;
    renderer.Render(Picture(), layout, sx, sy, smooth, 0, display, forced);
    benchmark::DoNotOptimize(display.Pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(layout.DisplayWidth) + "x" + std::to_string(layout.DisplayHeight));
  FreePixelBuffer(display);
}
BENCHMARK(BM_ScrollFrame)
    ->ArgNames({"fit", "zoom", "smooth"})
    ->Args({2, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 0})
    ->Args({0, 3, 0})
    ->Args({0, 3, 1})
    ->Args({0, -3, 0})
    ->Unit(benchmark::kMicrosecond);

// A frame drawn whole at zoom f - 1 (a jump, or the first frame of the zoom): the visible part of
// the whole picture's enlargement by f, smooth (EnlargePartInto) or by pixel replication
// (ReplicatePartInto), in one form of the kernels: 0 plain C++ (the rounding rule of machines
// without the vector paths), 1 SSE2, 2 AVX2, 3 AVX-512 (where the processor has it); on one
// thread or on the bands of rows the program uses.
void SetForm(int form) {
  SetFastPathAvailable(form >= 1);
  SetAvx2Available(form >= 2);
  SetAvx512Available(form >= 3);
}
const char* const kFormNames[] = {"plain", "SSE2", "AVX2", "AVX-512"};

void BM_WholeFrame(benchmark::State& state) {
  const int f = static_cast<int>(state.range(0));
  const bool smooth = state.range(1) != 0;
  const int form = static_cast<int>(state.range(2));
  const bool oneThread = state.range(3) != 0;
  SetForm(form);
  if ((form == 2 && !Avx2Available()) || (form == 3 && !Avx512Available())) {
    SetForm(3);
    state.SkipWithError("the processor lacks this form");
    return;
  }
  SetRowBandThreads(oneThread ? 1 : 0);
  Picture();  // made before the timing
  const TDisplayLayout layout = LayoutFor(0, f - 1);
  const TVisiblePart part = VisiblePart(layout, 1001, 503);
  TPixelBuffer display;
  AllocPixelBuffer(display, layout.ClientWidth, layout.ClientHeight, 0);
  for (auto _ : state) {
    if (smooth)
      EnlargePartInto(Picture(), f, part.SourceX, part.SourceY, part.Width, part.Height, display,
                      part.TargetX, part.TargetY);
    else
      ReplicatePartInto(Picture(), f, part.SourceX, part.SourceY, part.Width, part.Height, display,
                        part.TargetX, part.TargetY);
    benchmark::DoNotOptimize(display.Pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.Width) * part.Height * 4);
  state.SetLabel(kFormNames[form]);
  FreePixelBuffer(display);
  SetRowBandThreads(0);
  SetForm(3);
}
void WholeFrameArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"f", "smooth", "form", "one_thread"});
  for (int smooth : {1, 0})
    for (int f : {2, 3, 4, 8})
      for (int form : {0, 1, 2, 3})
        for (int one : {1, 0}) b->Args({f, smooth, form, one});
}
BENCHMARK(BM_WholeFrame)->Apply(WholeFrameArgs)->Unit(benchmark::kMicrosecond);

// The first frame of a new fit-2 layout: the reduction is made, then copied.
void BM_FirstFit2Frame(benchmark::State& state) {
  const TDisplayLayout layout = LayoutFor(2, 0);
  TPixelBuffer display;
  AllocPixelBuffer(display, layout.ClientWidth, layout.ClientHeight, 0);
  TDisplayRenderer renderer;
  for (auto _ : state) {
    renderer.DiscardScaledCopy();
    renderer.Render(Picture(), layout, 0, 0, false, 0, display, true);
    benchmark::DoNotOptimize(display.Pixels);
  }
  FreePixelBuffer(display);
}
BENCHMARK(BM_FirstFit2Frame)->Unit(benchmark::kMillisecond);

void BM_ShrinkToAlone(benchmark::State& state) {
  const TDisplayLayout layout = LayoutFor(2, 0);
  for (auto _ : state) {
    TPixelBuffer out;
    ShrinkTo(0, 0, kPictureW, kPictureH, Picture(), layout.DisplayWidth, layout.DisplayHeight, out);
    benchmark::DoNotOptimize(out.Pixels);
    FreePixelBuffer(out);
  }
}
BENCHMARK(BM_ShrinkToAlone)->Unit(benchmark::kMillisecond);

}  // namespace
