/*
 * Converts pixel buffers to QImages and back, and pastes a clipboard image into a buffer. The
 * 32-bit paths copy whole scan lines with memcpy because both sides use the same byte order. The
 * 24-bit paths walk each pixel and exchange its first and third bytes. Buffer-to-image calls
 * replace the caller's QImage, while image-to-buffer calls fill the buffer through
 * AllocPixelBuffer with headroom 8. PasteFromClipboard and BitmapToBuffer both end in
 * Bitmap24ToBuffer.
 */
#include "imaging/qt/pixel_bridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

namespace {

// These three formats store four bytes per pixel in the buffer's own order, so their rows copy
// byte for byte; an ARGB alpha byte travels as the fourth byte.
bool Is32Bit(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

void BufferToBitmap32(const TPixelBuffer& buffer, QImage& bitmap) {
  if (buffer.Empty() || buffer.Width == 0 || buffer.Height == 0) {
    bitmap = QImage();
    return;
  }
  bitmap = QImage(int(buffer.Width), int(buffer.Height), QImage::Format_RGB32);
  // When the new image could not be made it stays null and nothing is copied.
  if (bitmap.isNull()) return;
  for (uint32_t y = 0; y < buffer.Height; ++y)
    std::memcpy(bitmap.scanLine(int(y)), PixelRow(buffer, int32_t(y)), size_t(buffer.Width) * 4);
}

void BufferToBitmap24(const TPixelBuffer& buffer, QImage& bitmap) {
  if (buffer.Empty() || buffer.Width == 0 || buffer.Height == 0) {
    bitmap = QImage();
    return;
  }
  bitmap = QImage(int(buffer.Width), int(buffer.Height), QImage::Format_RGB888);
  if (bitmap.isNull()) return;
  for (uint32_t y = 0; y < buffer.Height; ++y) {
    const uint8_t* in = PixelAddress(buffer, 0, int32_t(y));
    uint8_t* out = bitmap.scanLine(int(y));
    for (uint32_t x = 0; x < buffer.Width; ++x, in += 4, out += 3) {
      // Buffer bytes blue, green, red, x become red, green, blue, and the fourth byte is dropped;
      // for example 10, 20, 30, x gives 30, 20, 10.
      out[0] = in[2];  // red
      out[1] = in[1];
      out[2] = in[0];  // blue
    }
  }
}

bool Bitmap24ToBuffer(TPixelBuffer& buffer, const QImage& bitmap) {
  if (bitmap.isNull()) {
    buffer = TPixelBuffer{};
    return false;
  }
  // Only an image that is not already RGB888 is converted, so the loop below can always step three
  // bytes per pixel.
  const QImage source =
      bitmap.format() == QImage::Format_RGB888 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB888);
  // A failed conversion and a failed allocation both end with an empty buffer and false.
  if (source.isNull() || !AllocPixelBuffer(buffer, uint32_t(source.width()), uint32_t(source.height()), 8)) {
    buffer = TPixelBuffer{};
    return false;
  }
  for (int y = 0; y < source.height(); ++y) {
    const uint8_t* in = source.constScanLine(y);
    uint8_t* out = PixelAddress(buffer, 0, y);
    for (int x = 0; x < source.width(); ++x, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 0;
    }
  }
  return true;
}

bool BitmapToBuffer(TPixelBuffer& buffer, QImage& bitmap) {
  if (bitmap.isNull()) {
    buffer = TPixelBuffer{};
    return false;
  }
  if (Is32Bit(bitmap.format())) {
    if (!AllocPixelBuffer(buffer, uint32_t(bitmap.width()), uint32_t(bitmap.height()), 8)) return false;
    for (int y = 0; y < bitmap.height(); ++y)
      std::memcpy(PixelRow(buffer, y), bitmap.constScanLine(y), size_t(bitmap.width()) * 4);
    return true;
  }
  // After this conversion Bitmap24ToBuffer finds RGB888 and converts nothing more.
  if (bitmap.format() != QImage::Format_RGB888) bitmap.convertTo(QImage::Format_RGB888);
  return Bitmap24ToBuffer(buffer, bitmap);
}

void CopyRectToBitmap(const TPixelBuffer& buffer, int32_t targetX, int32_t targetY, QImage& bitmap,
                      int32_t height, int32_t width, int32_t sourceY, int32_t sourceX) {
  if (buffer.Empty() || bitmap.isNull() || !Is32Bit(bitmap.format())) return;
  if (!ClipToSourceAndTarget(targetX, targetY, sourceX, sourceY, width, height, int32_t(buffer.Width),
                             int32_t(buffer.Height), bitmap.width(), bitmap.height()))
    return;
  for (int32_t r = 0; r < height; ++r)
    std::memcpy(bitmap.scanLine(targetY + r) + size_t(targetX) * 4,
                PixelAddress(buffer, sourceX, sourceY + r), size_t(width) * 4);
}

void CopyBufferToBitmap(const TPixelBuffer& buffer, int32_t x, int32_t y, QImage& bitmap) {
  // The source origin is 0, 0, and height comes before width as CopyRectToBitmap takes them.
  CopyRectToBitmap(buffer, x, y, bitmap, int32_t(buffer.Height), int32_t(buffer.Width), 0, 0);
}

void FillBitmap(uint32_t colour, QImage& bitmap) {
  if (bitmap.isNull() || !Is32Bit(bitmap.format())) return;
  // Red and blue change places while green and the top byte stay; 0x00112233 becomes 0x00332211.
  const uint32_t pixel = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFF) | ((colour & 0xFF) << 16);
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
    std::fill(row, row + bitmap.width(), pixel);
  }
}

void ClearBitmap(QImage* bitmap) {
  if (bitmap) *bitmap = QImage();
}

bool PasteFromClipboard(TPixelBuffer& buffer) {
  // Without a QGuiApplication, including when there is no application at all, the clipboard is not
  // touched.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  QImage image = clipboard->image();
  if (image.isNull()) return false;
  // Converting here means Bitmap24ToBuffer gets an RGB888 image and skips its own conversion.
  image.convertTo(QImage::Format_RGB888);
  return Bitmap24ToBuffer(buffer, image);
}
