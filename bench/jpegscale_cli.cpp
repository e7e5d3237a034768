// jpegscale: the reduced JPEG decode (LoadJpegScaled at 1/DENOM), for timing beside djpeg -scale.
//
//   jpegscale [--runs N] [--libjpeg | --single | --split S] FILE DENOM
//
// Decodes FILE N times (default 5) after one warm-up and prints the median on stderr as
// "compute SECONDS", then the fastest run, the processor time a run took (both cores counted) and
// the calling thread's share of it, which say more than the median on a machine shared with
// other work; stdout gets the
// size and whether the two-core decode's halves met.
//   --libjpeg  libjpeg-turbo alone, as reduced decodes were before the two-core decode
//   --single   our Huffman decoder without the second core's help (the second half starts at the
//              very end and finds nothing), to compare the decoder itself with libjpeg-turbo's
//   --split S  the second half starts at S (0..1) of the entropy data instead of the default
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "imaging/jpeg_codec.h"

int main(int argc, char** argv) {
  int runs = 5;
  bool libjpeg = false, single = false;
  double split = -1;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--libjpeg") == 0)
      libjpeg = true;
    else if (std::strcmp(argv[i], "--single") == 0)
      single = true;
    else if (std::strcmp(argv[i], "--split") == 0 && i + 1 < argc)
      split = std::atof(argv[++i]);
    else
      break;
  }
  if (argc - i != 2) {
    std::fprintf(stderr, "usage: jpegscale [--runs N] [--libjpeg | --single | --split S] FILE DENOM\n");
    return 2;
  }
  const std::string file = argv[i];
  const unsigned denom = static_cast<unsigned>(std::atoi(argv[i + 1]));
  if (denom != 1 && denom != 2 && denom != 4 && denom != 8) {
    std::fprintf(stderr, "jpegscale: DENOM is 1, 2, 4 or 8\n");
    return 2;
  }
  TJpegDecodeOptions o;
  o.BestQuality = true;
  o.Parallel = !libjpeg;
  if (single) o.ParallelSplit = 1.0;
  if (split >= 0) o.ParallelSplit = split;
  o.OnlyWithSpareCore = false;  // the two-core figure even on a busy machine (it prints parallel=)
  o.NeededSize = [denom](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    nw = (w + denom - 1) / denom;
    nh = (h + denom - 1) / denom;
  };
  std::vector<double> times;
  double cpu = 0;
  double mainCpu = 0;
  auto cpuNow = [](clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  TJpegDecodeInfo info;
  for (int r = 0; r <= runs; ++r) {
    TPixelBuffer b;
    const double c0 = cpuNow(), m0 = cpuNow(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = LoadJpegScaled(file, b, o, &info);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      std::fprintf(stderr, "jpegscale: cannot decode %s\n", file.c_str());
      return 1;
    }
    if (r == 0)
      std::printf("%u x %u parallel=%d joined=%d lower_rows_from=%u\n", b.Width, b.Height,
                  info.ParallelEntropy, info.ParallelJoined, info.ParallelLowerRows);
    FreePixelBuffer(b);
    if (r > 0) {
      times.push_back(s);
      cpu += cpuNow() - c0;
      mainCpu += cpuNow(CLOCK_THREAD_CPUTIME_ID) - m0;
    }  // the first run warms the page cache and the allocator
  }
  std::sort(times.begin(), times.end());
  std::fprintf(stderr, "compute %.6f min %.6f cpu %.6f calling_thread_cpu %.6f\n", times[times.size() / 2],
               times.front(), cpu / static_cast<double>(times.size()),
               mainCpu / static_cast<double>(times.size()));
  return 0;
}
