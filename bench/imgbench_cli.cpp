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
//   imgbench [--time] frame Z smooth|blocky    a whole frame of a 6000 x 4000 picture at zoom Z
//                                              (magnified Z + 1 times) in a 1920 x 1080 display,
//                                              as the picture box draws it after a jump
//   imgbench [--time] framecopy                memcpy of that display buffer, the reference for frame
//   imgbench [--time] lut W H                  ApplyLut with the inverting table over W x H
//                                              (reference: memcpy W H)
//   imgbench --form plain|sse2|avx2|avx512 ... the kernels in that form (default: the widest the
//                                              processor runs; exit code 3 when it lacks the form)
//
// frame and framecopy time one run after a first one and report the mean of ten more.
//
// With --time the compute-only time of the kernel (decoding included for decode, excluded for the
// others) is printed on stderr as "compute SECONDS". The exit code is 0 on success.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/display_layout.h"
#include "browser/display_render.h"
#include "editor/ops/colour.h"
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
               "       enlarge FILE W H | fit FILE W H OUT.bmp | copy|blend|adjust|memcpy W H |\n"
               "       frame Z smooth|blocky | framecopy | lut W H   (--form plain|sse2|avx2|avx512)\n");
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

// Selects the form of the kernels; false when the processor does not run it.
bool SetForm(const std::string& form) {
  const bool vector = form != "plain", avx2 = form == "avx2" || form == "avx512", avx512 = form == "avx512";
  if (form != "plain" && form != "sse2" && !avx2) return false;
  if ((avx2 && !ProcessorHasAvx2()) || (avx512 && !ProcessorHasAvx512Bw())) return false;
  SetFastPathAvailable(vector);
  SetAvx2Available(avx2);
  SetAvx512Available(avx512);
  const LutKernel lut = avx512 ? LutKernel::Avx512Vbmi : avx2 ? LutKernel::Avx2 : LutKernel::Portable;
  return SetLutKernel(lut) == lut;
}

constexpr int kFramePictureW = 6000, kFramePictureH = 4000, kClientW = 1920, kClientH = 1080;

}  // namespace

int main(int argc, char** argv) {
  bool time = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--time") == 0)
      time = true;
    else if (std::strcmp(argv[i], "--plain") == 0)
      SetFastPathAvailable(false);
    else if (std::strcmp(argv[i], "--form") == 0 && i + 1 < argc) {
      if (!SetForm(argv[++i])) {
        std::fprintf(stderr, "imgbench: the form %s is not run here\n", argv[i]);
        return 3;
      }
    } else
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
  } else if ((cmd == "frame" && rest == 2) || (cmd == "framecopy" && rest == 0)) {
    const bool copy = cmd == "framecopy";
    const int zoom = copy ? 0 : std::atoi(argv[i]);
    const std::string kind = copy ? "" : argv[i + 1];
    if (!copy && (zoom < 1 || zoom > kMaxZoom || (kind != "smooth" && kind != "blocky"))) return Usage();
    TPixelBuffer picture = Synthetic(kFramePictureW, kFramePictureH, 3),
                 display = Synthetic(kClientW, kClientH, 4);
    TPixelBuffer other = Synthetic(kClientW, kClientH, 5);
    if (picture.Empty() || display.Empty() || other.Empty()) return 1;
    const TDisplayLayout layout = ComputeDisplayLayout({.PictureWidth = kFramePictureW,
                                                        .PictureHeight = kFramePictureH,
                                                        .ClientWidth = kClientW,
                                                        .ClientHeight = kClientH,
                                                        .BarExtent = 17,
                                                        .FitMode = 0,
                                                        .Zoom = zoom});
    TPixelBuffer client;
    if (!AllocPixelBuffer(client, uint32_t(layout.ClientWidth), uint32_t(layout.ClientHeight), 0)) return 1;
    FillRect(0, 0, layout.ClientWidth, client, 0, layout.ClientHeight);
    TDisplayRenderer renderer;
    constexpr int kFrames = 10;
    // A jump: each frame at another scroll position, drawn whole.
    auto frame = [&](int k) {
      if (copy) {
        std::memcpy(other.Pixels, display.Pixels, size_t(kClientW) * kClientH * 4);
        return true;
      }
      return renderer.Render(picture, layout, 1001 + 37 * k, 503 + 23 * k, kind == "smooth", 0, client, true);
    };
    ok = frame(kFrames);
    ok = ok && timed([&] {
           bool all = true;
           for (int k = 0; k < kFrames; ++k) all = frame(k) && all;
           return all;
         });
    seconds /= kFrames;
    std::printf("%08x %08x\n", PixelRow(client, 0)[0], PixelRow(other, 0)[0]);
    FreePixelBuffer(client);
    FreePixelBuffer(other);
    FreePixelBuffer(display);
    FreePixelBuffer(picture);
  } else if (cmd == "lut" && rest == 2) {
    int w, h;
    if (!ParseSize(argv[i], w) || !ParseSize(argv[i + 1], h)) return Usage();
    TPixelBuffer dst = Synthetic(w, h, 2);
    if (dst.Empty()) return 1;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(255 - v);
    ok = timed([&] {
      ApplyLut(dst.Pixels, table, size_t(w) * size_t(h));
      return true;
    });
    std::printf("%08x\n", PixelRow(dst, h - 1)[w - 1]);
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
