/*
 * Turns the bytes of a TGA file into a TRasterPicture. The header is read and checked, then the
 * colour map is read or skipped. The picture data is decoded in stored order into one flat stream,
 * raw or packet by packet. The `decode` lambda turns each stored value into 0xAARRGGBB and sets a
 * flag for bad colour indices, which is checked once after the loop. The stream is then checked
 * for real alpha and copied into top-first, left-to-right rows. Every failure goes through Fail,
 * which leaves `out` empty apart from Error.
 */
#include "plugins/formats/tga_decoder.h"

#include <algorithm>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low ones: 31 gives 255, 16
// gives 132 and 0 gives 0.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// One stored value of `bytes` bytes (little-endian) as 0xAARRGGBB; `grey` for grey pictures.
uint32_t ToArgb(const uint8_t* p, int bytes, bool grey) {
  // Stored bytes run blue first, then green, red and alpha. Callers pass only 1 to 4 bytes, so the
  // default case reads 4.
  switch (bytes) {
    case 1: {
      const uint32_t g = p[0];
      return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    case 2: {
      if (grey) {
        const uint32_t g = p[0];
        return (uint32_t{p[1]} << 24) | (g << 16) | (g << 8) | g;
      }
      const uint32_t v = Le16(p);
      // In 1-5-5-5 values the top bit is the alpha, and set means opaque: 0x7C00 (red 31, top bit
      // clear) gives 0x00FF0000.
      const uint32_t a = (v & 0x8000u) ? 0xFFu : 0u;
      return (a << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
    }
    case 3:
      return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    default:
      return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
}

bool Fail(TRasterPicture& out, const char* why) {
  out = TRasterPicture{};
  out.Error = why;
  return false;
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, TRasterPicture& out, uint64_t maxPixels) {
  out = TRasterPicture{};
  if (!data || size < 18) return Fail(out, "shorter than a TGA header");
  const uint8_t idLength = data[0];
  const uint8_t mapType = data[1];
  const uint8_t imageType = data[2];
  const uint16_t mapFirst = Le16(data + 3);
  const uint16_t mapLength = Le16(data + 5);
  const uint8_t mapEntryBits = data[7];
  const uint32_t width = Le16(data + 12);
  const uint32_t height = Le16(data + 14);
  const int bits = data[16];
  const uint8_t descriptor = data[17];
  // The low three bits choose colour-mapped (1), true-colour (2) or grey (3), and bit 3 marks
  // run-length data. The mask allows no other bits, so type 9 (mapped, run-length) passes while 4
  // or 32 fail.
  const int kind = imageType & 7;
  const bool rle = (imageType & 8) != 0;
  if ((imageType & ~0x0Bu) != 0 || kind < 1 || kind > 3)
    return Fail(out, "not a TGA picture type this reader knows");
  if (mapType > 1) return Fail(out, "unknown colour map type");
  if (width == 0 || height == 0) return Fail(out, "empty picture");
  // The product is taken in 64 bits because two sides of 65535 give about 4.3 billion pixels.
  if (uint64_t{width} * height > maxPixels) return Fail(out, "picture too large");

  const bool mapped = kind == 1;
  const bool grey = kind == 3;
  if (mapped && (mapType != 1 || (bits != 8 && bits != 16))) return Fail(out, "bad colour-mapped header");
  if (!mapped && !grey && bits != 15 && bits != 16 && bits != 24 && bits != 32)
    return Fail(out, "unsupported true-colour depth");
  if (grey && bits != 8 && bits != 16) return Fail(out, "unsupported grey depth");
  const int alphaBits = descriptor & 15;

  // The picture ID field follows the 18-byte header and is skipped.
  size_t offset = 18u + idLength;
  // The colour map (present in any picture whose map type is 1, used only by mapped pictures).
  std::vector<uint32_t> map;
  if (mapType == 1) {
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
      return Fail(out, "unsupported colour map entry size");
    const int entryBytes = (mapEntryBits + 7) / 8;
    const size_t mapBytes = size_t{mapLength} * static_cast<size_t>(entryBytes);
    // offset is compared first so that size - offset cannot wrap when the ID field runs past the
    // end.
    if (offset > size || size - offset < mapBytes) return Fail(out, "colour map cut short");
    // A map in a true-colour or grey picture is bounds-checked and stepped over but not decoded.
    if (mapped) {
      map.resize(mapLength);
      // Entries decode as true-colour values, so 2-byte entries are 1-5-5-5 with their own alpha
      // bit. decode later returns them without the alpha rule it applies to direct pixels.
      for (size_t i = 0; i < mapLength; ++i)
        map[i] = ToArgb(data + offset + i * static_cast<size_t>(entryBytes), entryBytes, false);
    }
    offset += mapBytes;
  }
  if (offset > size) return Fail(out, "no picture data");

  const int pixelBytes = (bits + 7) / 8;
  const uint64_t count = uint64_t{width} * height;
  const size_t available = size - offset;
  // What the data can describe at most: every stored pixel once, or 128 pixels per packet.
  if (!rle && count * static_cast<uint64_t>(pixelBytes) > available)
    return Fail(out, "picture data cut short");
  // Raw data needs pixelBytes per pixel. Run-length data needs at least one header byte per 128
  // pixels, so 10 bytes can describe at most 1280 pixels. These limits keep the allocation below
  // to what the file could fill.
  if (rle && count > uint64_t{available} * 128u) return Fail(out, "picture data cut short");

  // Bad indices are noted here rather than failing at once, which keeps the packet loops simple;
  // the picture is refused after decoding.
  bool sawMapError = false;
  auto decode = [&](const uint8_t* p) -> uint32_t {
    if (!mapped) {
      uint32_t v = ToArgb(p, pixelBytes, grey);
      // Only 2- and 4-byte values carry alpha, and it is kept only when the descriptor declares
      // alpha bits.
      const bool alphaStored = pixelBytes == 4 || pixelBytes == 2;
      if (!alphaStored || alphaBits == 0) v |= 0xFF000000u;
      return v;
    }
    const uint32_t index = pixelBytes == 1 ? p[0] : Le16(p);
    // index is compared with mapFirst first so that the unsigned difference cannot wrap. With
    // mapFirst 16 and 240 entries, index 16 reads entry 0 and index 256 is out of range.
    if (index < mapFirst || index - mapFirst >= map.size()) {
      sawMapError = true;
      return 0xFF000000u;
    }
    return map[index - mapFirst];
  };

  std::vector<uint32_t> stream;
  try {
    // count is at most maxPixels, but the allocation can still throw.
    stream.resize(count);
  } catch (const std::bad_alloc&) {
    return Fail(out, "out of memory");
  }
  const uint8_t* p = data + offset;
  const uint8_t* end = data + size;
  if (!rle) {
    for (uint64_t i = 0; i < count; ++i, p += pixelBytes) stream[i] = decode(p);
  } else {
    uint64_t i = 0;
    while (i < count) {
      if (p >= end) return Fail(out, "run-length data cut short");
      const uint8_t head = *p++;
      // A packet covers 1 to 128 pixels, and a packet running past the last pixel is cut. Packets
      // may cross row ends because the stream is flat.
      const uint64_t n = std::min<uint64_t>((head & 0x7Fu) + 1u, count - i);
      // With the top bit set, one value is repeated n times; with it clear, n values are stored
      // one after another.
      if (head & 0x80u) {
        if (end - p < pixelBytes) return Fail(out, "run-length data cut short");
        const uint32_t v = decode(p);
        p += pixelBytes;
        std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(i), n, v);
      } else {
        if (static_cast<uint64_t>(end - p) < n * static_cast<uint64_t>(pixelBytes))
          return Fail(out, "run-length data cut short");
        for (uint64_t k = 0; k < n; ++k, p += pixelBytes) stream[i + k] = decode(p);
      }
      i += n;
    }
  }
  if (sawMapError) return Fail(out, "colour index outside the colour map");

  // A file that declares alpha but leaves every pixel fully transparent has no real alpha (writers
  // that zero the attribute bits): show it opaque.
  bool alpha = false;
  // Any pixel that is not fully opaque marks the picture as having alpha.
  for (const uint32_t v : stream)
    if ((v >> 24) != 0xFFu) {
      alpha = true;
      break;
    }
  if (alpha && std::all_of(stream.begin(), stream.end(), [](uint32_t v) { return (v >> 24) == 0; })) {
    for (uint32_t& v : stream) v |= 0xFF000000u;
    alpha = false;
  }

  const bool topDown = (descriptor & 0x20) != 0;
  const bool rightToLeft = (descriptor & 0x10) != 0;
  out.Width = width;
  out.Height = height;
  // Colour-mapped pictures report depth 8 whether their indices are 8 or 16 bits.
  out.Depth = mapped ? 8 : bits;
  out.HasAlpha = alpha;
  // Rows are copied only when the stored order differs from top-first, left-to-right; otherwise
  // the stream is moved as it is.
  if (!topDown || rightToLeft) {
    out.Pixels.resize(count);
    for (uint32_t r = 0; r < height; ++r) {
      // Bottom-up files store the last row first, so with height 3, stream row 0 goes to output
      // row 2.
      const uint32_t y = topDown ? r : height - 1 - r;
      const uint32_t* src = stream.data() + size_t{r} * width;
      uint32_t* dst = out.Pixels.data() + size_t{y} * width;
      if (rightToLeft)
        std::reverse_copy(src, src + width, dst);
      else
        std::copy(src, src + width, dst);
    }
  } else {
    out.Pixels = std::move(stream);
  }
  return true;
}
