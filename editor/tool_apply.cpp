#include "editor/tool_apply.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/ops/effects.h"
#include "editor/ops/geometry.h"
#include "imaging/row_bands.h"
#include "imaging/shading.h"

namespace {

// Pixels copied back and worked on at a time when a run repeats on an existing result: small
// enough that the copied rows are still in the cache when the operation reads them.
constexpr int64_t kChunkPixels = int64_t{1} << 17;

// Modes whose every result pixel depends on the same source pixel alone and whose operation
// costs next to nothing to set up: a repeated run copies the rectangle back and applies the
// operation chunk by chunk of rows on the worker threads, instead of copying the whole rectangle
// first and reading it all back afterwards.
bool WorksPixelByPixel(const TToolRun& run) {
  switch (run.Mode) {
    case 1:
    case 2:
    case 10:
    case 11:
      return true;
    case 3:
    case 4:
      return run.Space == ColourSpace::Rgb;
    default:
      return false;
  }
}

// Modes whose operation makes a new buffer from the source.
bool MakesNewPicture(int mode) { return mode == 7 || mode == 15 || mode == 16 || mode == 21; }

bool Prepare(const TToolRun& run, const TPixelBuffer& source, TPixelBuffer& result, bool spaces) {
  if (result.Empty() || result.Width != source.Width || result.Height != source.Height) {
    FreePixelBuffer(result);
    return DuplicateBuffer(source, result);
  }
  if (spaces && run.Space != ColourSpace::Rgb)
    CopyRect(source, 0, 0, result, static_cast<int32_t>(source.Height), static_cast<int32_t>(source.Width), 0,
             0);
  else
    CopyRect(source, run.X, run.Y, result, run.H, run.W, run.Y, run.X);
  return true;
}

// The mode's operation on the rectangle x, y, w, h of the result (already prepared).
void Operate(const TToolRun& run, TPixelBuffer& result, int32_t x, int32_t y, int32_t w, int32_t h) {
  switch (run.Mode) {
    case 1:
      AdjustChannels(result, x, y, w, h, run.P1, run.P1, run.P1);
      break;
    case 2:
      Desaturate(result, x, y, w, h, run.P1);
      break;
    case 3:
      ApplyThreeChannelOperation(result, x, y, w, h, run.Space, run.P1, run.P2, run.P3, AdjustChannels);
      break;
    case 4:
      ApplyThreeChannelOperation(
          result, x, y, w, h, run.Space, run.P1, run.P2, run.P3,
          [](TPixelBuffer& b, int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t a0, int32_t a1,
             int32_t a2) { ScaleChannels(b, bx, by, bw, bh, a0, a1, a2); });
      break;
    case 5:
      ApplyThreeChannelOperation(
          result, x, y, w, h, run.Space, run.P1, run.P2, run.P3,
          [](TPixelBuffer& b, int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t a0, int32_t a1,
             int32_t a2) { AddNoise(b, bx, by, bw, bh, a0, a1, a2); });
      break;
    case 6:
      ScatterPixels(result, x, y, w, h, run.P2);
      break;
    case 8:
      GammaCorrect(result, x, y, w, h, run.P1);
      break;
    case 9:
      SigmoidContrast(result, x, y, w, h, run.P1);
      break;
    case 10:
      AdjustHsl(result, x, y, w, h, run.P1, run.P2, run.P3);
      break;
    case 11:
      AdjustCmy(result, x, y, w, h, run.P3, run.P2, run.P1);
      break;
    case 12:
      Stripes(result, x, y, w, h, run.P1, run.P2);
      break;
    case 13:
      BevelFrame(result, x, y, w, h, run.P1, run.P2);
      break;
    case 14:
      Mosaic(result, x, y, w, h, run.P1);
      break;
    case 17:
      CornerGradient(x, y, w, h, result, 256 - run.P1, run.Colours[0], run.Colours[1], run.Colours[2],
                     run.Colours[3]);
      break;
    case 18:
      ShadowFrame(result, x, y, w, h, run.P1, run.P2, run.P3, run.Colours[0]);
      break;
    case 19:
      TriangleStripes(result, x, y, w, h, run.P1, run.P2, run.P3);
      break;
    case 20:
      LinearContrast(result, x, y, w, h, run.P1);
      break;
    case 22:
      Raster(result, x, y, w, h, run.P1, run.P2, run.P3);
      break;
    default:
      break;
  }
}

// A repeated run of a pixel-by-pixel mode: chunks of rows of the rectangle copied back from the
// source and worked on at once, the chunks split between the worker threads.
void CopyBackAndOperate(const TToolRun& run, const TPixelBuffer& source, TPixelBuffer& result) {
  int32_t x = run.X, y = run.Y, w = run.W, h = run.H;
  if (!ClipRectToBuffer(result, x, y, w, h)) return;
  const int32_t chunk = static_cast<int32_t>(std::clamp<int64_t>(kChunkPixels / w, 1, h));
  const int32_t chunks = (h + chunk - 1) / chunk;
  const size_t rowBytes = size_t(w) * 4;
  RunInRowBands(chunks, uint64_t(w) * uint64_t(h), [&](int32_t first, int32_t end) {
    for (int32_t c = first; c < end; ++c) {
      const int32_t top = y + c * chunk, rows = std::min(chunk, y + h - top);
      for (int32_t r = top; r < top + rows; ++r)
        std::memcpy(PixelAddress(result, x, r), PixelAddress(source, x, r), rowBytes);
      Operate(run, result, x, top, w, rows);
    }
  });
}

}  // namespace

bool ApplyToolMode(const TToolRun& run, const TPixelBuffer& source, TPixelBuffer& result) {
  const int mode = run.Mode;
  if (MakesNewPicture(mode)) {
    FreePixelBuffer(result);
    bool ok = false;
    switch (mode) {
      case 7: {
        int32_t angle = -run.P1;
        if (angle < 0) angle += 3600;
        ok = RotateByAngle(angle, run.Colours[0], source, result);
        break;
      }
      case 15:
        ok = run.Overlay && OverlayPaste(source, *run.Overlay, run.P1, run.P2, run.P3, result);
        break;
      case 16:
        ok = PictureSizeAllowed(int64_t{source.Width} + 2 * int64_t{run.P1},
                                int64_t{source.Height} + 2 * int64_t{run.P2}) &&
             AddBorder(run.P1, run.P2, run.Colours[0], result, source);
        break;
      case 21:
        ok = NewPicture(run.P1, run.P2, run.Colours[0], result);
        break;
    }
    if (!ok) FreePixelBuffer(result);
    return ok;
  }
  if (source.Empty()) return false;
  const bool repeated = !result.Empty() && result.Width == source.Width && result.Height == source.Height;
  if (repeated && WorksPixelByPixel(run)) {
    CopyBackAndOperate(run, source, result);
    return true;
  }
  if (!Prepare(run, source, result, mode >= 3 && mode <= 5)) return false;
  Operate(run, result, run.X, run.Y, run.W, run.H);
  return true;
}

std::array<uint32_t, 4>& ToolColours() {
  static std::array<uint32_t, 4> colours = {0xFFFFFF, 0x42EF20, 0x8282FF, 0xFF8080};
  return colours;
}

int& CopyCounter() {
  static int counter = 1;
  return counter;
}

std::string NextCopyName(const std::string& fileName) {
  std::string name = fileName;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name + "_copy" + std::to_string(CopyCounter()++);
}
