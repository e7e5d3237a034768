// Shading operations on a rectangle of a pixel buffer: a saturating shift of the colour channels,
// alternating light and dark bands, a blend with a four-corner gradient, and a frame with a
// stepped drop shadow. Colours are in pixel order (0x00RRGGBB).
//
// Lightening a rectangle by d means AdjustChannels with all three offsets d; darkening by d means
// offsets -d.
#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"

// Adds each offset to its channel with saturation: the positive part (at most 255) is added, the
// negative part (at most 255) subtracted. The rectangle is clipped to the buffer; nothing happens
// when all offsets are 0 or the rectangle is empty. The fourth byte is kept.
void AdjustChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blue,
                    int32_t green, int32_t red);

// Bands of bandHeight rows from the rectangle's top, lightened and darkened by amount alternately
// (the first band lightened). Nothing for a band height or amount of 0.
void Stripes(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t bandHeight,
             int32_t amount);

// Blends the rectangle with a gradient between four corner colours (top-left, top-right,
// bottom-left, bottom-right) with weight 0..256; the fourth byte becomes 0.
void CornerGradient(int32_t x, int32_t y, int32_t w, int32_t h, TPixelBuffer& buffer, int32_t weight,
                    uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight);

// A frame frameWidth pixels wide (outside the rectangle when positive, along its inside when
// negative) filled with colour, and a drop shadow of shadowSize steps darkened in total by about
// shadowDepth to the right of and below it.
void ShadowFrame(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t frameWidth,
                 int32_t shadowSize, int32_t shadowDepth, uint32_t colour);
