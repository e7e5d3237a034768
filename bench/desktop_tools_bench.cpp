// Wallpaper and printing preparation: a 4000 × 3000 photograph made into a 1920 × 1080 wallpaper
// (covering, fitted, tiled with a shift), the cyclic shift alone, and the printing preview page of
// the same picture with lightness and grey for a 600 × 500 box. Times are per picture, in ms.
#include <benchmark/benchmark.h>

#include "bench/bench_pictures.h"
#include "tools/print/print_layout.h"
#include "tools/wallpaper/wallpaper_compose.h"

namespace {

void Compose(benchmark::State& state) {
  TPixelBuffer source = MakeBenchPicture(4000, 3000), result;
  TWallpaperLayout layout;
  layout.Tiled = state.range(0) == 4;
  layout.Scaling = static_cast<TWallpaperScaling>(layout.Tiled ? 0 : state.range(0));
  layout.ShiftX = 123;
  layout.ShiftY = -45;
  for (auto _ : state) {
    ComposeWallpaper(source, layout, 1920, 1080, result);
    benchmark::DoNotOptimize(result.Pixels);
  }
  FreePixelBuffer(result);
  FreePixelBuffer(source);
}
BENCHMARK(Compose)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void Shift(benchmark::State& state) {
  TPixelBuffer source = MakeBenchPicture(4000, 3000), result;
  for (auto _ : state) {
    CyclicShift(source, 1234, -567, result);
    benchmark::DoNotOptimize(result.Pixels);
  }
  FreePixelBuffer(result);
  FreePixelBuffer(source);
}
BENCHMARK(Shift)->Unit(benchmark::kMillisecond);

void PrintPreview(benchmark::State& state) {
  TPixelBuffer source = MakeBenchPicture(4000, 3000), page;
  TPrintJob job;
  job.Width = 200;
  job.Height = 150;
  job.Lightness = 40;
  job.Grey = true;
  job.Centre = true;
  for (auto _ : state) {
    BuildPreviewPage(source, job, 600, 500, page);
    benchmark::DoNotOptimize(page.Pixels);
  }
  FreePixelBuffer(page);
  FreePixelBuffer(source);
}
BENCHMARK(PrintPreview)->Unit(benchmark::kMillisecond);

}  // namespace
