// Quarter turns, mirrors, rotation by any angle and the size arithmetic of the resize dialog.
//
// Every routine takes a source buffer (and a rectangle X, Y, W, H of it, cut to the source), makes
// a new result buffer owned by the caller and returns true; on failure (an empty source or
// rectangle, a result beyond the pixel buffer's limits, memory not to be had) the result is empty
// and false is returned.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/pixel_buffer.h"

// Output (c, r) = source (X + W - 1 - r, Y + c): H x W, turned 90 degrees counter-clockwise.
bool RotateLeft(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, TPixelBuffer& result);
// Output (c, r) = source (X + r, Y + H - 1 - c): H x W, turned clockwise.
bool RotateRight(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                 TPixelBuffer& result);
bool Rotate180(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, TPixelBuffer& result);
// Each row reversed.
bool MirrorHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                      TPixelBuffer& result);
// The order of the rows reversed (headroom 8).
bool MirrorVertical(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                    TPixelBuffer& result);

// The size of the result of RotateByAngle for a W x H source.
struct RotatedSize {
  int32_t Width, Height;
};
RotatedSize RotatedSizeOf(int32_t angleTenths, int32_t width, int32_t height);
// Turns the whole source counter-clockwise by angleTenths / 10 degrees (taken modulo 3600) into a
// larger buffer filled with colour (pixel order), sampling bilinearly in 1/128 steps with
// truncation. 0, 900, 1800 and 2700 are exact copies and quarter turns. Headroom 8. Each sample
// point is computed directly from its output position (not stepped row by row), so it does not
// drift on large pictures.
bool RotateByAngle(int32_t angleTenths, uint32_t colour, const TPixelBuffer& source, TPixelBuffer& result);

// Resize dialog, proportional mode: the other side for a new width (or height), found by fitting
// W x H into a box whose other side is 30000; both sides are returned, the typed one possibly
// reduced when the other would pass 30000. Zero sizes give {0, 0}.
struct SizePair {
  int64_t Width, Height;
  bool operator==(const SizePair&) const = default;
};
SizePair ProportionalForWidth(int64_t width, int64_t height, int64_t newWidth);
SizePair ProportionalForHeight(int64_t width, int64_t height, int64_t newHeight);

// Resize dialog, up-down mode: position p (-98..63) applied to a side: p > 0 size * (p + 2) div 2,
// p < 0 size * 2 div (2 - p), 0 the size itself; never below 1.
int64_t UpDownSize(int64_t size, int32_t position);
// "x1.5", "x2", "1:1", "1/1.5", "1/2.5", ...
std::string UpDownFactorText(int32_t position);
// Whether a picture of that size can be made (both sides 1..65535 and the pixel block within the
// pixel buffer's limit).
bool PictureSizeAllowed(int64_t width, int64_t height);
// ResizeTo of the whole source, refused (false, empty result, nothing allocated) when the size is
// not allowed.
bool ResizePicture(const TPixelBuffer& source, int64_t width, int64_t height, TPixelBuffer& result);
