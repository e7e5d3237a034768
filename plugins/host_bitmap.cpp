/*
 * Creates, resizes and frees the OrvBitmaps handed to plug-ins, and converts them to and from
 * TPixelBuffer and between depths. Pixels and palette come from calloc and go back through free.
 * HostResizeBitmap allocates the new memory before freeing the old, so a failure leaves the bitmap
 * as it was. BitmapWellFormed guards each read of a bitmap passed in from outside.
 * ConvertBitmapFormat picks one of four paths by the two depths and goes through a pixel buffer
 * wherever colours must be looked up or reduced.
 */
#include "plugins/host_bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/colour_quantise.h"

namespace {

bool ValidDepth(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// Gives the row length in bytes, rounded up to a multiple of 4. Width 5 at 4 bits is 20 bits,
// padded to 32, so 4 bytes; width 3 at 24 bits is 72 bits, padded to 96, so 12 bytes.
int32_t StrideOf(int32_t width, int32_t bits) {
  const int64_t rowBits = static_cast<int64_t>(width) * bits;
  return static_cast<int32_t>(((rowBits + 31) / 32) * 4);
}

}  // namespace

OrvBitmap* NewHostBitmap() {
  // Value-initialised, so pixels and palette start null and the sizes start at zero.
  auto* b = new OrvBitmap{};
  b->bits_per_pixel = 24;
  b->resize = HostResizeBitmap;
  return b;
}

void FreeHostBitmap(OrvBitmap* bitmap) {
  if (!bitmap) return;
  // Both buffers come from calloc, so free matches them and accepts null for an empty bitmap.
  std::free(bitmap->pixels);
  std::free(bitmap->palette);
  delete bitmap;
}

int32_t HostResizeBitmap(OrvBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!bitmap || !ValidDepth(bitsPerPixel) || width < 0 || height < 0 || width > 65535 || height > 65535)
    return 0;
  const int32_t stride = StrideOf(width, bitsPerPixel);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  uint8_t* pixels = nullptr;
  // A zero side is allowed and leaves pixels null.
  if (bytes > 0) {
    pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!pixels) return 0;
  }
  uint32_t* palette = nullptr;
  // 1, 4 and 8 bits get 2, 16 and 256 palette entries; 24 and 32 bits get none.
  const int32_t paletteCount = bitsPerPixel <= 8 ? (1 << bitsPerPixel) : 0;
  if (paletteCount > 0) {
    palette = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(paletteCount), sizeof(uint32_t)));
    if (!palette) {
      std::free(pixels);
      return 0;
    }
  }
  // The old buffers are freed only once both new ones are in hand.
  std::free(bitmap->pixels);
  std::free(bitmap->palette);
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits_per_pixel = bitsPerPixel;
  bitmap->stride = stride;
  bitmap->pixels = pixels;
  bitmap->palette = palette;
  bitmap->palette_count = paletteCount;
  return 1;
}

bool BitmapWellFormed(const OrvBitmap& b) {
  // Zero sides count as malformed here, unlike in HostResizeBitmap, so an empty bitmap is never
  // read.
  if (!ValidDepth(b.bits_per_pixel) || b.width <= 0 || b.height <= 0 || b.width > 65535 || b.height > 65535)
    return false;
  // A stride at least as long as the packed row lets each row be read pixel by pixel without
  // running into the next.
  if (!b.pixels || b.stride < StrideOf(b.width, b.bits_per_pixel)) return false;
  // The palette count is not tied to the depth; BitmapToBuffer turns indices beyond it into black.
  if (b.bits_per_pixel <= 8 && (!b.palette || b.palette_count < 1 || b.palette_count > 256)) return false;
  return true;
}

bool BitmapToBuffer(const OrvBitmap& b, TPixelBuffer& out) {
  out = TPixelBuffer{};
  if (!BitmapWellFormed(b)) return false;
  if (!AllocPixelBuffer(out, static_cast<uint32_t>(b.width), static_cast<uint32_t>(b.height), 0))
    return false;
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* src = b.pixels + static_cast<size_t>(y) * static_cast<size_t>(b.stride);
    uint32_t* dst = PixelRow(out, y);
    for (int32_t x = 0; x < b.width; ++x) {
      uint32_t value = 0;
      switch (b.bits_per_pixel) {
        case 32:
          // Stored blue first; the result is 0x00RRGGBB, and the fourth byte of 32-bit pixels is
          // dropped.
          value = (static_cast<uint32_t>(src[x * 4 + 2]) << 16) | (src[x * 4 + 1] << 8) | src[x * 4];
          break;
        case 24:
          value = (static_cast<uint32_t>(src[x * 3 + 2]) << 16) | (src[x * 3 + 1] << 8) | src[x * 3];
          break;
        default: {
          const int bits = b.bits_per_pixel;
          const int perByte = 8 / bits;
          // Indices are packed most significant first. At 4 bits, pixel 0 is the high nibble
          // (shift 4) and pixel 1 the low one (shift 0); at 1 bit, pixel 0 is bit 7.
          const int shift = 8 - bits * (x % perByte + 1);
          const int index = (src[x / perByte] >> shift) & ((1 << bits) - 1);
          // The palette's top byte is masked off to match the 0x00RRGGBB pixels.
          value = index < b.palette_count ? (b.palette[index] & 0x00FFFFFFu) : 0;
        }
      }
      dst[x] = value;
    }
  }
  return true;
}

