// Colour correction of pixel rectangles: grey level, the integer colour-space tables, brightness and
// channel shifts (AdjustChannels of imaging/shading.h), saturation, channel scaling, gamma, two kinds
// of contrast, HSL and CMY shifts, inversion, grey, and the byte lookup ApplyLut.
//
// Every operation works in place on the rectangle x, y, w, h of a buffer, which is first clipped to
// the buffer (an empty or outside rectangle does nothing), and never touches pixels outside it.
// Channel arguments come in pixel byte order: byte 0 blue, byte 1 green, byte 2 red. Where an
// operation does not mention the fourth byte, it is kept.
//
// Usage: ApplyThreeChannelOperation runs a three-parameter tool in RGB, YUV or YCbCr the way the
// adjustment dialog does (the whole buffer converted there and back, P1 on byte 2 in RGB and on
// byte 0 in the other spaces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "imaging/pixel_buffer.h"
#include "imaging/shading.h"

// Grey level of a pixel: (3735 * blue + 19235 * green + 9798 * red) >> 15, in 0..255.
constexpr uint32_t LumaOf(uint32_t blue, uint32_t green, uint32_t red) {
  return (3735 * blue + 19235 * green + 9798 * red) >> 15;
}
constexpr uint32_t LumaOf(uint32_t pixel) {
  return LumaOf(pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF);
}

// Output byte k = clamp((sum over lanes j of (input_j + Offset[k][j]) * Weight[k][j]) >> Shift),
// the lanes being bytes 0, 1, 2 of the pixel and a lane that is always 0.
struct ColourSpaceTable {
  int16_t Offset[3][4];
  int16_t Weight[3][4];
  int Shift;
};

extern const ColourSpaceTable RgbToYuvTable;
extern const ColourSpaceTable YuvToRgbTable;
extern const ColourSpaceTable RgbToYCbCrTable;
extern const ColourSpaceTable YCbCrToRgbTable;

// One pixel through a table; the fourth byte is kept.
uint32_t ConvertPixel(uint32_t pixel, const ColourSpaceTable& table);
// The whole buffer through a table; the fourth byte is kept.
void ConvertColourSpace(TPixelBuffer& buffer, const ColourSpaceTable& table);

enum class ColourSpace { Rgb, Yuv, YCbCr };
// The whole buffer from RGB into the space and back again (nothing for Rgb).
void ConvertFromRgb(TPixelBuffer& buffer, ColourSpace space);
void ConvertToRgb(TPixelBuffer& buffer, ColourSpace space);

