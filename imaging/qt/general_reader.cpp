/*
 * Decodes picture bytes held in memory with Qt's QImageReader into a TPixelBuffer whose fourth
 * byte is always zero, and installs that decoder as the core's general decoder. The bytes are
 * wrapped in a QBuffer without being copied. Before decoding, Qt's allocation limit is set from
 * the pixel limit and any size the header declares is checked. Palette formats go through
 * CopyIndexed; every other format is turned into 32-bit words and masked row by row.
 */
#include "imaging/qt/general_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>

#include "imaging/bmp_codec.h"
#include "imaging/decode_limits.h"

namespace {

// Qt refuses images whose decoded form would exceed this many megabytes: room for a picture at
// the pixel limit at four bytes a pixel, and never more than the pixel buffer could take.
int AllocationLimitMb() {
  constexpr uint64_t kBufferLimitMb = 2048;
  const uint64_t pixels = DecodedPixelLimit();
  // A pixel limit of zero gives the full 2048 MB cap.
  if (pixels == 0) return static_cast<int>(kBufferLimitMb);
  // The byte count is rounded up to whole megabytes and clamped to 1..2048; for example,
  // 100,000,000 pixels is 400,000,000 bytes, which rounds up to 382 MB.
  return static_cast<int>(std::clamp<uint64_t>((pixels * 4 + (1u << 20) - 1) >> 20, 1, kBufferLimitMb));
}

bool CopyIndexed(const QImage& image, TPixelBuffer& out) {
  QList<QRgb> table = image.colorTable();
  // An empty palette gets one black entry, so every index clamps to black instead of reading past
  // the list.
  if (table.isEmpty()) table.append(qRgb(0, 0, 0));
  const int last = static_cast<int>(table.size()) - 1;
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = PixelRow(out, y);
    if (image.format() == QImage::Format_Indexed8) {
      const uchar* src = image.constScanLine(y);
      for (int x = 0; x < w; ++x) row[x] = table[src[x] > last ? last : src[x]] & 0x00FFFFFFu;
    } else {
      // Mono formats pack eight pixels a byte, so each index is read through pixelIndex.
      for (int x = 0; x < w; ++x) {
        const int index = image.pixelIndex(x, y);
        row[x] = table[index > last ? last : index] & 0x00FFFFFFu;
      }
    }
  }
  return true;
}

}  // namespace

bool DecodeWithQt(const uint8_t* data, size_t size, TPixelBuffer& out) {
  // Resetting first means every early false leaves the empty buffer callers read as "nothing
  // loaded".
  out = TPixelBuffer{};
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&bytes);
  if (!device.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&device);
  reader.setAllocationLimit(AllocationLimitMb());
  // Pixels are taken as stored, without the rotation a file's orientation tag would apply.
  reader.setAutoTransform(false);
  // The declared size is checked against the pixel limit before anything is decoded.
  const QSize declared = reader.size();
  // When the header gives no size, only Qt's allocation limit guards the read.
  if (declared.isValid() &&
      !AdmitPictureSize(static_cast<uint64_t>(declared.width()), static_cast<uint64_t>(declared.height())))
    return false;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  const int w = image.width(), h = image.height();
  // Width and height must fit the buffer's 16-bit range.
  if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF) return false;
  if (!AllocPixelBuffer(out, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8)) return false;

  const QImage::Format format = image.format();
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
    return CopyIndexed(image, out);
  // RGB32 and ARGB32 words are 0xAARRGGBB, so masking off the top byte gives pixel order directly.
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
      FreePixelBuffer(out);
      out = TPixelBuffer{};
      return false;
    }
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* row = PixelRow(out, y);
    for (int x = 0; x < w; ++x) row[x] = src[x] & 0x00FFFFFFu;
  }
  return true;
}

void InstallGeneralReader() { SetGeneralDecoder(&DecodeWithQt); }