bool BufferToBitmap(const TPixelBuffer& buffer, OrvBitmap& bitmap, int32_t bitsPerPixel) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (buffer.Empty()) return false;
  // Resizing to the buffer's sides fails for sides over 65535 and then leaves the bitmap
  // unchanged.
  if (!HostResizeBitmap(&bitmap, static_cast<int32_t>(buffer.Width), static_cast<int32_t>(buffer.Height),
                        bitsPerPixel))
    return false;
  const int bytes = bitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint32_t* src = PixelRow(buffer, y);
    uint8_t* dst = bitmap.pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap.stride);
    for (int32_t x = 0; x < bitmap.width; ++x) {
      // Written blue, green, red; the fourth byte of 32-bit pixels is set to 0.
      dst[x * bytes] = static_cast<uint8_t>(src[x]);
      dst[x * bytes + 1] = static_cast<uint8_t>(src[x] >> 8);
      dst[x * bytes + 2] = static_cast<uint8_t>(src[x] >> 16);
      if (bytes == 4) dst[x * bytes + 3] = 0;
    }
  }
  return true;
}

namespace {

int IndexAt(const OrvBitmap& b, int32_t x, int32_t y) {
  const uint8_t* row = b.pixels + static_cast<size_t>(y) * static_cast<size_t>(b.stride);
  const int bits = b.bits_per_pixel;
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

void SetIndexAt(OrvBitmap& b, int32_t x, int32_t y, int index) {
  uint8_t* row = b.pixels + static_cast<size_t>(y) * static_cast<size_t>(b.stride);
  const int bits = b.bits_per_pixel;
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);
  const int mask = ((1 << bits) - 1) << shift;
  // Clears the field before setting it, and masks the index to the field's width so that a larger
  // value cannot spill into neighbouring pixels. At 1 bit, x 9 is bit 6 of byte 1.
  row[x / perByte] = static_cast<uint8_t>((row[x / perByte] & ~mask) | ((index << shift) & mask));
}

}  // namespace

bool ConvertBitmapFormat(const OrvBitmap& source, OrvBitmap& target, int32_t bitsPerPixel) {
  if (!BitmapWellFormed(source) || !ValidDepth(bitsPerPixel)) return false;
  // The index-copy path reads source after HostResizeBitmap has replaced target's pixels, so one
  // bitmap cannot be both.
  if (&source == &target) return false;
  TPixelBuffer buffer;
  // Reducing to 4 or 8 bits from a deeper picture (8 to 4, or 24 or 32 to either) needs new
  // colours, so the pixels go through a buffer and QuantiseMedianCut.
  if ((bitsPerPixel == 4 || bitsPerPixel == 8) && source.bits_per_pixel > bitsPerPixel) {
    if (!BitmapToBuffer(source, buffer)) return false;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    const bool ok = QuantiseMedianCut(buffer, 1 << bitsPerPixel, palette, indices);
    // The width is kept so that indices, read one per pixel row by row, can still be addressed
    // after the buffer is released.
    const uint32_t width = buffer.Width;
    FreePixelBuffer(buffer);
    if (!ok || !HostResizeBitmap(&target, source.width, source.height, bitsPerPixel)) return false;
    // Palette entries beyond the target's count are ignored.
    for (size_t i = 0; i < palette.size() && i < static_cast<size_t>(target.palette_count); ++i)
      target.palette[i] = palette[i];
    for (int32_t y = 0; y < target.height; ++y)
      for (int32_t x = 0; x < target.width; ++x)
        SetIndexAt(target, x, y, indices[static_cast<size_t>(y) * width + static_cast<size_t>(x)]);
    return true;
  }
  // Any source goes to 24 or 32 bits through a buffer, with its palette looked up.
  if (bitsPerPixel >= 24) {
    if (!BitmapToBuffer(source, buffer)) return false;
    const bool ok = BufferToBitmap(buffer, target, bitsPerPixel);
    FreePixelBuffer(buffer);
    return ok;
  }
  // Covers indexed pictures going to the same or a deeper indexed depth. Each source index fits
  // the larger palette, so indices and palette entries carry over.
  if (source.bits_per_pixel <= bitsPerPixel) {
    // Indices and palette copied as they stand.
    if (!HostResizeBitmap(&target, source.width, source.height, bitsPerPixel)) return false;
    for (int32_t i = 0; i < source.palette_count && i < target.palette_count; ++i)
      target.palette[i] = source.palette[i];
    for (int32_t y = 0; y < source.height; ++y)
      for (int32_t x = 0; x < source.width; ++x) SetIndexAt(target, x, y, IndexAt(source, x, y));
    return true;
  }
  // Down to one bit: black and white by brightness.
  if (!BitmapToBuffer(source, buffer)) return false;
  // Only a 1-bit target with a deeper source reaches here. The buffer is released on failure as
  // well as on success.
  if (!HostResizeBitmap(&target, source.width, source.height, 1)) {
    FreePixelBuffer(buffer);
    return false;
  }
  target.palette[0] = 0x000000;
  target.palette[1] = 0xFFFFFF;
  for (int32_t y = 0; y < target.height; ++y) {
    const uint32_t* row = PixelRow(buffer, y);
    for (int32_t x = 0; x < target.width; ++x) {
      const uint32_t c = row[x];
      // The weights sum to 256, so the shift gives a brightness of 0..255. White gives 255
      // (white), pure red 76 (black) and pure green 149 (white).
      const int luma = (((c >> 16) & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + (c & 0xFF) * 29) >> 8;
      SetIndexAt(target, x, y, luma >= 128 ? 1 : 0);
    }
  }
  FreePixelBuffer(buffer);
  return true;
}
