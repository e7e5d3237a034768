// The arithmetic of printing one picture on one page at a size in millimetres: the size limits
// that keep the picture's proportions inside the page, the linked width and height, lightness and
// grey, the preview page and the rectangle on the printer canvas in dots.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/pixel_buffer.h"

// The largest printed width and height (millimetres) a w x h picture may take on a page of
// pageWidth x pageHeight millimetres with its proportions kept; each at least 1.
struct TPrintLimits {
  int MaxWidth = 1;
  int MaxHeight = 1;
};
TPrintLimits PrintSizeLimits(int pageWidth, int pageHeight, int pictureWidth, int pictureHeight);

// The width first offered for a picture: a third of its pixel width in millimetres, clamped to
// 1..MaxWidth.
int InitialPrintWidth(const TPrintLimits& limits, int pictureWidth);
// The other side when one side changes, with the two maxima as the proportion; at least 1.
int LinkedHeight(const TPrintLimits& limits, int width);
int LinkedWidth(const TPrintLimits& limits, int height);

// Lightness -100..100 (below -100 counts as -100): each channel value v becomes
// round(255 x (v / 255)^(1 / g)), g = 1 + 0.009 L for L < 0 and 1 + 0.1 L for L > 0.
std::array<uint8_t, 256> LightnessTable(int lightness);
// Applies lightness (when not 0) and then grey ((9798 R + 19235 G + 3735 B) >> 15 in all three
// channels, fourth byte 0) to the picture in place.
void ApplyLightnessAndGrey(TPixelBuffer& picture, int lightness, bool grey);

// Preview pixels per millimetre for a box of boxWidth x boxHeight showing the whole page.
int PreviewScale(int boxWidth, int boxHeight, int pageWidth, int pageHeight);

// Offsets of the picture on the page in millimetres: 0, or centred ((page - size) div 2).
struct TPrintOffset {
  int X = 0;
  int Y = 0;
};
TPrintOffset PrintOffset(bool centre, int pageWidth, int pageHeight, int width, int height);

// The rectangle on the printer canvas in dots (left, top inclusive; right, bottom exclusive):
// dpi / 25.4 x millimetres, rounded to the nearest integer, ties to even.
struct TPrintRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};
TPrintRect PrintRectangle(int dpiX, int dpiY, int widthMm, int heightMm, const TPrintOffset& offset);

// What the preview and the printout show of the picture.
struct TPrintJob {
  int PageWidth = 210;   // millimetres
  int PageHeight = 297;  // millimetres
  int Width = 1;         // printed size, millimetres
  int Height = 1;
  int Lightness = 0;
  bool Grey = false;
  bool Centre = false;
};

// The preview page for a box of boxWidth x boxHeight: a white page of d Pw x d Ph pixels (d from
// PreviewScale) with the picture fitted into d Width x d Height, lightness and grey applied, at
// the top-left corner or centred. False (and an empty page) when a buffer cannot be allocated.
bool BuildPreviewPage(const TPixelBuffer& picture, const TPrintJob& job, int boxWidth, int boxHeight,
                      TPixelBuffer& page);
