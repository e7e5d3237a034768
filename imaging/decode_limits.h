// What a picture decoder checks before it allocates anything for a picture: the cost of decoding
// is bounded by the file, and by a process-wide limit on the pixels of one picture.
//
// - The pixel limit (DecodedPixelLimit, default 178,956,970 pixels, the limit at which Pillow
//   refuses a picture as a decompression bomb): a picture whose declared width × height is above it
//   is refused by every decoder (BMP, JPEG and the general reader), whatever its file holds. 0
//   means no limit. The limit applies to the picture's full size, also when a JPEG is decoded
//   reduced.
// - The data rule (DataCanDescribe): a compressed picture of more than 1 Mpixel whose data is too
//   small to describe its declared size is refused: a JPEG needs one byte of data for every 1024
//   pixels (no Huffman-coded file is denser), an RLE-compressed BMP one byte for every 256 pixels
//   (a run of two bytes paints at most 255 pixels). So a file under 1 KB can never make a decoder
//   allocate more than a 1-Mpixel picture.
//
// A refusal is recorded for the calling thread (LastDecodeRefusal), so that LoadPicture can tell
// a picture that is too large from one that is damaged. Setting the limit is for the UI thread,
// before decoding starts; decoders on other threads read it.
#pragma once

#include <cstdint>

constexpr uint64_t kDefaultDecodedPixelLimit = 178956970;
// Pictures at or below this size are never refused by the data rule.
constexpr uint64_t kDataRuleFloorPixels = uint64_t{1} << 20;
constexpr uint64_t kJpegMaxPixelsPerByte = 1024;
constexpr uint64_t kRleMaxPixelsPerByte = 256;

void SetDecodedPixelLimit(uint64_t pixels);
uint64_t DecodedPixelLimit();

enum class TDecodeRefusal {
  None,
  PixelLimit,     // the declared size is above DecodedPixelLimit()
  BeyondTheData,  // the file's data cannot describe the declared size
};

// True when a picture of width × height is within the pixel limit; otherwise records PixelLimit
// with the size for this thread.
bool AdmitPictureSize(uint64_t width, uint64_t height);
// True when `dataBytes` of compressed data can describe width × height pixels at no more than
// `maxPixelsPerByte` pixels a byte (pictures of up to kDataRuleFloorPixels always can); otherwise
// records BeyondTheData with the size for this thread.
bool DataCanDescribe(uint64_t width, uint64_t height, uint64_t dataBytes, uint64_t maxPixelsPerByte);

// The last refusal recorded on this thread since ClearDecodeRefusal, with the declared size.
struct TDecodeRefusalInfo {
  TDecodeRefusal Reason = TDecodeRefusal::None;
  uint64_t Width = 0;
  uint64_t Height = 0;
};
TDecodeRefusalInfo LastDecodeRefusal();
void ClearDecodeRefusal();
