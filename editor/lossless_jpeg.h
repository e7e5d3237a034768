// Lossless turns of a JPEG file through libjpeg-turbo's TurboJPEG transform: the coded blocks are
// rearranged, never decoded and encoded again, so nothing of the picture is lost. Blocks at the
// right and bottom edges that do not fill a whole block are kept as jpegtran keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TLosslessTurn { Left90, Right90, Turn180, MirrorHorizontal, MirrorVertical, Crop };

struct TJpegBlockInfo {
  int Width = 0, Height = 0;
  int BlockWidth = 8, BlockHeight = 8;  // the size of a coded block group (MCU): 8 or 16
};

// Reads the header; false when TurboJPEG cannot read the bytes as a JPEG.
bool JpegBlockInfo(const std::vector<uint8_t>& jpeg, TJpegBlockInfo& info);

// True when the editor may offer lossless turns for these bytes: a JPEG TurboJPEG reads whose EXIF
// orientation (if any) is 1. (With another orientation the picture is shown turned, and a turn of
// the stored blocks would not be the turn the user sees.)
bool CanTurnLosslessly(const std::vector<uint8_t>& jpeg);

// The rectangle moved to block edges: the left and top edges move out to the block boundary at or
// before them, the right and bottom edges stay where they are (within the picture). False when
// nothing of the rectangle is inside the picture.
bool BlockAlignedCrop(const TJpegBlockInfo& info, int& x, int& y, int& width, int& height);

// Applies `turn` (with a rectangle for Crop, moved to block edges) to the JPEG bytes. False, with
// `error` set, when libjpeg-turbo refuses them.
bool TurnJpegLosslessly(const std::vector<uint8_t>& jpeg, TLosslessTurn turn, std::vector<uint8_t>& out,
                        std::string& error, int cropX = 0, int cropY = 0, int cropWidth = 0,
                        int cropHeight = 0);
