/*
 * Checks GIF export in two ways. CropRows is tested on synthetic pictures for the row range it
 * keeps. Whole files written by WriteTextPictureGif are decoded again with giflib and checked for
 * size, palette size and exact colours. TPicture owns a pixel buffer filled with one colour, which
 * each test paints into before calling the exporter. DecodeGif turns every raster index into a
 * 0x00RRGGBB value through the global colour map, so decoded pixels compare directly with the
 * buffer's own pixels.
 */
#include "textreader/gif_export.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

struct TDecoded {
  int Width = 0, Height = 0, Colours = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB
};

// Reads a GIF with giflib: the first image, through the global colour map.
bool DecodeGif(const fs::path& path, TDecoded& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  // A file passes only if giflib reads it whole, it holds at least one image, and it has a global
  // colour map; local colour maps are never read.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    out.Width = gif->SWidth;
    out.Height = gif->SHeight;
    out.Colours = gif->SColorMap->ColorCount;
    // Only an image that covers the whole screen is accepted; otherwise ok turns false and the
    // pixel loop below does not run.
    ok = image.ImageDesc.Width == out.Width && image.ImageDesc.Height == out.Height;
    // RasterBits is read row by row, so index i is pixel (i % Width, i / Width).
    for (int i = 0; ok && i < out.Width * out.Height; ++i) {
      const GifColorType c = gif->SColorMap->Colors[image.RasterBits[i]];
      out.Pixels.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
    }
  }
  // Reached on success and on failure alike, once the file has opened.
  DGifCloseFile(gif, &error);
  return ok;
}

struct TPicture {
  TPixelBuffer Buffer;
  TPicture(uint32_t w, uint32_t h, uint32_t colour) {
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot return from a constructor.
    EXPECT_TRUE(AllocPixelBuffer(Buffer, w, h, 0));
    for (uint32_t y = 0; y < h; ++y) FillRow(y, colour);
  }
  ~TPicture() { FreePixelBuffer(Buffer); }
  void FillRow(uint32_t y, uint32_t colour) {
    for (uint32_t x = 0; x < Buffer.Width; ++x) PixelRow(Buffer, static_cast<int32_t>(y))[x] = colour;
  }
};

TEST(GifExport, CropRows) {
  struct Case {
    const char* name;
    uint32_t height;
    std::vector<uint32_t> inkRows;  // rows holding a dark pixel
    uint32_t top, bottom;
  };
  // Top is the first row kept and Bottom is one past the last, so ink on rows 6, 7 and 12 gives
  // 6..13. A blank picture keeps the one or two rows around its middle: height 6 gives 2..4 and
  // height 7 gives 3..4.
  const Case cases[] = {
      {"text in the middle", 20, {6, 7, 12}, 6, 13},
      {"ink on the first and last rows", 10, {0, 9}, 0, 10},
      // White on white: each side stops before the middle.
      {"blank, even height", 6, {}, 2, 4},
      {"blank, odd height", 7, {}, 3, 4},
      {"blank, smallest picture", 5, {}, 2, 3},
      {"ink only near the bottom", 12, {10}, 5, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture p(30, c.height, 0xFFFFFF);
    // Column 17 lies inside the 30-pixel width, and the dark value differs from the white
    // background.
    for (uint32_t row : c.inkRows) PixelRow(p.Buffer, static_cast<int32_t>(row))[17] = 0x101010;
    const TRowRange r = CropRows(p.Buffer);
    EXPECT_EQ(r.Top, c.top);
    EXPECT_EQ(r.Bottom, c.bottom);
  }
  // The colour that is cropped is the top-left pixel's, whatever it is.
  TPicture dark(8, 9, 0x000040);
  // Only row 2 differs from the top-left colour. Top stops there, while Bottom is 5, not 3, as the
  // crop from the bottom is held back like in the blank cases.
  dark.FillRow(2, 0xFFFFFF);
  EXPECT_EQ(CropRows(dark.Buffer).Top, 2u);
  EXPECT_EQ(CropRows(dark.Buffer).Bottom, 5u);
}

TEST(GifExport, WritesA32ColourGifOfTheCroppedRows) {
  orvtest::TempDir dir;
  // Rows 0..3 background; then a band of 300 colours (more than fit); then more background.
  TPicture p(300, 20, 0xC08080);
  // Rows 4..10 get a colour that changes along x, more colours than a 32-entry palette can hold.
  for (uint32_t y = 4; y < 11; ++y)
    for (uint32_t x = 0; x < 300; ++x)
      PixelRow(p.Buffer, static_cast<int32_t>(y))[x] = (x * 0x010203u) & 0xFFFFFF;
  const fs::path path = dir / "lines.gif";
  ASSERT_EQ(WriteTextPictureGif(path, p.Buffer), TGifError::kNone);
  TDecoded gif;
  ASSERT_TRUE(DecodeGif(path, gif));
  EXPECT_EQ(gif.Width, 300);
  EXPECT_EQ(gif.Height, 20 - 4 - 9);  // rows 4..10; the crop from the bottom stops at 9 rows
  EXPECT_LE(gif.Colours, 32);
  // Counting the distinct decoded colours shows that the pixels were mapped into the reduced
  // palette, beyond what the header's palette size says.
  EXPECT_LE(std::set<uint32_t>(gif.Pixels.begin(), gif.Pixels.end()).size(), 32u);
}

TEST(GifExport, TextColoursComeOutExactlyWithoutDithering) {
  orvtest::TempDir dir;
  // Background, ink and one shade between them, as drawn text has.
  TPicture p(64, 9, 0xC08080);
  for (uint32_t x = 0; x < 64; ++x) {
    // Row 3 cycles through three colours and row 5 alternates ink and background. Row 4 stays
    // background, so the crop keeps rows 3..5.
    PixelRow(p.Buffer, 3)[x] = x % 3 == 0 ? 0x6AB900 : x % 3 == 1 ? 0x000000 : 0x355C40;
    PixelRow(p.Buffer, 5)[x] = x % 2 ? 0x6AB900 : 0xC08080;
  }
  const fs::path path = dir / "text.gif";
  ASSERT_EQ(WriteTextPictureGif(path, p.Buffer), TGifError::kNone);
  TDecoded gif;
  ASSERT_TRUE(DecodeGif(path, gif));
  ASSERT_EQ(gif.Width, 64);
  ASSERT_EQ(gif.Height, 3);  // rows 3..5
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(gif.Pixels[static_cast<size_t>(y * 64 + x)], PixelRow(p.Buffer, y + 3)[x]) << x << "," << y;
}

TEST(GifExport, RefusesEmptyPicturesAndUnwritableFiles) {
  orvtest::TempDir dir;
  TPicture small(4, 5, 0);
  std::vector<uint8_t> bytes;
  // An empty range (top equal to bottom) and a range running past the 5-row picture are both
  // refused.
  EXPECT_EQ(EncodeGif(small.Buffer, {3, 3}, bytes), TGifError::kEmpty);
  EXPECT_EQ(EncodeGif(small.Buffer, {0, 6}, bytes), TGifError::kEmpty);
  EXPECT_EQ(EncodeGif(TPixelBuffer{}, {0, 1}, bytes), TGifError::kEmpty);
  // The refused calls leave the output vector untouched.
  EXPECT_TRUE(bytes.empty());
  // The folder does not exist, so creating the file fails.
  EXPECT_EQ(WriteTextPictureGif(dir / "no/such/folder.gif", small.Buffer), TGifError::kWrite);
}

}  // namespace
