#include "plugins/host_bitmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TBitmapFree {
  void operator()(OrvBitmap* b) const { FreeHostBitmap(b); }
};
using TBitmapPtr = std::unique_ptr<OrvBitmap, TBitmapFree>;

TBitmapPtr Make(int w, int h, int bits) {
  TBitmapPtr b(NewHostBitmap());
  EXPECT_EQ(b->resize(b.get(), w, h, bits), 1);
  return b;
}

TEST(HostBitmap, ResizeLaysOutRowsAndPalettes) {
  struct Case {
    int w, bits, stride, palette;
  } cases[] = {{3, 24, 12, 0}, {3, 32, 12, 0}, {9, 1, 4, 2}, {9, 4, 8, 16}, {5, 8, 8, 256}};
  for (const Case& c : cases) {
    TBitmapPtr b = Make(c.w, 2, c.bits);
    EXPECT_EQ(b->stride, c.stride) << c.bits;
    EXPECT_EQ(b->palette_count, c.palette) << c.bits;
    EXPECT_TRUE(BitmapWellFormed(*b));
  }
  TBitmapPtr b = Make(2, 2, 24);
  EXPECT_EQ(b->resize(b.get(), 2, 2, 16), 0);  // unsupported depth: unchanged
  EXPECT_EQ(b->resize(b.get(), -1, 2, 24), 0);
  EXPECT_EQ(b->resize(b.get(), 70000, 2, 24), 0);
  EXPECT_EQ(b->bits_per_pixel, 24);
  // What a careless plug-in could leave behind is refused, not read.
  OrvBitmap bad = *b;
  bad.stride = 1;
  TPixelBuffer out;
  EXPECT_FALSE(BitmapToBuffer(bad, out));
  bad = *b;
  bad.bits_per_pixel = 8;
  bad.palette = nullptr;
  EXPECT_FALSE(BitmapToBuffer(bad, out));
}

TEST(HostBitmap, ConversionsKeepTheColours) {
  TBitmapPtr src = Make(4, 1, 4);
  src->palette[0] = 0x000000;
  src->palette[1] = 0xFF0000;
  src->palette[2] = 0x00FF00;
  src->pixels[0] = 0x12;  // first pixel in the high half
  src->pixels[1] = 0x20;
  TPixelBuffer rgb;
  ASSERT_TRUE(BitmapToBuffer(*src, rgb));
  EXPECT_EQ(PixelRow(rgb, 0)[0], 0xFF0000u);
  EXPECT_EQ(PixelRow(rgb, 0)[1], 0x00FF00u);
  EXPECT_EQ(PixelRow(rgb, 0)[2], 0x00FF00u);
  EXPECT_EQ(PixelRow(rgb, 0)[3], 0x000000u);

  // 4 → 8 bits copies indices and palette; 4 → 24 bits looks the palette up.
  TBitmapPtr eight(NewHostBitmap());
  ASSERT_TRUE(ConvertBitmapFormat(*src, *eight, 8));
  EXPECT_EQ(eight->pixels[0], 1);
  EXPECT_EQ(eight->pixels[1], 2);
  EXPECT_EQ(eight->palette[2], 0x00FF00u);
  TBitmapPtr full(NewHostBitmap());
  ASSERT_TRUE(ConvertBitmapFormat(*src, *full, 24));
  EXPECT_EQ(full->pixels[0], 0x00);  // blue, green, red
  EXPECT_EQ(full->pixels[2], 0xFF);

  // 24 → 4 bits reduces to a palette that still tells red from green.
  TBitmapPtr four(NewHostBitmap());
  ASSERT_TRUE(ConvertBitmapFormat(*full, *four, 4));
  EXPECT_EQ(four->bits_per_pixel, 4);
  TPixelBuffer back;
  ASSERT_TRUE(BitmapToBuffer(*four, back));
  EXPECT_GT((PixelRow(back, 0)[0] >> 16) & 0xFF, 200u);
  EXPECT_GT((PixelRow(back, 0)[1] >> 8) & 0xFF, 200u);

  // 24 → 1 bit: black and white by brightness.
  TBitmapPtr one(NewHostBitmap());
  ASSERT_TRUE(ConvertBitmapFormat(*full, *one, 1));
  EXPECT_EQ(one->pixels[0] >> 4, 0b0110);  // red dark, green bright, green bright, black dark
  FreePixelBuffer(rgb);
  FreePixelBuffer(back);
}

}  // namespace
