// Conversions between pixel buffers and Qt images, and the clipboard paste.
//
// A 32-bit bitmap is a QImage in Format_RGB32 (memory order blue, green, red, fourth byte: the
// buffer's own layout, rows copied unchanged). A 24-bit bitmap is a QImage in Format_RGB888,
// whose bytes run red, green, blue; the conversions swap to and from the buffer's blue, green,
// red order. Only QtGui is used; PasteFromClipboard needs a QGuiApplication.
#pragma once

#include <QImage>
#include <cstdint>

#include "imaging/pixel_buffer.h"

// The buffer into a new 32-bit (24-bit) bitmap of the buffer's size. An empty buffer gives a null
// image.
void BufferToBitmap32(const TPixelBuffer& buffer, QImage& bitmap);
void BufferToBitmap24(const TPixelBuffer& buffer, QImage& bitmap);

// A new buffer (headroom 8) from a 24-bit bitmap; each pixel becomes blue, green, red, 0. Returns
// false (empty buffer) for a null bitmap or one too large for a buffer.
bool Bitmap24ToBuffer(TPixelBuffer& buffer, const QImage& bitmap);

// A new buffer (headroom 8) from any bitmap. A 32-bit one (RGB32, ARGB32, premultiplied ARGB32)
// is copied with all four bytes; a 24-bit one goes through Bitmap24ToBuffer; any other format is
// first converted to 24 bits in place (the caller's bitmap changes).
bool BitmapToBuffer(TPixelBuffer& buffer, QImage& bitmap);

// The rectangle of the buffer into a 32-bit bitmap's scan lines at (targetX, targetY), clipped as
// CopyRect clips. Nothing happens when the bitmap is not 32-bit or nothing is left after clipping.
void CopyRectToBitmap(const TPixelBuffer& buffer, int32_t targetX, int32_t targetY, QImage& bitmap,
                      int32_t height, int32_t width, int32_t sourceY, int32_t sourceX);
// The whole buffer into the bitmap with its top-left at (x, y), clipped to the bitmap.
void CopyBufferToBitmap(const TPixelBuffer& buffer, int32_t x, int32_t y, QImage& bitmap);

// Every pixel of a 32-bit bitmap := a colour given as 0x00BBGGRR, red and blue exchanged, the
// top byte kept.
void FillBitmap(uint32_t colour, QImage& bitmap);

// Frees the bitmap's image and leaves it 0 x 0; nothing when there is no bitmap.
void ClearBitmap(QImage* bitmap);

// False when the clipboard holds no image (or there is no application); otherwise the image, as
// 24 bits, becomes a new buffer and the result is true.
bool PasteFromClipboard(TPixelBuffer& buffer);
