/*
 * Lays out one picture on one page in millimetres. PrintSizeLimits fixes the largest proportional
 * size; InitialPrintWidth, LinkedHeight and LinkedWidth keep an edited size on that proportion.
 * PrintOffset and PrintRectangle turn the size and offset into printer dots. BuildPreviewPage
 * scales the same job into a white preview page, fitting the picture and applying
 * LightnessAndGrey.
 */
#include "tools/print/print_layout.h"

#include <algorithm>
#include <cmath>

#include "imaging/resample.h"

TPrintLimits PrintSizeLimits(int pageWidth, int pageHeight, int pictureWidth, int pictureHeight) {
  TPrintLimits limits;
  // Any non-positive size gives the default 1 x 1 limits.
  if (pictureWidth <= 0 || pictureHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return limits;
  const int64_t w = pictureWidth, h = pictureHeight, pw = pageWidth, ph = pageHeight;
  // The page is narrower than the picture's proportion, so width is the bound. Example: picture
  // 300 x 200 on 210 x 297 gives 300*297/200 = 445 > 210, so limits are 210 x 140.
  if (pw < w * ph / h) {
    limits.MaxWidth = pageWidth;
    limits.MaxHeight = static_cast<int>(h * pw / w);
  } else {
    limits.MaxWidth = static_cast<int>(w * ph / h);
    limits.MaxHeight = pageHeight;
  }
  // Integer division can reach 0 for very thin pictures.
  limits.MaxWidth = std::max(1, limits.MaxWidth);
  limits.MaxHeight = std::max(1, limits.MaxHeight);
  return limits;
}

int InitialPrintWidth(const TPrintLimits& limits, int pictureWidth) {
  // The upper bound is raised to 1 because std::clamp needs lo <= hi.
  return std::clamp(pictureWidth / 3, 1, std::max(1, limits.MaxWidth));
}

int LinkedHeight(const TPrintLimits& limits, int width) {
  if (limits.MaxWidth <= 0) return 1;
  // The 64-bit product avoids int overflow. Example: limits 210 x 140 and width 105 give 70.
  return std::max<int>(1, static_cast<int>(int64_t{width} * limits.MaxHeight / limits.MaxWidth));
}

int LinkedWidth(const TPrintLimits& limits, int height) {
  if (limits.MaxHeight <= 0) return 1;
  return std::max<int>(1, static_cast<int>(int64_t{height} * limits.MaxWidth / limits.MaxHeight));
}

std::array<uint8_t, 256> LightnessTable(int lightness) {
  std::array<uint8_t, 256> table{};
  lightness = std::min(std::max(lightness, -100), 100);
  // Example: L = 50 gives g = 6, and v = 128 becomes round(255 x 0.502^(1/6)) = 227. L = -100
  // gives g = 0.1, which darkens sharply.
  const double g = lightness < 0 ? 1.0 + 0.009 * lightness : 1.0 + 0.1 * lightness;
  for (int v = 0; v < 256; ++v) {
    // At 0 the table is the identity, and black stays black for every L.
    if (lightness == 0 || v == 0) {
      table[v] = static_cast<uint8_t>(v);
      continue;
    }
    const double r = std::round(255.0 * std::pow(v / 255.0, 1.0 / g));
    table[v] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
  }
  return table;
}

void ApplyLightnessAndGrey(TPixelBuffer& picture, int lightness, bool grey) {
  if (picture.Empty()) return;
  const bool light = lightness != 0;
  if (!light && !grey) return;
  const std::array<uint8_t, 256> table = LightnessTable(lightness);
  for (uint32_t y = 0; y < picture.Height; ++y) {
    uint8_t* p = PixelAddress(picture, 0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < picture.Width; ++x, p += 4) {
      if (light) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
      }
      if (grey) {
        // The weights sum to 32768, so the shift keeps the result within 0..255. Byte 2 is red and
        // byte 0 is blue.
        const uint8_t v = static_cast<uint8_t>((9798u * p[2] + 19235u * p[1] + 3735u * p[0]) >> 15);
        p[0] = p[1] = p[2] = v;
        p[3] = 0;
      }
    }
  }
}

