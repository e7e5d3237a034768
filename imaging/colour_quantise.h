// Colour reduction to a palette of at most 256 colours: the two-pass median-cut quantiser of the
// IJG JPEG library (histogram of 32 x 64 x 32 cells with saturating 16-bit counters, boxes split
// by population while fewer than half the colours exist and then by volume, at the middle of the
// longest side weighted 2 : 3 : 1), then Floyd-Steinberg mapping with IJG's error limit and its
// lazily filled inverse colour map. Used by the host's pixel-format service. The same cut can map
// every pixel to its nearest palette colour without dithering instead (the reader's GIF export).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixel_buffer.h"

// Reduces `picture` to at most `colours` (2..256) colours: `palette` receives 0x00RRGGBB entries
// (as many as the cut produced) and `indices` one palette index per pixel, rows top first. False
// (both empty) for an empty picture, a colour count out of range or a lack of memory.
bool QuantiseMedianCut(const TPixelBuffer& picture, int colours, std::vector<uint32_t>& palette,
                       std::vector<uint8_t>& indices);

// The same median cut without dithering: each palette entry is the mean of the exact colours of
// the pixels in its box (so a picture of few colours keeps them exactly) and each pixel gets the
// index of the nearest palette colour (distance weighted 2 : 3 : 1 like the cut). Same results
// and failures as QuantiseMedianCut otherwise.
bool QuantiseMedianCutNearest(const TPixelBuffer& picture, int colours, std::vector<uint32_t>& palette,
                              std::vector<uint8_t>& indices);
