// EXIF: the reader's fields in both byte orders, damaged blocks, and JPEGs carrying each of the
// eight orientations decoded upright (full and reduced, with the true size turned too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/exif_info.h"
#include "imaging/format_info.h"
#include "imaging/jpeg_codec.h"
#include "tests/common/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A TIFF writer just big enough for the tests: IFD0 with orientation, make, model and a link to an
// Exif IFD with exposure, f-number, ISO and the original date.
struct TTiffWriter {
  bool little;
  Bytes b;
  void U16(size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(little ? v : v >> 8);
    b[at + 1] = uint8_t(little ? v >> 8 : v);
  }
  void U32(size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (little ? 8 * i : 24 - 8 * i));
  }
  void Entry(size_t at, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(at, tag);
    U16(at + 2, type);
    U32(at + 4, count);
    if (type == 3 && count == 1)
      U16(at + 8, value);
    else
      U32(at + 8, value);
  }
};

Bytes ExifBlock(bool little, int orientation) {
  TTiffWriter w{little, {}};
  w.b = {uint8_t(little ? 'I' : 'M'), uint8_t(little ? 'I' : 'M')};
  w.U16(2, 42);
  w.U32(4, 8);
  // IFD0 at 8: 4 entries; data area from 8 + 2 + 48 + 4 = 62.
  w.U16(8, 4);
  w.Entry(10, 0x0112, 3, 1, uint32_t(orientation));
  w.Entry(22, 0x010F, 2, 6, 62);   // "Canon\0"
  w.Entry(34, 0x0110, 2, 13, 68);  // "Canon EOS 5D\0"
  w.Entry(46, 0x8769, 4, 1, 82);   // Exif IFD
  w.U32(58, 0);
  const char make[] = "Canon", model[] = "Canon EOS 5D";
  w.b.resize(82);
  std::copy(make, make + 6, w.b.begin() + 62);
  std::copy(model, model + 13, w.b.begin() + 68);
  // Exif IFD at 82: 4 entries; data from 82 + 2 + 48 + 4 = 136.
  w.U16(82, 4);
  w.Entry(84, 0x829A, 5, 1, 136);  // 1/125
  w.Entry(96, 0x829D, 5, 1, 144);  // 56/10
  w.Entry(108, 0x8827, 3, 1, 200);
  w.Entry(120, 0x9003, 2, 20, 152);
  w.U32(132, 0);
  w.U32(136, 1), w.U32(140, 125), w.U32(144, 56), w.U32(148, 10);
  const char date[] = "2021:06:30 14:05:09";
  w.b.resize(172);
  std::copy(date, date + 20, w.b.begin() + 152);
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), w.b.begin(), w.b.end());
  return app1;
}

TEST(Exif, ReadsTheFieldsInBothByteOrders) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const Bytes block = ExifBlock(little, 6);
    TExifInfo info;
    ASSERT_TRUE(ReadExifApp1(block.data(), block.size(), info));
    EXPECT_EQ(info.Orientation, 6);
    EXPECT_EQ(info.Make, "Canon");
    EXPECT_EQ(info.Model, "Canon EOS 5D");
    EXPECT_EQ(info.DateTime, "2021:06:30 14:05:09");
    EXPECT_EQ(info.Iso, 200u);
    EXPECT_EQ(ExifSummary(info), "Canon EOS 5D, 2021:06:30 14:05:09, 1/125 s, f/5.6, ISO 200");
  }
  TExifInfo other;
  other.Make = "NIKON";
  other.Model = "D90";
  other.ExposureNum = 2, other.ExposureDen = 1;
  EXPECT_EQ(ExifSummary(other), "NIKON D90, 2 s");
  EXPECT_EQ(ExifSummary(TExifInfo{}), "");
}

