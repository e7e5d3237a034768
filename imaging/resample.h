// Resampling of pixel buffers: halving and doubling, area-average reduction, bilinear enlargement
// and the fitting helpers built on them.
//
// Every routine takes a source buffer (and usually a rectangle X, Y, W, H of it, first cut to the
// source's size), allocates the result itself and returns true. The result is owned by the caller.
// On failure (an empty rectangle, a result whose width or height exceeds 65535, a size that does
// not fit the pixel buffer, memory not to be had) the result is left empty and false is returned.
//
// Two paths exist where the vector instructions round differently (FastPathAvailable()): the fast
// path uses rounding averages ravg(p, q) = (p + q + 1) >> 1 and, in EnlargeTo, per-term rounding;
// the plain path uses truncating sums. Both are bit-exact to the rules written beside each routine.
//
// Reduction divides block sums by n through the reciprocal R(n) = floor(2^31 / n):
// (sum * R(n)) >> 31, which can be one below the exact quotient (nine 255s give 254).
#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"

// floor(2^31 / n) for n >= 1.
constexpr uint32_t Reciprocal(uint32_t n) { return static_cast<uint32_t>((uint64_t{1} << 31) / n); }

// (W div 2) x (H div 2), headroom 0; each output pixel averages a 2 x 2 block (all four bytes).
bool HalveBuffer(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                 TPixelBuffer& result);

// 2W x 2H, headroom 0; averages between neighbours, edge pixels repeated at the source's right and
// bottom edges.
bool DoubleBuffer(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                  TPixelBuffer& result);

// (W div fx) x (H div fy), headroom 10; each output pixel is the average of an fx x fy block.
bool ShrinkByFactors(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t factorX,
                     int32_t factorY, TPixelBuffer& result);

// Area-average reduction to newWidth x newHeight (not larger than W and H), headroom 10.
bool ShrinkTo(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
              int32_t newHeight, TPixelBuffer& result);

// ShrinkByFactors and ShrinkTo written into target at (targetX, targetY) instead of a buffer of
// their own: the same pixels. False, with nothing written, where those would refuse or when the
// result does not fit the target.
bool ShrinkByFactorsInto(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source,
                         int32_t factorX, int32_t factorY, TPixelBuffer& target, int32_t targetX,
                         int32_t targetY);
bool ShrinkInto(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
                int32_t newHeight, TPixelBuffer& target, int32_t targetX, int32_t targetY);

// Bilinear enlargement to newWidth x newHeight (not smaller than W and H), headroom 10.
bool EnlargeTo(int32_t x, int32_t y, int32_t w, int32_t h, const TPixelBuffer& source, int32_t newWidth,
               int32_t newHeight, TPixelBuffer& result);

// The part left, top, w x h of the smooth enlargement of the whole source by the whole factor f
// (f >= 2): EnlargeTo(0, 0, W, H, f * W, f * H), which doubles through DoubleBuffer, of any size,
// written into target at (targetX, targetY). Only the part is computed, and its pixels are exactly
// the whole enlargement's, so parts drawn at different times fit together. False, with nothing
// written, when the part is not inside the enlargement or does not fit the target.
bool EnlargePartInto(const TPixelBuffer& source, int32_t f, int32_t left, int32_t top, int32_t w, int32_t h,
                     TPixelBuffer& target, int32_t targetX, int32_t targetY);

// The part left, top, w x h of the whole source enlarged by pixel replication by the whole factor
// f (f >= 1; pixel x, y of the enlargement is source pixel x / f, y / f), written into target at
// (targetX, targetY). False, with nothing written, when the part is not inside the enlargement or
// does not fit the target.
bool ReplicatePartInto(const TPixelBuffer& source, int32_t f, int32_t left, int32_t top, int32_t w, int32_t h,
                       TPixelBuffer& target, int32_t targetX, int32_t targetY);

// The whole source to newWidth x newHeight: enlarged first where either side grows, then reduced.
bool ResizeTo(int32_t newWidth, int32_t newHeight, const TPixelBuffer& source, TPixelBuffer& result);

// A duplicate when the source fits boxWidth x boxHeight, else the largest proportional reduction
// that fits.
bool FitDown(int32_t boxWidth, int32_t boxHeight, const TPixelBuffer& source, TPixelBuffer& result);

// A duplicate when the source reaches the box's width or height, else the largest proportional
// enlargement that fits.
bool FitUp(int32_t boxWidth, int32_t boxHeight, const TPixelBuffer& source, TPixelBuffer& result);
