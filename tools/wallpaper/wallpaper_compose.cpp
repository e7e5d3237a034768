/*
 * Does the pixel work behind the wallpaper window: the cyclic shift, composing one picture in one
 * of four scalings or tiled, and the two previews. It also holds the string rules that recognise
 * the program's own wallpaper file and decide whether a wallpaper can be taken back. Each
 * composing path frees its output first and builds any intermediates in local buffers, which it
 * frees before returning. DeskPictureCounter is a single counter shared by all its callers.
 */
#include "tools/wallpaper/wallpaper_compose.h"

#include <algorithm>
#include <cctype>

#include "imaging/resample.h"

namespace {

// Gives a remainder in 0..n-1 even for negative a: Modulo(-3, 5) is -3 + 5 = 2.
int64_t Modulo(int64_t a, int64_t n) {
  const int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// The top-left w x h part of the source (w, h no larger than the source's).
bool TopLeftPart(const TPixelBuffer& source, uint32_t w, uint32_t h, TPixelBuffer& result) {
  // The caller keeps w and h within the source, so the copy never reads outside it.
  if (!AllocPixelBuffer(result, w, h, 0)) return false;
  CopyRect(source, 0, 0, result, static_cast<int32_t>(h), static_cast<int32_t>(w), 0, 0);
  return true;
}

// Runs `shift` on a scaled intermediate and frees it.
bool ShiftAndFree(TPixelBuffer& scaled, const TWallpaperLayout& layout, TPixelBuffer& result, bool ok) {
  // A failed scaling step (ok false) skips the shift, but the intermediate is freed in both cases.
  if (ok) ok = CyclicShift(scaled, layout.ShiftX, layout.ShiftY, result);
  FreePixelBuffer(scaled);
  return ok;
}

}  // namespace

bool CyclicShift(const TPixelBuffer& source, int64_t dx, int64_t dy, TPixelBuffer& result) {
  FreePixelBuffer(result);
  if (source.Empty() || source.Width == 0 || source.Height == 0) return false;
  const int64_t w = source.Width, h = source.Height;
  if (!AllocPixelBuffer(result, source.Width, source.Height, 0)) return false;
  // With w = 5 and dx = -1, sx is 4, so target column 4 takes source column 0 and columns 0..3
  // take source columns 1..4.
  const int64_t sx = Modulo(dx, w), sy = Modulo(dy, h);
  for (int64_t y = 0; y < h; ++y) {
    // Each target row y takes source row (y - sy) mod h, which shifts the picture vertically the
    // same way.
    const uint32_t* from = PixelRow(source, static_cast<int32_t>(Modulo(y - sy, h)));
    uint32_t* to = PixelRow(result, static_cast<int32_t>(y));
    // Target columns sx..w-1 come from 0..w-sx-1, columns 0..sx-1 from w-sx..w-1.
    std::copy(from, from + (w - sx), to + sx);
    std::copy(from + (w - sx), from + w, to);
  }
  return true;
}

bool ComposeWallpaper(const TPixelBuffer& source, const TWallpaperLayout& layout, int screenWidth,
                      int screenHeight, TPixelBuffer& result) {
  FreePixelBuffer(result);
  if (source.Empty() || screenWidth <= 0 || screenHeight <= 0) return false;
  const int64_t w = source.Width, h = source.Height, ws = screenWidth, hs = screenHeight;
  TPixelBuffer work;
  if (layout.Tiled) {
    // The shift is applied to the source before tiling, so the tile pattern moves but still starts
    // at the top-left corner.
    if (!CyclicShift(source, layout.ShiftX, layout.ShiftY, work)) return false;
    const bool ok = AllocPixelBuffer(result, static_cast<uint32_t>(ws), static_cast<uint32_t>(hs), 0);
    if (ok) TileBuffer(work, result);
    FreePixelBuffer(work);
    return ok;
  }
  switch (layout.Scaling) {
    case TWallpaperScaling::Original: {
      if (!CyclicShift(source, layout.ShiftX, layout.ShiftY, work)) return false;
      // The shift comes before cropping, so shifted-in pixels from the right or bottom can appear
      // in the kept part.
      const bool ok = TopLeftPart(work, static_cast<uint32_t>(std::min(w, ws)),
                                  static_cast<uint32_t>(std::min(h, hs)), result);
      FreePixelBuffer(work);
      return ok;
    }
    case TWallpaperScaling::Stretch:
      return ShiftAndFree(work, layout, result, ResizeTo(screenWidth, screenHeight, source, work));
    case TWallpaperScaling::Fit: {
      // A source larger than the screen in either direction is shrunk; otherwise it is enlarged,
      // in both cases by the resample helpers.
      const bool ok = (w > ws || h > hs) ? FitDown(screenWidth, screenHeight, source, work)
                                         : FitUp(screenWidth, screenHeight, source, work);
      return ShiftAndFree(work, layout, result, ok);
    }
    case TWallpaperScaling::Cover: {
      // The side that reaches the screen last decides; the other is rounded up so no strip stays
      // uncovered.
      int64_t nw, nh;
      // Compares w/h with ws/hs by cross-multiplying in 64 bits. For an 800x600 source on
      // 1920x1080, 864000 < 1152000, so nw = 1920 and nh = ceil(600*1920/800) = 1440, and the
      // top-left 1920x1080 of that is kept.
      if (w * hs >= h * ws) {
        nh = hs;
        nw = std::max(ws, (w * hs + h - 1) / h);
      } else {
        nw = ws;
        nh = std::max(hs, (h * ws + w - 1) / w);
      }
      // Scaled sizes above 65535 in either direction are refused before resizing.
      if (nw > 65535 || nh > 65535) return false;
      TPixelBuffer shifted;
      if (!ShiftAndFree(work, layout, shifted,
                        ResizeTo(static_cast<int32_t>(nw), static_cast<int32_t>(nh), source, work)))
        return false;
      const bool ok = TopLeftPart(shifted, static_cast<uint32_t>(ws), static_cast<uint32_t>(hs), result);
      FreePixelBuffer(shifted);
      return ok;
    }
  }
  // Reached only for a Scaling value outside the four enumerators.
  return false;
}

std::string LowerCase(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

std::string FileNameOf(const std::string& path) {
  // Both slash kinds separate names, so "C:\\pics\\ORV.BMP" and "/home/x/orv.bmp" both yield an
  // own-wallpaper file name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsOwnWallpaper(const std::string& path) { return LowerCase(FileNameOf(path)) == "orv.bmp"; }

std::string PreviousWallpaperPath(const std::string& current, const std::string& recordedPrevious) {
  return IsOwnWallpaper(current) ? recordedPrevious : current;
}

TWallpaperTake WallpaperTakeAction(const std::string& path, bool exists, bool previous,
                                   const std::string& current) {
  // The beep checks come before the extension check, so a missing non-BMP file beeps rather than
  // being ignored.
  if (path.empty() || !exists) return TWallpaperTake::Beep;
  if (previous && IsOwnWallpaper(path) && IsOwnWallpaper(current)) return TWallpaperTake::Beep;
  const std::string name = LowerCase(FileNameOf(path));
  // Names shorter than 4 characters cannot end in ".bmp". Lowercasing makes ".BMP" count too.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) return TWallpaperTake::Ignore;
  return TWallpaperTake::Load;
}

int& DeskPictureCounter() {
  // A function-local static, so all callers share one value that lasts for the whole run.
  static int counter = 0;
  return counter;
}

namespace {

bool CentredPreview(const TPixelBuffer& picture, uint32_t back, TPixelBuffer& preview) {
  FreePixelBuffer(preview);
  if (!AllocPixelBuffer(preview, WallpaperPreviewWidth, WallpaperPreviewHeight, 0)) return false;
  FillRect(0, 0, WallpaperPreviewWidth, preview, back, WallpaperPreviewHeight);
  if (picture.Empty()) return true;
  TPixelBuffer fitted;
  // If shrinking fails, the background-only preview is still reported as success.
  if (!FitDown(WallpaperPreviewWidth, WallpaperPreviewHeight, picture, fitted)) return true;
  // Centres the fitted picture: a 200x100 fit lands at x 0, y (150 - 100) / 2 = 25.
  CopyRect(fitted, (WallpaperPreviewWidth - static_cast<int32_t>(fitted.Width)) / 2,
           (WallpaperPreviewHeight - static_cast<int32_t>(fitted.Height)) / 2, preview,
           static_cast<int32_t>(fitted.Height), static_cast<int32_t>(fitted.Width), 0, 0);
  FreePixelBuffer(fitted);
  return true;
}

}  // namespace

bool SourcePreview(const TPixelBuffer& source, uint32_t back, TPixelBuffer& preview) {
  return CentredPreview(source, back, preview);
}

bool ResultPreview(const TPixelBuffer& result, int screenWidth, int screenHeight, uint32_t back,
                   TPixelBuffer& preview) {
  // A result that covers the screen in both directions, an empty result, or an invalid screen size
  // is previewed directly.
  if (result.Empty() || screenWidth <= 0 || screenHeight <= 0 ||
      (result.Width >= static_cast<uint32_t>(screenWidth) &&
       result.Height >= static_cast<uint32_t>(screenHeight)))
    return CentredPreview(result, back, preview);
  TPixelBuffer screen;
  const uint32_t w = std::max<uint32_t>(result.Width, static_cast<uint32_t>(screenWidth));
  const uint32_t h = std::max<uint32_t>(result.Height, static_cast<uint32_t>(screenHeight));
  // A result of 1000x600 on a 1920x1080 screen goes onto a 1920x1080 background at (460, 240). If
  // that canvas cannot be allocated, the result alone is previewed.
  if (!AllocPixelBuffer(screen, w, h, 0)) return CentredPreview(result, back, preview);
  FillRect(0, 0, static_cast<int32_t>(w), screen, back, static_cast<int32_t>(h));
  CopyRect(result, static_cast<int32_t>((w - result.Width) / 2),
           static_cast<int32_t>((h - result.Height) / 2), screen, static_cast<int32_t>(result.Height),
           static_cast<int32_t>(result.Width), 0, 0);
  const bool ok = CentredPreview(screen, back, preview);
  FreePixelBuffer(screen);
  return ok;
}