TEST(Exif, DamagedBlocksGiveWhatCouldBeReadAndNoMore) {
  const Bytes good = ExifBlock(true, 8);
  TExifInfo info;
  // Every cut of the block is read without reading past it (the address sanitizer run sees that).
  for (size_t n = 0; n <= good.size(); ++n) {
    ReadExifApp1(good.data(), n, info);
    EXPECT_GE(info.Orientation, 1);
    EXPECT_LE(info.Orientation, 8);
  }
  Bytes loop = good;
  loop[6 + 46 + 8] = 8;  // the Exif IFD link points back at IFD0
  EXPECT_TRUE(ReadExifApp1(loop.data(), loop.size(), info));
  EXPECT_EQ(info.Orientation, 8);
  Bytes badOrientation = ExifBlock(true, 9);
  EXPECT_TRUE(ReadExifApp1(badOrientation.data(), badOrientation.size(), info));
  EXPECT_EQ(info.Orientation, 1);
  const Bytes notExif = {'J', 'F', 'I', 'F', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  EXPECT_FALSE(ReadExifApp1(notExif.data(), notExif.size(), info));
}

// A 16 × 8 JPEG of four 8 × 4 quadrants: red, green (top), blue, white (bottom), with an EXIF
// block of the given orientation inserted after SOI.
Bytes OrientedJpeg(int orientation, bool little) {
  TPixelBuffer picture;
  EXPECT_TRUE(AllocPixelBuffer(picture, 16, 8, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      PixelRow(picture, y)[x] = y < 4 ? (x < 8 ? 0xFF0000u : 0x00FF00u) : (x < 8 ? 0x0000FFu : 0xFFFFFFu);
  Bytes jpeg;
  EXPECT_TRUE(CompressJpeg(picture, 95, jpeg));
  FreePixelBuffer(picture);
  const Bytes exif = ExifBlock(little, orientation);
  Bytes segment = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
  segment.insert(segment.end(), exif.begin(), exif.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// The nearest of the four quadrant colours.
char Colour(uint32_t v) {
  const int r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
  if (r > 128 && g > 128 && b > 128) return 'W';
  if (r > 128) return 'R';
  if (g > 128) return 'G';
  return 'B';
}

std::string Corners(const TPixelBuffer& p) {
  const int32_t w = int32_t(p.Width), h = int32_t(p.Height);
  return {Colour(PixelRow(p, 0)[0]), Colour(PixelRow(p, 0)[w - 1]), Colour(PixelRow(p, h - 1)[0]),
          Colour(PixelRow(p, h - 1)[w - 1])};
}

TEST(Exif, JpegsAreDecodedUpright) {
  // Stored corners are R G / B W; what each orientation shows (top-left, top-right, bottom-left,
  // bottom-right) and whether the sides swap.
  const struct {
    int orientation;
    const char* corners;
  } cases[] = {{1, "RGBW"}, {2, "GRWB"}, {3, "WBGR"}, {4, "BWRG"},
               {5, "RBGW"}, {6, "BRWG"}, {7, "WGBR"}, {8, "GWRB"}};
  orvtest::TempDir dir;
  for (const auto& c : cases)
    for (const bool little : {true, false}) {
      SCOPED_TRACE(std::to_string(c.orientation) + (little ? " II" : " MM"));
      const Bytes jpeg = OrientedJpeg(c.orientation, little);
      const bool swapped = c.orientation >= 5;
      TPixelBuffer picture;
      ASSERT_TRUE(LoadJpegFromMemory(jpeg.data(), jpeg.size(), picture, nullptr, true));
      EXPECT_EQ(picture.Width, swapped ? 8u : 16u);
      EXPECT_EQ(picture.Height, swapped ? 16u : 8u);
      EXPECT_EQ(Corners(picture), c.corners);
      FreePixelBuffer(picture);
      // The list's size probe reports the same upright size, with the hint of a previous walk too.
      for (int pass = 0; pass < 2; ++pass) {
        TProbeBytes probe(jpeg);
        TProbeResult r;
        ASSERT_TRUE(ProbeJpeg(probe, r));
        EXPECT_EQ(r.Width, swapped ? 8 : 16);
        EXPECT_EQ(r.Height, swapped ? 16 : 8);
      }
      // Reduced to half for a view that needs 4 × 8 of the upright picture: the true size is turned.
      const auto file = dir / "oriented.jpg";
      orvtest::WriteBytes(file, jpeg);
      TJpegDecodeOptions options;
      options.NeededSize = [](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) { nw = w / 2, nh = h / 2; };
      TJpegDecodeInfo info;
      ASSERT_TRUE(LoadJpegScaled(file.string(), picture, options, &info));
      EXPECT_EQ(info.Scale, 2);
      EXPECT_EQ(info.TrueWidth, swapped ? 8u : 16u);
      EXPECT_EQ(info.TrueHeight, swapped ? 16u : 8u);
      EXPECT_EQ(picture.Width, swapped ? 4u : 8u);
      EXPECT_EQ(picture.Height, swapped ? 8u : 4u);
      FreePixelBuffer(picture);
    }
}

TEST(Exif, ReadJpegExifFindsTheBlockOfAFile) {
  orvtest::TempDir dir;
  orvtest::WriteBytes(dir / "a.jpg", OrientedJpeg(3, false));
  TExifInfo info;
  ASSERT_TRUE(ReadJpegExif((dir / "a.jpg").string(), info));
  EXPECT_EQ(info.Orientation, 3);
  EXPECT_EQ(info.Model, "Canon EOS 5D");
  orvtest::WriteBytes(dir / "b.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0x00});
  EXPECT_FALSE(ReadJpegExif((dir / "b.jpg").string(), info));
  EXPECT_FALSE(ReadJpegExif((dir / "missing.jpg").string(), info));
}

}  // namespace