// Runs op(buffer, x, y, w, h, byte0, byte1, byte2) for the parameters P1, P2, P3 of a
// three-channel tool: in RGB P1 acts on byte 2 (red) and P3 on byte 0 (blue); in YUV and YCbCr the
// whole buffer is converted first, P1 acts on byte 0 (Y) and P3 on byte 2, and the whole buffer is
// converted back afterwards (so pixels outside the rectangle may change by rounding).
using ThreeChannelOperation =
    std::function<void(TPixelBuffer&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>;
void ApplyThreeChannelOperation(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h,
                                ColourSpace space, int32_t p1, int32_t p2, int32_t p3,
                                const ThreeChannelOperation& op);

// The per-pixel operations (Desaturate, ScaleChannels, SigmoidContrast, AdjustHsl, AdjustCmy) have
// a plain form, one pixel at a time, and a vector form several pixels a step (SSE2, where the
// compiler has it, AVX2 and, for the HSL shifts, AVX-512 where the processor has them); all give
// identical bytes. Vector is in use from the start where it exists;
// tests switch with SetPixelKernel to run both. Returns the kernel now in use.
enum class PixelKernel { Scalar, Vector };
PixelKernel CurrentPixelKernel();
PixelKernel SetPixelKernel(PixelKernel kernel);

// Moves each channel towards its grey level (LumaOf) by amount / 2^shift: 128 gives grey, negative
// amounts move away from grey. Nothing for amount 0.
void Desaturate(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount,
                int32_t shift = 7);

// Per channel amount d: c + ((A - M * c) >> shift) with A = 255 * d, M = d for d >= 0 and A = 0,
// M = -d for d < 0, so 128 gives 255, -128 gives 0, 64 halves the distance to white. The shift is
// used at most 15. Nothing when all three amounts are 0.
void ScaleChannels(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t blue,
                   int32_t green, int32_t red, int32_t shift = 7);

// Gamma table t[i] = round(255 * (i / 255)^(1 / g)), g = 1 + 0.009 * d below 0 and 1 + 0.1 * d above
// (d at least -100). Nothing for 0.
void GammaCorrect(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount);
void GammaTable(int32_t amount, uint8_t table[256]);

// S-curve contrast computed in single precision; every channel of a pixel is shifted by the same
// delta chosen by the pixel's grey level. Nothing for 0.
void SigmoidContrast(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount);
void SigmoidDeltas(int32_t amount, int16_t delta[256]);

// Linear contrast around 127/128: t[i] = clamp(i -+ (|128 - i| * c) / 256). Nothing for 0.
void LinearContrast(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t amount);
void LinearContrastTable(int32_t amount, uint8_t table[256]);

// Shifts hue by hue / 510 of a turn, saturation by saturation / 255 and lightness by lightness / 255,
// in single precision with every operation rounded toward zero. Nothing when all three are 0.
void AdjustHsl(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hue,
               int32_t saturation, int32_t lightness);

// Shifts yellow (blue byte), magenta (green byte) and cyan (red byte) after moving the common grey
// part K out. Nothing when all three are 0.
void AdjustCmy(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t yellow,
               int32_t magenta, int32_t cyan);

// Each of the four bytes b becomes 255 - b.
void InvertColours(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h);
// Blue, green and red become LumaOf, the fourth byte 0.
void GreyColours(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h);

// Replaces bytes 0, 1 and 2 of each of count pixels from run by table[byte]; the fourth byte is kept.
// ApplyLut calls the variant chosen by SelectLutVariant (plain until then); both give identical
// results.
//
// The two variants are the portable forms and stay plain C++, so that each can be checked against
// the other. Where the processor has AVX-512 VBMI, a vector kernel (the whole table in registers,
// sixteen pixels a step) serves ApplyLut under either variant: it gives the same bytes as both and
// is several times faster than either; where it has AVX2 but not AVX-512 VBMI, a kernel of
// sixteen-byte shuffles (eight pixels a step) does, so timing the variants only decides the form used on
// processors with neither. The kernel in use is CurrentLutKernel(); tests switch it with SetLutKernel to run
// every form. A run of more than a few million pixels is split between worker
// threads (imaging/row_bands.h), each piece through the same kernel.
void ApplyLut(uint8_t* run, const uint8_t table[256], size_t count);
void ApplyLutPlain(uint8_t* run, const uint8_t table[256], size_t count);
void ApplyLutInterleaved(uint8_t* run, const uint8_t table[256], size_t count);
enum class LutVariant { Plain, Interleaved };
// Times both variants once (plain first) on 1024 zero pixels with a zero table and keeps the
// interleaved one only when the plain one took strictly longer. Run once at start-up.
LutVariant SelectLutVariant();
void SetLutVariant(LutVariant variant);
LutVariant CurrentLutVariant();
enum class LutKernel { Portable, Avx512Vbmi, Avx2 };
// Avx512Vbmi from the start where the processor has it, else Avx2 where it has that, else
// Portable (the chosen variant); Portable too while the selected kernel's switch
// (Avx512Available(), Avx2Available()) is off.
LutKernel CurrentLutKernel();
// Selects the kernel; one the processor lacks gives Portable. Returns the kernel now in use.
LutKernel SetLutKernel(LutKernel kernel);
// ApplyLut over a rectangle, as one run when it spans whole rows (else row by row, large
// rectangles in bands of rows on worker threads).
void ApplyLutRect(TPixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t table[256]);
