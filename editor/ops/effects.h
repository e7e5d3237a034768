// Effects of the adjustment dialog: random noise, pixel scatter, bevelled frame, mosaic, overlay
// paste, the new-picture fill, triangle stripes and the raster pattern. The light stripes, the
// four-corner gradient and the shadow frame are Stripes, CornerGradient and ShadowFrame of
// imaging/shading.h; the border is AddBorder of imaging/pixel_buffer.h.
//
// In-place effects work on the rectangle x, y, w, h of a buffer and never write outside the buffer.
// Lightening by d means AdjustChannels with all three offsets d, darkening by d offsets -d.
#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"

// For every pixel and each byte 0..2 with an amount a > 0: r uniform in 0..a is added with
// saturation at 255 or, with probability one half, subtracted with saturation at 0. Amounts above
// 255 act as 255; bytes with amount 0 are untouched. Seeded from the clock, or with a given seed.
void AddNoise(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount0,
              int32_t amount1, int32_t amount2);
void AddNoise(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount0,
              int32_t amount1, int32_t amount2, uint64_t seed);

// Exchanges each pixel (rows from the top, columns from the left) with a random point at most
// radius pixels away in x and in y, chosen uniformly among such points inside the rectangle.
void ScatterPixels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius);
void ScatterPixels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius,
                   uint64_t seed);

// A frame of `width` rings (at most half the rectangle's sides): ring g is lightened at the top and
// left and darkened at the bottom and right by amount - g * amount / width. Positive amounts raise
// the frame, negative ones sink it. Nothing for amount 0.
void BevelFrame(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t width,
                int32_t amount);

// Averages blocks of n x n pixels from the top-left (W div n) * n x (H div n) * n part of the
// rectangle and stretches them over the whole rectangle (blocks n or n + 1 pixels wide). Along a
// side shorter than n the rectangle forms one block of that side's length. False when memory is
// not to be had (the buffer is then unchanged).
bool Mosaic(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blockSize);

// result := a copy of picture with the whole overlay blended in at (left, top) with weight
// 256 - transparency (0 pastes opaquely, 256 leaves the picture as it was); the overlay may hang
// over any edge.
bool OverlayPaste(const TPixelBuffer& picture, const TPixelBuffer& overlay, int32_t left, int32_t top,
                  int32_t transparency, TPixelBuffer& result);

// A width x height picture (headroom 10) filled with colour (pixel order).
bool NewPicture(int32_t width, int32_t height, uint32_t colour, TPixelBuffer& result);

// A field of triangles: per row, periods of 2|halfPeriod| pixels, each a lit run (lightened by
// amount) and a dark run (darkened), the lit runs widening or narrowing by 2 pixels a row and the
// field drifting sideways by `shift` pixels a row (the other way for a negative half period).
// Nothing for an amount or half period of 0.
void TriangleStripes(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount,
                     int32_t halfPeriod, int32_t shift);

// In even rows of the rectangle (counted from its top) pixels alternate +p1, +p2 from the left; in
// odd rows pixels 0, 2, 4, ... get +p3. Each amount goes to all three channels with saturation.
// Nothing when all are 0 or the rectangle starts outside the picture; it is cut to the picture.
void Raster(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t p1, int32_t p2,
            int32_t p3);
