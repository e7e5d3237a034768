/*
 * Turns a drawn 32-bit picture into a GIF file. CropRows picks the rows to keep. EncodeGif reduces
 * those rows to a 32-colour palette and has giflib write the file into a byte vector through
 * AppendToVector. WriteTextPictureGif runs the two in that order and writes the bytes only when
 * encoding succeeded.
 */
#include "textreader/gif_export.h"

#include <gif_lib.h>

#include <new>

#include "imaging/colour_quantise.h"
#include "platform/native/replacing_file.h"

namespace {

// The palette size must equal 2 to the power kBitsPerPixel (2^5 = 32), since both describe the one
// colour table given to giflib.
constexpr int kColours = 32;
constexpr int kBitsPerPixel = 5;
// GIF stores width and height as 16-bit fields.
constexpr uint32_t kMaxGifSide = 65535;

// Only the low 24 bits (RGB) are compared, so the top byte of a pixel never makes a row count as
// different.
bool UniformRow(const TPixelBuffer& picture, uint32_t y, uint32_t colour) {
  const uint32_t* row = PixelRow(picture, static_cast<int32_t>(y));
  for (uint32_t x = 0; x < picture.Width; ++x)
    if ((row[x] & 0xFFFFFF) != colour) return false;
  return true;
}

// This is giflib's output callback, and UserData is the vector given to EGifOpen. On allocation
// failure it returns 0 instead of length, which reports a short write and fails the giflib call in
// progress.
int AppendToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

}  // namespace

TRowRange CropRows(const TPixelBuffer& picture) {
  if (picture.Empty() || picture.Width == 0 || picture.Height == 0) return {};
  const uint32_t height = picture.Height;
  // The top-left pixel's colour counts as the background.
  const uint32_t colour = PixelRow(picture, 0)[0] & 0xFFFFFF;
  // At most this many rows go from each side. Height 5 gives 2, so row 2 always stays; height 4
  // gives 1, so rows 1 and 2 stay; height 1 gives 0 and nothing is cut.
  const uint32_t most = (height - 1) / 2;
  uint32_t top = 0;
  while (top < most && UniformRow(picture, top, colour)) ++top;
  uint32_t bottom = height;
  while (height - bottom < most && UniformRow(picture, bottom - 1, colour)) --bottom;
  return {top, bottom};
}

TGifError EncodeGif(const TPixelBuffer& picture, TRowRange rows, std::vector<uint8_t>& out) {
  out.clear();
  if (picture.Empty() || picture.Width == 0 || rows.Bottom > picture.Height || rows.Top >= rows.Bottom)
    return TGifError::kEmpty;
  const uint32_t width = picture.Width, height = rows.Bottom - rows.Top;
  if (width > kMaxGifSide || height > kMaxGifSide) return TGifError::kTooLarge;

  // The kept rows as a picture of their own (a view into the same pixels).
  TPixelBuffer kept = picture;
  kept.Pixels = PixelAddress(picture, 0, static_cast<int32_t>(rows.Top));
  kept.Height = height;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
  // A failed quantisation is reported as out of memory.
  if (!QuantiseMedianCutNearest(kept, kColours, palette, indices)) return TGifError::kNoMemory;

  // The table is zero-filled, so entries beyond the palette's size are black and the table always
  // has 32 entries.
  GifColorType colours[kColours] = {};
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i].Red = static_cast<GifByteType>((palette[i] >> 16) & 0xFF);
    colours[i].Green = static_cast<GifByteType>((palette[i] >> 8) & 0xFF);
    colours[i].Blue = static_cast<GifByteType>(palette[i] & 0xFF);
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  if (!gif) return TGifError::kNoMemory;
  ColorMapObject* map = GifMakeMapObject(kColours, colours);
  // The colour table goes in the screen descriptor. The image covers the whole screen, is not
  // interlaced and has no local table, so the indices refer to the global one.
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), kBitsPerPixel, 0,
                              map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) ==
                GIF_OK;
  // The indices are row-major with width entries per row, and the loop stops at the first line
  // giflib refuses.
  for (uint32_t y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * width, static_cast<int>(width)) == GIF_OK;
  // The map is freed before closing, since EGifPutScreenDesc keeps its own copy.
  GifFreeMapObject(map);
  // This call is made on every path that opened the encoder, so the handle is released even after
  // a failure. Its result also counts, because it writes the final bytes.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) {
    // A partial stream is dropped, so out is empty after every failure.
    out.clear();
    return TGifError::kEncode;
  }
  return TGifError::kNone;
}

TGifError WriteTextPictureGif(const std::filesystem::path& path, const TPixelBuffer& picture) {
  std::vector<uint8_t> bytes;
  // Encoding finishes before the file is touched, so an encoding error leaves any existing file as
  // it was.
  const TGifError error = EncodeGif(picture, CropRows(picture), bytes);
  if (error != TGifError::kNone) return error;
  return platform::WriteFileReplacing(path, bytes.data(), bytes.size()) ? TGifError::kNone
                                                                        : TGifError::kWrite;
}
