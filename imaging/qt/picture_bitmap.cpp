/*
 * Loads picture files into a QImage and saves a QImage as a picture, in both cases passing through
 * a TPixelBuffer. A load that fails after the type is known puts the error picture in the bitmap.
 * Each temporary buffer is freed before returning.
 */
#include "imaging/qt/picture_bitmap.h"

#include <filesystem>
#include <system_error>

#include "imaging/bmp_codec.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/qt/pixel_bridge.h"

namespace {

QImage ErrorBitmap() {
  TPixelBuffer e;
  // If the error picture cannot be built, the result is a null QImage.
  if (!ErrorPicture(e)) return {};
  QImage image;
  BufferToBitmap24(e, image);
  FreePixelBuffer(e);
  return image;
}

}  // namespace

void LoadPictureToBitmap(const std::string& fileName, QImage& bitmap) {
  const int type = PictureTypeIndex(fileName);
  // The type name is recorded even when the file turns out to be missing.
  LastPictureInfo().TypeName = TypeNameOf(type);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::path(fileName), ec)) {
    bitmap = ErrorBitmap();
    return;
  }
  TPixelBuffer buffer;
  const int plugin = ImageType(type).Plugin;
  // Types served by a plugin are decoded there; an empty buffer or failed conversion means the
  // error picture.
  if (type != 0 && plugin != kBuiltInPlugin) {
    if (DecodeWithPlugin(plugin, fileName, buffer, nullptr)) BufferToBitmap32(buffer, bitmap);
    if (buffer.Empty() || bitmap.isNull()) bitmap = ErrorBitmap();
    FreePixelBuffer(buffer);
    return;
  }
  bool ok = false;
  if (type == kBmpType)
    ok = LoadBmp(fileName, buffer);
  else if (type == kJpegType)
    ok = LoadJpeg(fileName, buffer);
  else
    return;
  if (ok) BufferToBitmap32(buffer, bitmap);
  if (!ok || bitmap.isNull()) bitmap = ErrorBitmap();
  FreePixelBuffer(buffer);
}

int SaveBitmapPicture(const std::string& fileName, const QImage& bitmap, int saveType, bool askOptions) {
  // Returns 1 for an empty bitmap or a side beyond 65535.
  if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1 || bitmap.width() > 0xFFFF ||
      bitmap.height() > 0xFFFF)
    return 1;
  QImage copy = bitmap;  // BitmapToBuffer may convert its argument
  TPixelBuffer buffer;
  if (!BitmapToBuffer(buffer, copy)) return 1;
  const int result = SavePicture(fileName, buffer, saveType, askOptions);
  FreePixelBuffer(buffer);
  return result;
}
