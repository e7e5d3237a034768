// Preparing a picture for the desktop: the cyclic shift, one picture in one of four scalings or
// tiled, and the rules for taking the previous or current wallpaper back.
#pragma once

#include <string>

#include "imaging/pixel_buffer.h"

// result(x, y) = source((x - dx) mod w, (y - dy) mod h), remainders in 0..w-1 and 0..h-1. Any
// whole shift is allowed. False (and an empty result) when the source is empty or memory fails.
bool CyclicShift(const TPixelBuffer& source, int64_t dx, int64_t dy, TPixelBuffer& result);

enum class TWallpaperScaling { Original = 0, Stretch = 1, Fit = 2, Cover = 3 };

struct TWallpaperLayout {
  bool Tiled = false;
  TWallpaperScaling Scaling = TWallpaperScaling::Original;
  int64_t ShiftX = 0;
  int64_t ShiftY = 0;
};

// The wallpaper for a screen of screenWidth x screenHeight:
//   tiled: the shifted source repeated over the whole screen from the top-left corner;
//   Original: the top-left min(w, Ws) x min(h, Hs) of the shifted source;
//   Stretch: resized to exactly the screen, then shifted;
//   Fit: shrunk to fit when larger than the screen in a direction, else enlarged to fit, then
//        shifted (may be smaller than the screen in one direction);
//   Cover: scaled with its proportions kept to cover the screen, shifted, its top-left screen-sized
//          part.
bool ComposeWallpaper(const TPixelBuffer& source, const TWallpaperLayout& layout, int screenWidth,
                      int screenHeight, TPixelBuffer& result);

// The program's own wallpaper file name.
inline constexpr const char* OwnWallpaperName = "ORV.bmp";
// True when the file name of `path` is "orv.bmp" in any case.
bool IsOwnWallpaper(const std::string& path);
std::string LowerCase(const std::string& text);
// The previous wallpaper, read once: the current wallpaper, or when that is the program's own
// file, the recorded previous one. Paths keep their case (file names here are case-sensitive);
// only the comparisons with "orv.bmp" and ".bmp" ignore case.
std::string PreviousWallpaperPath(const std::string& current, const std::string& recordedPrevious);

enum class TWallpaperTake { Beep, Ignore, Load };
// What taking a wallpaper back does: a missing file beeps; the previous wallpaper that is the
// program's own file while the current one is too beeps; a file that is not ".bmp" is ignored.
TWallpaperTake WallpaperTakeAction(const std::string& path, bool exists, bool previous,
                                   const std::string& current);

// The counter the wallpaper and scanning windows number their collection entries with; 0 at
// start.
int& DeskPictureCounter();

// The 200 x 150 previews, filled with `back` (pixel order 0x00RRGGBB). The source is shrunk to fit
// and centred. The result, when narrower or lower than the screen, is first centred on a
// screen-sized picture of `back`; that (or the result) is shrunk to fit and centred.
inline constexpr int WallpaperPreviewWidth = 200;
inline constexpr int WallpaperPreviewHeight = 150;
bool SourcePreview(const TPixelBuffer& source, uint32_t back, TPixelBuffer& preview);
bool ResultPreview(const TPixelBuffer& result, int screenWidth, int screenHeight, uint32_t back,
                   TPixelBuffer& preview);
