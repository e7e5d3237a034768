// The reader's GIF export, apart from drawing: the lines are drawn by the window into a 32-bit
// picture; this crops it, reduces it to 32 colours and writes it as an LZW-compressed GIF.
//
// Crop: rows wholly of the top-left pixel's colour are dropped from the top and from the bottom,
// at most (height - 1) div 2 rows from each side, so the middle row(s) always stay. Colours: the
// median cut of imaging/colour_quantise.h to 32 colours, each pixel mapped to its nearest palette
// colour without dithering. The file is made by giflib in memory and written through
// platform::WriteFileReplacing, so a failure leaves an existing file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "imaging/pixel_buffer.h"

// Rows Top .. Bottom - 1 of a picture.
struct TRowRange {
  uint32_t Top = 0;
  uint32_t Bottom = 0;
};

// The rows the crop keeps; an empty picture gives an empty range.
TRowRange CropRows(const TPixelBuffer& picture);

enum class TGifError {
  kNone,
  kEmpty,     // nothing to write (an empty picture or range)
  kTooLarge,  // a side beyond the 65535 pixels a GIF can hold
  kNoMemory,
  kEncode,  // giflib refused
  kWrite,   // the file could not be written
};

// A GIF file (5 bits per pixel) of rows `rows` of `picture`, in `out`.
TGifError EncodeGif(const TPixelBuffer& picture, TRowRange rows, std::vector<uint8_t>& out);

// Crops `picture`, encodes it and writes it to `path`.
TGifError WriteTextPictureGif(const std::filesystem::path& path, const TPixelBuffer& picture);
