// imgbench: whole runs of the imaging kernels, for timing beside other programs.
//
//   imgbench [--time] decode FILE              decode a JPEG (LoadJpeg), a BMP (ReadBmp24) or any
//                                              other picture (LoadPicture)
//   imgbench [--time] shrink FILE W H          decode, then ShrinkTo W x H
//   imgbench [--time] halve FILE               decode, then HalveBuffer
//   imgbench [--time] enlarge FILE W H         decode, then EnlargeTo W x H
//   imgbench [--time] fit FILE W H OUT.bmp     decode, FitDown into W x H, write a 24-bit BMP
//   imgbench [--time] copy|blend|adjust W H    CopyRect / BlendRect / AdjustChannels over W x H
//   imgbench [--time] memcpy W H               memcpy of the same bytes, the reference for the three
//   imgbench [--plain] ...                     run on the plain (non-vector) path
//
// With --time the compute-only time of the kernel (decoding included for decode, excluded for the
// others) is printed on stderr as "compute SECONDS". The exit code is 0 on success.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "imaging/resample.h"
#include "imaging/shading.h"

#if __has_include("imaging/jpeg_codec.h") && __has_include("imaging/bmp_codec.h") && \
                                                           __has_include("imaging/picture_io.h")
#include "imaging/bmp_codec.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_io.h"
#define IMGBENCH_DECODE 1
#else
#define IMGBENCH_DECODE 0
#endif

namespace {

using Clock = std::chrono::steady_clock;

int Usage() {
  std::fprintf(stderr,
               "usage: imgbench [--time] [--plain] decode FILE | shrink FILE W H | halve FILE |\n"
               "       enlarge FILE W H | fit FILE W H OUT.bmp | copy|blend|adjust|memcpy W H\n");
  return 2;
}

bool ParseSize(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 65535) return false;
  value = int(v);
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Decode(const std::string& file, TPixelBuffer& out) {
#if IMGBENCH_DECODE
  const std::string name = Lower(file);
  auto ends = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    return name.size() >= n && name.compare(name.size() - n, n, ext) == 0;
  };
  if (ends(".jpg") || ends(".jpeg")) return LoadJpeg(file, out, nullptr, true);
  if (ends(".bmp") && ReadBmp24(file, out)) return true;
  return LoadPicture(file, out) && !out.Empty();
#else
  (void)file;
  (void)out;
  std::fprintf(stderr, "imgbench: built without the picture readers\n");
  return false;
#endif
}

TPixelBuffer Synthetic(int w, int h, uint32_t seed) {
  TPixelBuffer p;
  if (!AllocPixelBuffer(p, uint32_t(w), uint32_t(h), 10)) return p;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = PixelRow(p, y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = seed >> 8;
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  bool time = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--time") == 0)
      time = true;
    else if (std::strcmp(argv[i], "--plain") == 0)
      SetFastPathAvailable(false);
    else
      return Usage();
  }
  if (i >= argc) return Usage();
  const std::string cmd = argv[i++];
  const int rest = argc - i;
  double seconds = 0;
  auto timed = [&](auto&& fn) {
    const auto t0 = Clock::now();
    const bool ok = fn();
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return ok;
  };
  bool ok = false;
  if (cmd == "decode" && rest == 1) {
    TPixelBuffer b;
    ok = timed([&] { return Decode(argv[i], b); });
    if (ok) std::printf("%u x %u\n", b.Width, b.Height);
    FreePixelBuffer(b);
  } else if ((cmd == "shrink" || cmd == "enlarge") && rest == 3) {
    int w, h;
    if (!ParseSize(argv[i + 1], w) || !ParseSize(argv[i + 2], h)) return Usage();
    TPixelBuffer src, out;
    if (!Decode(argv[i], src)) return 1;
    const int32_t sw = int32_t(src.Width), sh = int32_t(src.Height);
    ok = timed([&] {
      return cmd == "shrink" ? ShrinkTo(0, 0, sw, sh, src, w, h, out)
                             : EnlargeTo(0, 0, sw, sh, src, w, h, out);
    });
    if (ok) std::printf("%u x %u\n", out.Width, out.Height);
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  } else if (cmd == "halve" && rest == 1) {
    TPixelBuffer src, out;
    if (!Decode(argv[i], src)) return 1;
    ok = timed([&] { return HalveBuffer(0, 0, int32_t(src.Width), int32_t(src.Height), src, out); });
    if (ok) std::printf("%u x %u\n", out.Width, out.Height);
    FreePixelBuffer(out);
    FreePixelBuffer(src);
  } else if (cmd == "fit" && rest == 4) {
    int w, h;
    if (!ParseSize(argv[i + 1], w) || !ParseSize(argv[i + 2], h)) return Usage();
#if IMGBENCH_DECODE
    TPixelBuffer src, out;
    ok = timed(
        [&] { return Decode(argv[i], src) && FitDown(w, h, src, out) && WriteBmp24(argv[i + 3], out) == 0; });
    FreePixelBuffer(out);
    FreePixelBuffer(src);
#else
    std::fprintf(stderr, "imgbench: built without the picture writers\n");
#endif
  } else if ((cmd == "copy" || cmd == "blend" || cmd == "adjust" || cmd == "memcpy") && rest == 2) {
    int w, h;
    if (!ParseSize(argv[i], w) || !ParseSize(argv[i + 1], h)) return Usage();
    TPixelBuffer src = Synthetic(w, h, 1), dst = Synthetic(w, h, 2);
    if (src.Empty() || dst.Empty()) return 1;
    ok = timed([&] {
      if (cmd == "copy")
        CopyRect(src, 0, 0, dst, h, w, 0, 0);
      else if (cmd == "blend")
        BlendRect(0, 0, 0, dst, src, 100, h, w, 0);
      else if (cmd == "adjust")
        AdjustChannels(dst, 0, 0, w, h, 20, -20, 5);
      else
        std::memcpy(dst.Pixels, src.Pixels, size_t(w) * size_t(h) * 4);
      return true;
    });
    // Keeps the work observable.
    std::printf("%08x\n", PixelRow(dst, h - 1)[w - 1]);
    FreePixelBuffer(src);
    FreePixelBuffer(dst);
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "imgbench: %s failed\n", cmd.c_str());
    return 1;
  }
  if (time) std::fprintf(stderr, "compute %.6f\n", seconds);
  return 0;
}
