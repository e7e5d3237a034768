/*
 * Checks the BMP reader and writer. WriteBmp24 turns a pixel buffer into a 24-bit file, and
 * ReadBmp24, ReadBmp24FromMemory, LoadBmp and LoadBmpFromMemory read one back. Other kinds of BMP
 * pass the same header checks before going to a general decoder installed with SetGeneralDecoder,
 * while 16- and 32-bit files are decoded without it. BmpPixelFormat and DepthOfPixelFormat map a
 * bare header to a depth.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/bmp_codec.h"
#include "tests/common/test_support.h"

namespace {

// Writes v little-endian, lowest byte first, as BMP header fields are stored.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 3 × 2 picture whose bytes are all distinct: pixel (x, y) = blue 10y+3x+1, green +1, red +2.
TPixelBuffer Picture3x2() {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, 3, 2, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = PixelAddress(b, x, y);
      p[0] = static_cast<uint8_t>(10 * y + 3 * x + 1);
      p[1] = static_cast<uint8_t>(p[0] + 1);
      p[2] = static_cast<uint8_t>(p[0] + 2);
      p[3] = 0xEE;  // dropped on writing, zero on reading
    }
  return b;
}

// The 78-byte file the 3 × 2 picture must give: header, then the bottom row first.
std::vector<uint8_t> Expected78() {
  std::vector<uint8_t> f(78, 0);
  f[0] = 'B';
  f[1] = 'M';
  // The header holds total size 78 at 2, pixel offset 54 at 10, info size 40 at 14, width at 18,
  // height at 22, planes at 26, bits at 28 and image size at 34. Each 9-byte row is padded to 12,
  // so 54 + 2 × 12 = 78.
  Put32(f, 2, 78);
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, 3);
  Put32(f, 22, 2);
  f[26] = 1;
  f[28] = 24;
  Put32(f, 34, 24);
  size_t at = 54;
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) f[at++] = static_cast<uint8_t>(10 * y + 3 * x + 1 + c);
    at += 3;  // padding
  }
  return f;
}

TEST(Bmp, ThreeByTwoIsThe78ByteFileAndReadsBack) {
  orvtest::TempDir dir;
  TPixelBuffer src = Picture3x2();
  const std::string file = (dir / "p.bmp").string();
  // WriteBmp24 returns 0 on success and 1 on failure, as the last test shows.
  ASSERT_EQ(WriteBmp24(file, src), 0);
  EXPECT_EQ(orvtest::ReadBytes(file), Expected78());

  TPixelBuffer back;
  ASSERT_TRUE(ReadBmp24(file, back));
  ASSERT_EQ(back.Width, 3u);
  ASSERT_EQ(back.Height, 2u);
  EXPECT_EQ(back.DataSize, 3 * 2 * 4 + 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint8_t* a = PixelAddress(src, x, y);
      const uint8_t* b = PixelAddress(back, x, y);
      EXPECT_EQ(std::memcmp(a, b, 3), 0) << x << "," << y;
      EXPECT_EQ(b[3], 0);
    }
  FreePixelBuffer(back);

  int depth = 0;
  ASSERT_TRUE(LoadBmp(file, back, &depth));
  // LoadBmp also reports the file's bit depth through the pointer.
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(back.Width, 3u);
  FreePixelBuffer(back);
  FreePixelBuffer(src);
}

TEST(Bmp, ReadsAtAnOffsetAndRoundTripsOddWidths) {
  orvtest::TempDir dir;
  // Rows of 3, 6, 15 and 51 bytes need 1, 2, 1 and 1 bytes of padding, so each width runs the
  // padding on both writing and reading.
  for (uint32_t w : {1u, 2u, 5u, 17u}) {
    TPixelBuffer src;
    ASSERT_TRUE(AllocPixelBuffer(src, w, 3, 0));
    // Every fourth byte is 0, so the whole buffer, alpha included, can match what the reader gives
    // back.
    for (uint32_t i = 0; i < w * 3 * 4; ++i) src.Pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i * 7);
    const auto file = dir / "w.bmp";
    ASSERT_EQ(WriteBmp24(file.string(), src), 0);
    // The same bytes behind a 100-byte prefix, read with the header offset.
    std::vector<uint8_t> bytes(100, 0xAB);
    const auto body = orvtest::ReadBytes(file);
    bytes.insert(bytes.end(), body.begin(), body.end());
    orvtest::WriteBytes(dir / "prefixed.bin", bytes);
    TPixelBuffer back;
    // The last argument tells the reader where the BMP begins in the file.
    ASSERT_TRUE(ReadBmp24((dir / "prefixed.bin").string(), back, 100)) << w;
    ASSERT_EQ(back.Width, w);
    EXPECT_EQ(std::memcmp(back.Pixels, src.Pixels, w * 3 * 4), 0) << w;
    FreePixelBuffer(back);
    FreePixelBuffer(src);
  }
}

// Headers whose real 32-bit values do not fit, or whose rows lie beyond the end of the file,
// are refused rather than cut to 16 bits and misread.
TEST(Bmp, RefusesHeadersThatDoNotFitOrRowsPastTheEnd) {
  struct Case {
    const char* what;
    size_t field;
    uint32_t value;
    size_t truncateTo;  // 0: keep all bytes
  };
  // Each case changes one field of the valid 78-byte file or cuts it short. The first three keep a
  // plausible low 16 bits, so a reader that truncated them would accept the file. 70 bytes end
  // inside the second row, and 40 bytes end inside the header.
  const Case cases[] = {
      {"width above 16 bits (low half 3)", 18, 0x00010003u, 0},
      {"height above 16 bits (low half 2)", 22, 0x00010002u, 0},
      {"data offset above 16 bits (low half 54)", 10, 0x00010036u, 0},
      {"zero width", 18, 0, 0},
      {"negative width", 18, 0xFFFFFFFDu, 0},
      {"rows end past the file", 22, 2, 70},
      {"huge height, tiny file", 22, 60000, 0},
      {"header only", 22, 2, 40},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = Expected78();
    Put32(file, c.field, c.value);
    if (c.truncateTo) file.resize(c.truncateTo);
    TPixelBuffer b;
    EXPECT_FALSE(ReadBmp24FromMemory(file.data(), file.size(), b)) << c.what;
    // A refused read must leave the buffer empty.
    EXPECT_TRUE(b.Empty()) << c.what;
    EXPECT_EQ(b.Width, 0u) << c.what;
    EXPECT_FALSE(LoadBmpFromMemory(file.data(), file.size(), b)) << c.what;
    EXPECT_TRUE(b.Empty()) << c.what;
  }
}

// A stand-in for the Qt reader: records calls and returns a 1 × 1 picture.
int g_generalCalls = 0;
bool CountingDecoder(const uint8_t*, size_t, TPixelBuffer& out) {
  ++g_generalCalls;
  // Any call yields a 1 × 1 picture, whatever the bytes.
  return AllocPixelBuffer(out, 1, 1, 8);
}

std::vector<uint8_t> Bmp8(int32_t width, int32_t height, uint32_t compression, std::vector<uint8_t> pixels) {
  // The header is 54 bytes, followed by an 8-byte palette of two entries, with the data offset at
  // 62 and the colours-used count at 46 set to 2.
  std::vector<uint8_t> f(54 + 8, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 10, 54 + 8);
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<uint32_t>(width));
  Put32(f, 22, static_cast<uint32_t>(height));
  f[26] = 1;
  f[28] = 8;
  Put32(f, 30, compression);
  Put32(f, 46, 2);
  f[54] = 0xFF;  // palette entry 0 blue, entry 1 black
  for (uint8_t v : pixels) f.push_back(v);
  // The size field is written last, once the pixel bytes are known.
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  return f;
}

TEST(Bmp, OtherKindsGoToTheGeneralReaderAfterTheHeaderChecks) {
  // Without an installed reader (the Qt-free build) such files load as nothing.
  SetGeneralDecoder(nullptr);
  const auto pal8 = Bmp8(4, 2, 0, std::vector<uint8_t>(8, 1));
  TPixelBuffer b;
  EXPECT_FALSE(LoadBmpFromMemory(pal8.data(), pal8.size(), b));

  SetGeneralDecoder(&CountingDecoder);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool decoded;
    int depth;
  };
  // 8-bit files, whether plain, RLE8 or top-down, are handed on and report depth 8 from their
  // header, although the decoder returns 1 × 1. The header checks refuse rows needing 400 bytes
  // where 8 exist, top-down RLE8, a width above 65535 and compression 5 first, so the counter
  // stays 0 for them.
  const Case cases[] = {
      {"8-bit", pal8, true, 8},
      {"RLE8", Bmp8(4, 2, 1, {4, 1, 0, 0, 4, 0, 0, 1}), true, 8},
      {"8-bit top-down", Bmp8(4, -2, 0, std::vector<uint8_t>(8, 1)), true, 8},
      {"8-bit rows past the end", Bmp8(4, 100, 0, std::vector<uint8_t>(8, 1)), false, 0},
      {"RLE8 top-down", Bmp8(4, -2, 1, {4, 1, 0, 1}), false, 0},
      {"width above 65535", Bmp8(70000, 1, 1, {0, 1}), false, 0},
      {"embedded PNG", Bmp8(4, 2, 5, std::vector<uint8_t>(8, 1)), false, 0},
  };
  for (const Case& c : cases) {
    g_generalCalls = 0;
    int depth = 0;
    EXPECT_EQ(LoadBmpFromMemory(c.file.data(), c.file.size(), b, &depth), c.decoded) << c.what;
    EXPECT_EQ(g_generalCalls, c.decoded ? 1 : 0) << c.what;
    if (c.decoded) {
      EXPECT_EQ(depth, c.depth) << c.what;
    }
    FreePixelBuffer(b);
  }
  SetGeneralDecoder(nullptr);
}

// 16- and 32-bit files are decoded without the general reader, every channel scaled to 0..255.
TEST(Bmp, SixteenAndThirtyTwoBitFilesScaleEveryChannel) {
  SetGeneralDecoder(nullptr);
  auto file = [](uint16_t bits, uint32_t compression, int32_t height, std::vector<uint32_t> masks,
                 std::vector<uint8_t> pixels) {
    // Any masks follow the 54-byte header, so the pixels begin at 54, or at 66 with three masks.
    // Each file is 2 pixels wide.
    std::vector<uint8_t> f(54, 0);
    for (uint32_t m : masks)
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(m >> (8 * i)));
    const size_t offset = f.size();
    for (uint8_t v : pixels) f.push_back(v);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 10, static_cast<uint32_t>(offset));
    Put32(f, 14, 40);
    Put32(f, 18, 2);
    Put32(f, 22, static_cast<uint32_t>(height));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    Put32(f, 30, compression);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int depth;
    uint32_t topLeft, topRight, bottomLeft;
  };
  // In the 555 file, 0x001F is blue 31 and scales to 0xFF. In the 565 file a negative height puts
  // the top row first: 0x07E0 is green 63 and gives 0x00FF00, and blue 16 of 31 gives 0x84. Masks
  // putting red in the lowest byte read bytes 1, 2, 3 as 0x010203, while the plain 32-bit file
  // reads blue, green, red and drops the fourth byte.
  const Case cases[] = {
      // 555: white, pure red (31), then (bottom row, first in the file) pure blue and 0.
      {"16-bit plain", file(16, 0, 2, {}, {0x1F, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x7C}), 15, 0xFFFFFF,
       0xFF0000, 0x0000FF},
      {"16-bit 565 top-down", file(16, 3, -2, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x10, 0x00, 0, 0, 0, 0}),
       16, 0x00FF00, 0x000084, 0},
      {"32-bit plain", file(32, 0, 1, {}, {1, 2, 3, 4, 5, 6, 7, 8}), 32, 0x030201, 0x070605, 0x030201},
      {"32-bit bit fields", file(32, 3, 1, {0xFF, 0xFF00, 0xFF0000}, {1, 2, 3, 4, 5, 6, 7, 8}), 32, 0x010203,
       0x050607, 0x010203},
  };
  for (const Case& c : cases) {
    TPixelBuffer b;
    int depth = 0;
    ASSERT_TRUE(LoadBmpFromMemory(c.bytes.data(), c.bytes.size(), b, &depth)) << c.what;
    EXPECT_EQ(depth, c.depth) << c.what;
    EXPECT_EQ(PixelRow(b, 0)[0], c.topLeft) << c.what;
    EXPECT_EQ(PixelRow(b, 0)[1], c.topRight) << c.what;
    EXPECT_EQ(PixelRow(b, static_cast<int32_t>(b.Height) - 1)[0], c.bottomLeft) << c.what;
    FreePixelBuffer(b);
  }
}

TEST(Bmp, PixelFormatOfHeaders) {
  // Builds a 66-byte header with the three channel masks at 54, 58 and 62.
  auto header = [](uint16_t bits, uint32_t compression, uint32_t red, uint32_t green, uint32_t blue) {
    std::vector<uint8_t> f(66, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 14, 40);
    Put32(f, 18, 1);
    Put32(f, 22, 1);
    f[28] = static_cast<uint8_t>(bits);
    Put32(f, 30, compression);
    Put32(f, 54, red);
    Put32(f, 58, green);
    Put32(f, 62, blue);
    return f;
  };
  struct Case {
    std::vector<uint8_t> h;
    int depth;
  };
  // A 16-bit file is 15 bits when plain or with 555 masks, and 16 bits with 565 masks. 1, 4 and 8
  // bits keep their count whatever the compression, and 2 bits is reported as 8.
  const Case cases[] = {
      {header(1, 0, 0, 0, 0), 1},
      {header(4, 2, 0, 0, 0), 4},
      {header(8, 1, 0, 0, 0), 8},
      {header(16, 0, 0, 0, 0), 15},
      {header(16, 3, 0x7C00, 0x3E0, 0x1F), 15},
      {header(16, 3, 0xF800, 0x7E0, 0x1F), 16},
      {header(24, 0, 0, 0, 0), 24},
      {header(32, 3, 0xFF0000, 0xFF00, 0xFF), 32},
      {header(2, 0, 0, 0, 0), 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DepthOfPixelFormat(BmpPixelFormat(c.h.data(), c.h.size())), c.depth) << int(c.h[28]);
}

TEST(Bmp, FailedWritesReportOneAndLeaveNoFile) {
  orvtest::TempDir dir;
  TPixelBuffer src = Picture3x2();
  // A file in a folder that does not exist cannot be created.
  EXPECT_EQ(WriteBmp24((dir / "missing" / "p.bmp").string(), src), 1);
  EXPECT_EQ(WriteBmp24(dir.path().string(), src), 1);  // the target is a folder
  // Writing to the folder's own path fails without removing the folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Neither failure leaves a file, even a partial one, behind.
  EXPECT_EQ(files, 0u);
  FreePixelBuffer(src);
}

}  // namespace
