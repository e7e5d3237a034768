/*
 * Tests the bridge between QImage bitmaps and TPixelBuffer records: 24-bit round trips, 32-bit
 * carry-over, in-place conversion of other formats, clipped copies into bitmaps, fills and
 * clipboard paste. Buffers come from AllocPixelBuffer or the bitmap-to-buffer calls, and each test
 * releases them with FreePixelBuffer. The clipboard test needs a QGuiApplication, so it builds one
 * itself after first checking that paste fails without one.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>
#include <random>

#include "imaging/qt/pixel_bridge.h"

namespace {

// Reads through the row pointer from PixelRow with no bounds check, so x and y must lie inside the
// buffer.
uint32_t At(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x]; }

// 24-bit test picture with an odd width, so that scan lines are padded.
QImage Random24(int w, int h, uint32_t seed) {
  // A fixed seed gives the same picture on every run, so failures can be reproduced.
  std::mt19937 rng(seed);
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) image.scanLine(y)[x] = static_cast<uint8_t>(rng());
  return image;
}

// Compares only the first bytesPerRow bytes of each row, so the unset padding bytes cannot make
// equal pictures differ.
bool SameScanLines(const QImage& a, const QImage& b, int bytesPerRow) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(bytesPerRow)) != 0) return false;
  return true;
}

}  // namespace

TEST(PixelBridge, TwentyFourBitRoundTripSwapsToBlueGreenRedAndBack) {
  const QImage original = Random24(7, 5, 1);
  TPixelBuffer buffer;
  ASSERT_TRUE(Bitmap24ToBuffer(buffer, original));
  EXPECT_EQ(buffer.Width, 7u);
  EXPECT_EQ(buffer.Height, 5u);
  // Four bytes per pixel plus eight: 7 * 5 * 4 = 140, so 148.
  EXPECT_EQ(buffer.DataSize, 7 * 5 * 4 + 8);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint8_t* rgb = original.constScanLine(y) + x * 3;
      // The first RGB888 byte (red) is expected in bits 16 to 23 and the third in the low byte,
      // with the top byte zero.
      EXPECT_EQ(At(buffer, x, y), uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]) << x << "," << y;
    }
  QImage back;
  BufferToBitmap24(buffer, back);
  EXPECT_EQ(back.format(), QImage::Format_RGB888);
  // 7 * 3 = 21 data bytes per row are compared.
  EXPECT_TRUE(SameScanLines(back, original, 7 * 3));
  EXPECT_EQ(back.pixel(3, 2), original.pixel(3, 2));
  FreePixelBuffer(buffer);
}

TEST(PixelBridge, ThirtyTwoBitBitmapsCarryAllFourBytes) {
  TPixelBuffer buffer;
  ASSERT_TRUE(AllocPixelBuffer(buffer, 3, 2, 0));
  // Writing six pixels through row 0 of a 3-wide buffer fills row 1 as well, which relies on rows
  // following each other with no gap; pixel 5 becomes 0xA0000000 + 0x00102030 * 6.
  for (int i = 0; i < 6; ++i) PixelRow(buffer, 0)[i] = 0xA0000000u + 0x00102030u * uint32_t(i + 1);
  QImage image;
  BufferToBitmap32(buffer, image);
  ASSERT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(1))[2], 0xA0000000u + 0x00102030u * 6);
  // Pixel (0, 0) holds 0xA0102030, read by RGB32 as red 0x10 and blue 0x30.
  EXPECT_EQ(qRed(image.pixel(0, 0)), 0x10);
  EXPECT_EQ(qBlue(image.pixel(0, 0)), 0x30);
  TPixelBuffer back;
  ASSERT_TRUE(BitmapToBuffer(back, image));
  // The buffer made from the bitmap has the eight extra bytes, 3 * 2 * 4 + 8 = 32, although the
  // source was allocated with none.
  EXPECT_EQ(back.DataSize, 3 * 2 * 4 + 8);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelRow(back, 0)[i], PixelRow(buffer, 0)[i]);
  FreePixelBuffer(back);
  FreePixelBuffer(buffer);
}

TEST(PixelBridge, OtherFormatsAreConvertedToTwentyFourBitsInPlace) {
  QImage indexed(5, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(255, 0, 0), qRgb(1, 2, 3)});
  // Every pixel takes index 1, colour (1, 2, 3); only (4, 2) is then set to index 0, pure red.
  indexed.fill(1);
  indexed.setPixel(4, 2, 0);
  TPixelBuffer buffer;
  ASSERT_TRUE(BitmapToBuffer(buffer, indexed));
  EXPECT_EQ(indexed.format(), QImage::Format_RGB888);  // the caller's bitmap changed
  // The colour is packed as 0x00RRGGBB with the top byte zero.
  EXPECT_EQ(At(buffer, 0, 0), 0x00010203u);
  EXPECT_EQ(At(buffer, 4, 2), 0x00FF0000u);
  FreePixelBuffer(buffer);
  QImage none;
  // A null image is refused and the buffer is left empty.
  EXPECT_FALSE(BitmapToBuffer(buffer, none));
  EXPECT_TRUE(buffer.Empty());
}

TEST(PixelBridge, CopiesIntoBitmapsAreClipped) {
  TPixelBuffer buffer;
  ASSERT_TRUE(AllocPixelBuffer(buffer, 10, 10, 0));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) PixelRow(buffer, y)[x] = uint32_t(y * 100 + x);
  QImage image(5, 5, QImage::Format_RGB32);
  image.fill(0u);
  // With the target origin at (-3, -2), image pixel (x, y) receives buffer pixel (x + 3, y + 2);
  // pixel (0, 0) gets 2 * 100 + 3 = 203.
  CopyRectToBitmap(buffer, -3, -2, image, 10, 10, 0, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x],
                uint32_t((y + 2) * 100 + x + 3));
  image.fill(0u);
  // The value fill(0u) leaves is read back rather than assumed.
  const uint32_t blank = reinterpret_cast<const uint32_t*>(image.constScanLine(0))[0];
  // Places the buffer's origin at (3, 4): buffer (0, 0) = 0 lands at (3, 4) and buffer (1, 0) = 1
  // at (4, 4); row 3 lies above the placement and keeps its fill.
  CopyBufferToBitmap(buffer, 3, 4, image);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(4))[3], 0u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(4))[4], 1u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(3))[4], blank);
  QImage wrongFormat(5, 5, QImage::Format_RGB888);
  wrongFormat.fill(Qt::black);
  CopyBufferToBitmap(buffer, 0, 0, wrongFormat);  // not 32-bit: left alone
  EXPECT_EQ(wrongFormat.pixel(1, 1), qRgb(0, 0, 0));
  FreePixelBuffer(buffer);
}

TEST(PixelBridge, FillAndClearBitmaps) {
  QImage image(4, 3, QImage::Format_RGB32);
  // The low three bytes come out reversed and the top byte is kept: 0x7F112233 becomes 0x7F332211.
  FillBitmap(0x7F112233u, image);  // 0xQQBBGGRR
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x], 0x7F332211u);
  // Clearing leaves a 0 x 0 image rather than a blank one of the old size.
  ClearBitmap(&image);
  EXPECT_EQ(image.width(), 0);
  EXPECT_EQ(image.height(), 0);
  ClearBitmap(nullptr);  // no bitmap: nothing
}

TEST(PixelBridge, PasteFromClipboardTakesAnImageOnly) {
  TPixelBuffer buffer;
  EXPECT_FALSE(PasteFromClipboard(buffer));  // no application yet
  // QGuiApplication keeps references to argc and argv, so both must outlive app.
  int argc = 1;
  char name[] = "pixel_bridge_uitest";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // Text on the clipboard is not an image, so paste must fail.
  QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
  EXPECT_FALSE(PasteFromClipboard(buffer));
  const QImage picture = Random24(9, 4, 2);
  QGuiApplication::clipboard()->setImage(picture);
  ASSERT_TRUE(PasteFromClipboard(buffer));
  ASSERT_EQ(buffer.Width, 9u);
  ASSERT_EQ(buffer.Height, 4u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(buffer, x, y), picture.pixel(x, y) & 0xFFFFFFu) << x << "," << y;
  FreePixelBuffer(buffer);
}
