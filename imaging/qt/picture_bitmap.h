// Picture files to and from QImage, for hosting plug-ins that exchange bitmaps.
//
// LoadPictureToBitmap decodes without the picture cache: BMP and JPEG into a 32-bit image
// (Format_RGB32), plug-in types through the host's plug-in decoder, and the error picture as a
// 24-bit image (Format_RGB888) for a missing or unreadable file. A file of no known type leaves the
// image unchanged. SaveBitmapPicture saves an image of any format by save type, like SavePicture.
#pragma once

#include <QImage>
#include <string>

void LoadPictureToBitmap(const std::string& fileName, QImage& bitmap);
int SaveBitmapPicture(const std::string& fileName, const QImage& bitmap, int saveType, bool askOptions);
