/*
 * Decodes a PCX file held in memory into ARGB32 pixels. The header is checked, then all pixel data
 * is unpacked into one buffer laid out as planes × bytesPerLine bytes per line. A palette is built
 * for the indexed layouts, and each line is then converted. Every failure passes through Fail,
 * which leaves `out` empty with only Error set.
 */
#include "plugins/formats/pcx_decoder.h"

#include <algorithm>
#include <new>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Resets `out` so that no partial pixels survive a failure.
bool Fail(TRasterPicture& out, const char* why) {
  out = TRasterPicture{};
  out.Error = why;
  return false;
}

// Three bytes r, g, b become one opaque ARGB value.
uint32_t Rgb(const uint8_t* p) { return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }

}  // namespace

bool DecodePcx(const uint8_t* data, size_t size, TRasterPicture& out, uint64_t maxPixels) {
  out = TRasterPicture{};
  if (!data || size < 128) return Fail(out, "shorter than a PCX header");
  if (data[0] != 0x0A) return Fail(out, "not a PCX file");
  const uint8_t encoding = data[2];
  const int bits = data[3];
  const uint16_t xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
  const int planes = data[65];
  const uint32_t bytesPerLine = Le16(data + 66);
  if (encoding > 1) return Fail(out, "unknown PCX encoding");
  if (xMax < xMin || yMax < yMin) return Fail(out, "empty picture");
  // The bounds are inclusive (xMin 0, xMax 639 gives width 640). The sums are taken in 32 bits so
  // that 0..65535 gives 65536.
  const uint32_t width = uint32_t{xMax} - xMin + 1;
  const uint32_t height = uint32_t{yMax} - yMin + 1;
  if (uint64_t{width} * height > maxPixels) return Fail(out, "picture too large");

  // The layouts this reader knows.
  const bool direct = bits == 8 && (planes == 3 || planes == 4);
  const bool indexed = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
                       (bits == 1 && planes >= 2 && planes <= 4);
  if (!direct && !indexed) return Fail(out, "unsupported PCX pixel layout");
  // Each plane's line must hold width × bits bits: width 640 at 1 bit needs at least 80 bytes.
  if (bytesPerLine == 0 || uint64_t{bytesPerLine} * 8 < uint64_t{width} * static_cast<unsigned>(bits))
    return Fail(out, "line length shorter than the picture");

  const uint64_t lineBytes = uint64_t{bytesPerLine} * static_cast<unsigned>(planes);
  const uint64_t total = lineBytes * height;
  // Cannot wrap, because size ≥ 128 was checked above.
  const size_t available = size - 128;
  // Uncompressed data holds every byte once; a run of two bytes describes at most 63.
  if (encoding == 0 ? total > available : total > uint64_t{available} * 32u)
    return Fail(out, "picture data cut short");

  std::vector<uint8_t> raw;
  try {
    raw.resize(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    return Fail(out, "out of memory");
  }
  const uint8_t* p = data + 128;
  const uint8_t* end = data + size;
  if (encoding == 0) {
    std::copy(p, p + total, raw.begin());
  } else {
    // One continuous run-length stream: some writers let runs cross line ends.
    uint64_t i = 0;
    while (i < total) {
      if (p >= end) return Fail(out, "run-length data cut short");
      const uint8_t c = *p++;
      // When the top two bits are set, the low six give a count and the next byte is the value. A
      // count of 0 writes nothing, and the count is clipped so that a final run cannot pass
      // `total`.
      if ((c & 0xC0u) == 0xC0u) {
        if (p >= end) return Fail(out, "run-length data cut short");
        const uint64_t n = std::min<uint64_t>(c & 0x3Fu, total - i);
        std::fill_n(raw.begin() + static_cast<std::ptrdiff_t>(i), n, *p++);
        i += n;
      } else {
        raw[i++] = c;
      }
    }
  }

  std::vector<uint32_t> palette;
  if (indexed) {
    const int depth = bits * planes;
    // The table holds 2^(bits × planes) entries, at most 256, each starting as opaque black.
    palette.assign(size_t{1} << depth, 0xFF000000u);
    if (depth == 1 && planes == 1) {
      palette[1] = 0xFFFFFFFFu;  // monochrome: black and white
    } else if (depth <= 4) {
      // The header palette at offset 16 holds 16 entries of 3 bytes, enough for every depth up to
      // 4.
      for (size_t i = 0; i < palette.size(); ++i) palette[i] = Rgb(data + 16 + 3 * i);
    } else {
      // 256 colours: the palette follows a 12 at 769 bytes from the end; grey without it.
      if (size >= 128 + 769 && data[size - 769] == 0x0C) {
        for (size_t i = 0; i < 256; ++i) palette[i] = Rgb(data + size - 768 + 3 * i);
      } else {
        for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
      }
    }
  }

  try {
    out.Pixels.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    return Fail(out, "out of memory");
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = raw.data() + y * lineBytes;
    uint32_t* dst = out.Pixels.data() + size_t{y} * width;
    if (direct) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t r = line[x], g = line[bytesPerLine + x], b = line[2 * bytesPerLine + x];
        const uint32_t a = planes == 4 ? line[3 * bytesPerLine + x] : 0xFFu;
        dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    } else if (planes == 1) {
      // Pixels are packed first pixel in the high bits: at 2 bits there are 4 per byte, and x = 1
      // gives shift 8 − 2 × 2 = 4.
      const unsigned perByte = 8u / static_cast<unsigned>(bits);
      const unsigned mask = (1u << bits) - 1u;
      for (uint32_t x = 0; x < width; ++x) {
        const unsigned shift = 8u - static_cast<unsigned>(bits) * (x % perByte + 1);
        dst[x] = palette[(line[x / perByte] >> shift) & mask];
      }
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        unsigned index = 0;
        for (int plane = 0; plane < planes; ++plane)
          index |= ((line[plane * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << plane;
        dst[x] = palette[index];
      }
    }
  }
  out.Width = width;
  out.Height = height;
  // A direct picture reports 24 or 32; an indexed one reports bits × planes.
  out.Depth = direct ? 8 * planes : bits * planes;
  out.HasAlpha = direct && planes == 4;
  return true;
}
