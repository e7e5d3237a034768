/*
 * Reads a JPEG's size and block size through TurboJPEG, decides whether lossless turns may be
 * offered, and performs them. TurnJpegLosslessly reads the header, maps the turn to a TurboJPEG
 * operation and moves a crop rectangle to block edges. It then runs one transform and copies the
 * library-allocated result into `out`. THandle destroys each TurboJPEG handle on every return
 * path.
 */
#include "editor/lossless_jpeg.h"

#include <turbojpeg.h>

#include <algorithm>

#include "imaging/exif_info.h"

namespace {

// Owns a TurboJPEG handle.
struct THandle {
  tjhandle h;
  explicit THandle(tjhandle handle) : h(handle) {}
  ~THandle() {
    if (h) tjDestroy(h);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
};

// TurboJPEG's rotations turn clockwise, so a left turn is ROT270; Crop falls to NONE and changes
// the picture through the crop option alone.
int Operation(TLosslessTurn turn) {
  switch (turn) {
    case TLosslessTurn::Left90:
      return TJXOP_ROT270;
    case TLosslessTurn::Right90:
      return TJXOP_ROT90;
    case TLosslessTurn::Turn180:
      return TJXOP_ROT180;
    case TLosslessTurn::MirrorHorizontal:
      return TJXOP_HFLIP;
    case TLosslessTurn::MirrorVertical:
      return TJXOP_VFLIP;
    default:
      return TJXOP_NONE;
  }
}

// The EXIF orientation of the first APP1 "Exif" segment before the first scan (1 without one).
int StoredOrientation(const std::vector<uint8_t>& jpeg) {
  // Starts past the two-byte start-of-image marker. Each segment is FF, a marker byte and a
  // big-endian length that counts itself but not the marker.
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const uint8_t marker = jpeg[pos + 1];
    const size_t length = size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3];
    if (marker == 0xDA || length < 2 || pos + 2 + length > jpeg.size()) break;
    TExifInfo exif;
    // For FF E1 00 10 the 14 payload bytes start at pos + 4 and the next segment at pos + 18; an
    // APP1 that is not readable EXIF is passed over.
    if (marker == 0xE1 && ReadExifApp1(jpeg.data() + pos + 4, length - 2, exif)) return exif.Orientation;
    pos += 2 + length;
  }
  return 1;
}

}  // namespace

bool JpegBlockInfo(const std::vector<uint8_t>& jpeg, TJpegBlockInfo& info) {
  info = TJpegBlockInfo{};
  if (jpeg.empty()) return false;
  THandle d(tjInitDecompress());
  if (!d.h) return false;
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  // The subsampling is checked before it indexes the MCU tables.
  if (tjDecompressHeader3(d.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &subsampling,
                          &colourspace) != 0 ||
      subsampling < 0 || subsampling >= TJ_NUMSAMP || w < 1 || h < 1)
    return false;
  info.Width = w;
  info.Height = h;
  info.BlockWidth = tjMCUWidth[subsampling];
  info.BlockHeight = tjMCUHeight[subsampling];
  return true;
}

bool CanTurnLosslessly(const std::vector<uint8_t>& jpeg) {
  TJpegBlockInfo info;
  return JpegBlockInfo(jpeg, info) && StoredOrientation(jpeg) == 1;
}

bool BlockAlignedCrop(const TJpegBlockInfo& info, int& x, int& y, int& width, int& height) {
  // For a 100x100 picture with 16-pixel blocks, x 20, y -5, w 50, h 200 becomes x 16, y 0, width
  // 54, height 100.
  const int right = std::min(x + width, info.Width), bottom = std::min(y + height, info.Height);
  const int left = std::max(x, 0), top = std::max(y, 0);
  if (right <= left || bottom <= top || info.BlockWidth < 1 || info.BlockHeight < 1) return false;
  x = left / info.BlockWidth * info.BlockWidth;
  y = top / info.BlockHeight * info.BlockHeight;
  width = right - x;
  height = bottom - y;
  return true;
}

bool TurnJpegLosslessly(const std::vector<uint8_t>& jpeg, TLosslessTurn turn, std::vector<uint8_t>& out,
                        std::string& error, int cropX, int cropY, int cropWidth, int cropHeight) {
  out.clear();
  error.clear();
  TJpegBlockInfo info;
  if (!JpegBlockInfo(jpeg, info)) {
    error = "not a JPEG TurboJPEG can read";
    return false;
  }
  tjtransform transform{};
  transform.op = Operation(turn);
  if (turn == TLosslessTurn::Crop) {
    if (!BlockAlignedCrop(info, cropX, cropY, cropWidth, cropHeight)) {
      error = "the rectangle lies outside the picture";
      return false;
    }
    transform.options |= TJXOPT_CROP;
    transform.r = tjregion{cropX, cropY, cropWidth, cropHeight};
  }
  THandle t(tjInitTransform());
  if (!t.h) {
    error = "TurboJPEG could not start";
    return false;
  }
  // With no buffer given, TurboJPEG allocates the result, which is copied and then freed.
  unsigned char* result = nullptr;
  unsigned long resultSize = 0;
  if (tjTransform(t.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1, &result, &resultSize,
                  &transform, 0) != 0) {
    error = tjGetErrorStr2(t.h);
    tjFree(result);
    return false;
  }
  out.assign(result, result + resultSize);
  tjFree(result);
  return true;
}
