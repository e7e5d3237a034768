// Lossless JPEG turns: each equals jpegtran's result byte for byte (skipped without jpegtran), a
// crop moves to block edges, and files that cannot be turned are refused.
#include "editor/lossless_jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/jpeg_codec.h"
#include "tests/common/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 48 × 32 JPEG (4:2:0, so 16 × 16 blocks) of gradients.
Bytes TestJpeg(uint32_t width = 48, uint32_t height = 32) {
  TPixelBuffer picture;
  // The pixel buffer is allocated at the requested size, so the same gradient serves the
  // whole-block 48 × 32 case and the 45 × 29 case with partial edge blocks.
  EXPECT_TRUE(AllocPixelBuffer(picture, width, height, 0));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      PixelRow(picture, int32_t(y))[x] = (x * 5) << 16 | (y * 7) << 8 | ((x + y) * 3 & 255);
  Bytes jpeg;
  EXPECT_TRUE(CompressJpeg(picture, 90, jpeg));
  FreePixelBuffer(picture);
  return jpeg;
}

TEST(LosslessJpeg, EveryTurnEqualsJpegtranByteForByte) {
  // The shell's command -v fails when jpegtran is not on the path, so the test is skipped rather
  // than failed.
  if (std::system("command -v jpegtran >/dev/null 2>&1") != 0) GTEST_SKIP() << "jpegtran is not installed";
  orvtest::TempDir dir;
  const struct {
    TLosslessTurn turn;
    const char* options;
  } cases[] = {{TLosslessTurn::Right90, "-rotate 90"},
               {TLosslessTurn::Left90, "-rotate 270"},
               {TLosslessTurn::Turn180, "-rotate 180"},
               {TLosslessTurn::MirrorHorizontal, "-flip horizontal"},
               {TLosslessTurn::MirrorVertical, "-flip vertical"}};
  // A size that fills whole blocks, and one with partial edge blocks (kept as jpegtran keeps them).
  for (const auto& size : {std::pair<uint32_t, uint32_t>{48, 32}, {45, 29}}) {
    const Bytes source = TestJpeg(size.first, size.second);
    orvtest::WriteBytes(dir / "in.jpg", source);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.options) + " " + std::to_string(size.first));
      // Both paths are single-quoted so that a temporary directory containing spaces still reaches
      // jpegtran as one argument.
      ASSERT_EQ(std::system(("jpegtran " + std::string(c.options) + " -outfile '" +
                             (dir / "ref.jpg").string() + "' '" + (dir / "in.jpg").string() + "'")
                                .c_str()),
                0);
      Bytes turned;
      std::string error;
      ASSERT_TRUE(TurnJpegLosslessly(source, c.turn, turned, error)) << error;
      // The turned bytes must equal the bytes jpegtran wrote to ref.jpg exactly, not merely decode
      // to the same picture.
      EXPECT_EQ(turned, orvtest::ReadBytes(dir / "ref.jpg"));
    }
  }
}

TEST(LosslessJpeg, CropMovesToBlockEdges) {
  const Bytes source = TestJpeg();
  TJpegBlockInfo info;
  ASSERT_TRUE(JpegBlockInfo(source, info));
  EXPECT_EQ(info.BlockWidth, 16);
  EXPECT_EQ(info.BlockHeight, 16);
  // x = 20 is floored to the block edge 16, and y = 5 to 0. The far edges 40 and 25 are kept, so
  // the width becomes 40 − 16 = 24 and the height 25 − 0 = 25.
  int x = 20, y = 5, w = 20, h = 20;
  ASSERT_TRUE(BlockAlignedCrop(info, x, y, w, h));
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{16, 0, 24, 25}));
  Bytes cropped;
  std::string error;
  // The same request, made through the crop turn, must give a file of the aligned size.
  ASSERT_TRUE(TurnJpegLosslessly(source, TLosslessTurn::Crop, cropped, error, 20, 5, 20, 20)) << error;
  TPixelBuffer picture;
  ASSERT_TRUE(LoadJpegFromMemory(cropped.data(), cropped.size(), picture, nullptr, true));
  EXPECT_EQ(picture.Width, 24u);
  EXPECT_EQ(picture.Height, 25u);
  FreePixelBuffer(picture);
  // x = 60 lies past the 48-pixel width, so both the alignment and the crop are refused.
  x = 60, y = 0, w = 5, h = 5;  // outside
  EXPECT_FALSE(BlockAlignedCrop(info, x, y, w, h));
  EXPECT_FALSE(TurnJpegLosslessly(source, TLosslessTurn::Crop, cropped, error, 60, 0, 5, 5));
}

TEST(LosslessJpeg, OnlyReadableJpegsWithoutATurningOrientationAreOffered) {
  const Bytes plain = TestJpeg();
  EXPECT_TRUE(CanTurnLosslessly(plain));
  // The same with an EXIF block of orientation 6 after SOI.
  const Bytes exif = {0xFF, 0xE1, 0,    34,   'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                      1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,  0, 0, 0, 0, 0};
  Bytes oriented = plain;
  oriented.insert(oriented.begin() + 2, exif.begin(), exif.end());
  EXPECT_FALSE(CanTurnLosslessly(oriented));
  Bytes upright = oriented;
  // The offset 2 + 4 + 6 + 8 + 2 + 8 is counted from the file start, where the block was inserted
  // after the two SOI bytes; writing 1 there gives an upright orientation.
  upright[2 + 4 + 6 + 8 + 2 + 8] = 1;  // the orientation value
  EXPECT_TRUE(CanTurnLosslessly(upright));
  // Ten bytes keep the start of the file but not a readable image.
  Bytes cut(plain.begin(), plain.begin() + 10);
  EXPECT_FALSE(CanTurnLosslessly(cut));
  EXPECT_FALSE(CanTurnLosslessly({}));
  Bytes out;
  std::string error;
  EXPECT_FALSE(TurnJpegLosslessly(cut, TLosslessTurn::Right90, out, error));
  // A refused turn also fills in an error message.
  EXPECT_FALSE(error.empty());
}

}  // namespace