int PreviewScale(int boxWidth, int boxHeight, int pageWidth, int pageHeight) {
  pageWidth = std::max(1, pageWidth);
  pageHeight = std::max(1, pageHeight);
  boxWidth = std::max(0, boxWidth);
  boxHeight = std::max(0, boxHeight);
  // Example: box 800 x 600 and page 210 x 297 give a = 4, b = 3. d = 3, since 891 is not below
  // 600.
  const int a = boxWidth / pageWidth + 1;
  const int b = boxHeight / pageHeight + 1;
  int d = std::min(a, b);
  if (int64_t{d} * pageWidth < boxWidth && int64_t{d} * pageHeight < boxHeight) d = std::max(a, b);
  return d;
}

TPrintOffset PrintOffset(bool centre, int pageWidth, int pageHeight, int width, int height) {
  if (!centre) return {};
  // Integer division, so an odd leftover puts the extra millimetre on the right or bottom.
  return {(pageWidth - width) / 2, (pageHeight - height) / 2};
}

TPrintRect PrintRectangle(int dpiX, int dpiY, int widthMm, int heightMm, const TPrintOffset& offset) {
  // std::nearbyint rounds half to even in the default rounding mode.
  const auto dots = [](int dpi, int mm) { return static_cast<int>(std::nearbyint(dpi / 25.4 * mm)); };
  // Example: 300 dpi and 100 mm give round(1181.1) = 1181 dots.
  return {dots(dpiX, offset.X), dots(dpiY, offset.Y), dots(dpiX, widthMm + offset.X),
          dots(dpiY, heightMm + offset.Y)};
}

bool BuildPreviewPage(const TPixelBuffer& picture, const TPrintJob& job, int boxWidth, int boxHeight,
                      TPixelBuffer& page) {
  // Freed first so that every false return leaves the page empty.
  FreePixelBuffer(page);
  if (picture.Empty()) return false;
  const int pw = std::max(1, job.PageWidth), ph = std::max(1, job.PageHeight);
  const int d = PreviewScale(boxWidth, boxHeight, pw, ph);
  const int64_t pageW = int64_t{d} * pw, pageH = int64_t{d} * ph;
  const int64_t fitW = int64_t{d} * std::max(1, job.Width), fitH = int64_t{d} * std::max(1, job.Height);
  // Sizes past 65535 are refused before any buffer is made.
  if (pageW > 65535 || pageH > 65535 || fitW > 65535 || fitH > 65535) return false;
  TPixelBuffer fitted;
  // Enlarges only when the picture is smaller on both sides.
  const bool smaller = picture.Width < fitW && picture.Height < fitH;
  const bool ok = smaller ? FitUp(static_cast<int32_t>(fitW), static_cast<int32_t>(fitH), picture, fitted)
                          : FitDown(static_cast<int32_t>(fitW), static_cast<int32_t>(fitH), picture, fitted);
  if (!ok || fitted.Empty()) {
    FreePixelBuffer(fitted);
    return false;
  }
  ApplyLightnessAndGrey(fitted, job.Lightness, job.Grey);
  if (!AllocPixelBuffer(page, static_cast<uint32_t>(pageW), static_cast<uint32_t>(pageH), 0)) {
    FreePixelBuffer(fitted);
    return false;
  }
  FillRect(0, 0, static_cast<int32_t>(pageW), page, 0xFFFFFFu, static_cast<int32_t>(pageH));
  int32_t x = 0, y = 0;
  if (job.Centre) {
    // Centres with the fitted buffer's own size.
    x = static_cast<int32_t>((pageW - fitted.Width) / 2);
    y = static_cast<int32_t>((pageH - fitted.Height) / 2);
  }
  CopyRect(fitted, x, y, page, static_cast<int32_t>(fitted.Height), static_cast<int32_t>(fitted.Width), 0, 0);
  FreePixelBuffer(fitted);
  return true;
}
