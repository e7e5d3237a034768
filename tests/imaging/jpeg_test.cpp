/*
 * Tests the JPEG codec: round trips in best and fast modes, colour-space conversion on decode,
 * truncated and malformed input, save failures and quality clamping, large outputs, the choice of
 * reduced scale, spare-core detection from load-average text, reduced decoding and cancellation.
 * Encode writes files straight through libjpeg's memory destination, so decoder tests can use
 * colour spaces and progressive scans chosen by the test. Gradient, MaxDifference and
 * FourthBytesZero build and compare buffers of four bytes per pixel, with the first byte blue and
 * the third red. Every buffer a test allocates or receives is released with FreePixelBuffer.
 */
#include "imaging/jpeg_codec.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/common/test_support.h"

namespace {

// Encodes `pixels` (components per pixel as the colour space needs) with libjpeg directly, so the
// tests can make grayscale, CMYK and YCCK files the program itself never writes.
std::vector<uint8_t> Encode(int w, int h, J_COLOR_SPACE space, int components,
                            const std::vector<uint8_t>& pixels, bool adobeMarker = true,
                            bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output block itself and reports it through mem and size once compression
  // finishes; the block is copied into the vector and released with std::free.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  // jpeg_set_defaults picks the stored colour space from in_color_space, so it must come after the
  // input fields are set and before any override.
  jpeg_set_defaults(&c);
  // Forcing baseline keeps the quantisation tables 8-bit, and quality 98 keeps flat colours within
  // the ±3 tolerance the colour cases allow.
  jpeg_set_quality(&c, 98, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // Set after jpeg_set_defaults so it is not overwritten; the CMYK cases pair the marker with the
  // inverted reading of the same ink bytes.
  c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // libjpeg's row type is non-const, but jpeg_write_scanlines only reads the row. For a 16-wide,
    // 4-component picture, row 3 starts at byte 3 × 16 × 4 = 192.
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[static_cast<size_t>(c.next_scanline) * w * components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

// Blue ramps from 0 to 255 across the width and green down the height, while red stays at 128.
// Both sizes must be at least 2 because of the division by w − 1. For w = 67: x = 33 gives 33 ×
// 255 / 66 = 127, and x = 66 gives 255.
TPixelBuffer Gradient(uint32_t w, uint32_t h) {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 0));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = PixelAddress(b, static_cast<int32_t>(x), static_cast<int32_t>(y));
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>(128);
    }
  return b;
}

// All four bytes of each pixel are compared. b must be at least as large as a.
int MaxDifference(const TPixelBuffer& a, const TPixelBuffer& b) {
  int worst = 0;
  for (uint32_t i = 0; i < a.Width * a.Height * 4; ++i)
    worst = std::max(worst, std::abs(int(a.Pixels[i]) - int(b.Pixels[i])));
  return worst;
}

// Starts at index 3 and steps by 4, so it visits only the fourth byte of each pixel; decoders are
// expected to leave that byte zero.
bool FourthBytesZero(const TPixelBuffer& b) {
  for (uint32_t i = 3; i < b.Width * b.Height * 4; i += 4)
    if (b.Pixels[i] != 0) return false;
  return true;
}

TEST(Jpeg, SaveAndLoadInBothModes) {
  orvtest::TempDir dir;
  TPixelBuffer src = Gradient(67, 45);  // not a multiple of the block size
  const std::string file = (dir / "g.jpg").string();
  ASSERT_EQ(SaveJpeg(file, src, 95), 0);
  // The fast mode is allowed an error of 12 per byte against 8 in best mode.
  for (bool best : {true, false}) {
    TPixelBuffer back;
    int depth = 0;
    ASSERT_TRUE(LoadJpeg(file, back, &depth, best)) << best;
    EXPECT_EQ(depth, 24);
    ASSERT_EQ(back.Width, 67u);
    ASSERT_EQ(back.Height, 45u);
    EXPECT_TRUE(FourthBytesZero(back));
    EXPECT_LE(MaxDifference(src, back), best ? 8 : 12) << best;
    FreePixelBuffer(back);
  }
  // The stream form decodes the same bytes in best quality.
  TPixelBuffer viaStream, viaFile;
  ASSERT_TRUE(JpegFromStream(orvtest::ReadBytes(file), viaStream));
  ASSERT_TRUE(LoadJpeg(file, viaFile, nullptr, true));
  // An exact match is required, so the stream and file paths must decode identically.
  EXPECT_EQ(MaxDifference(viaStream, viaFile), 0);
  FreePixelBuffer(viaStream);
  FreePixelBuffer(viaFile);
  FreePixelBuffer(src);
}

// Grayscale, CMYK (plain and Adobe-inverted) and YCCK files decode to the colours they hold.
TEST(Jpeg, ColourSpacesGiveCorrectColours) {
  const int w = 16, h = 16;
  struct Case {
    const char* what;
    J_COLOR_SPACE space;
    int components;
    std::vector<uint8_t> pixel;  // as stored in the file
    bool adobe;
    int depth;
    uint8_t blue, green, red;
  };
  // Expected values for the inverted readings: {255, 0, 0, 255} means no cyan and no black with
  // full magenta and yellow, so red. The plain readings treat 255 as full ink, so 50% black (k =
  // 128) gives 255 − 128 = 127 in each channel.
  const Case cases[] = {
      {"gray", JCS_GRAYSCALE, 1, {90}, false, 8, 90, 90, 90},
      {"rgb red", JCS_RGB, 3, {230, 20, 10}, false, 24, 10, 20, 230},
      {"cmyk inverted (Adobe) red", JCS_CMYK, 4, {255, 0, 0, 255}, true, 24, 0, 0, 255},
      {"cmyk inverted (Adobe) dark blue", JCS_CMYK, 4, {0, 0, 255, 128}, true, 24, 128, 0, 0},
      {"cmyk plain green", JCS_CMYK, 4, {255, 0, 255, 0}, false, 24, 0, 255, 0},
      {"cmyk plain 50% black", JCS_CMYK, 4, {0, 0, 0, 128}, false, 24, 127, 127, 127},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels;
    // Repeats the single stored pixel w × h times, giving a flat picture.
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
    const auto bytes = Encode(w, h, c.space, c.components, pixels, c.adobe);
    for (bool best : {true, false}) {
      TPixelBuffer b;
      int depth = 0;
      ASSERT_TRUE(LoadJpegFromMemory(bytes.data(), bytes.size(), b, &depth, best)) << c.what;
      EXPECT_EQ(depth, c.depth) << c.what;
      // (7, 9) lies inside the flat area, where compression leaves the colour closest to what was
      // stored.
      const uint8_t* p = PixelAddress(b, 7, 9);
      EXPECT_NEAR(p[0], c.blue, 3) << c.what;
      EXPECT_NEAR(p[1], c.green, 3) << c.what;
      EXPECT_NEAR(p[2], c.red, 3) << c.what;
      EXPECT_TRUE(FourthBytesZero(b)) << c.what;
      FreePixelBuffer(b);
    }
  }
}

TEST(Jpeg, YcckFileDecodesToItsColours) {
  const int w = 8, h = 8;
  std::vector<uint8_t> pixels;
  // libjpeg converts CMYK input to YCCK when asked to store YCCK.
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {255, 0, 0, 255});
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  // Must follow jpeg_set_defaults, which would otherwise store the CMYK input as CMYK. The pixel
  // bytes match the inverted-red case above, so red is expected.
  jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, 98, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &pixels[c.next_scanline * w * 4];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  TPixelBuffer b;
  ASSERT_TRUE(LoadJpegFromMemory(mem, size, b, nullptr, true));
  // Freed only after decoding, because LoadJpegFromMemory reads directly from this block.
  std::free(mem);
  const uint8_t* p = PixelAddress(b, 3, 3);
  EXPECT_NEAR(p[0], 0, 3);
  EXPECT_NEAR(p[1], 0, 3);
  EXPECT_NEAR(p[2], 255, 3);
  FreePixelBuffer(b);
}

TEST(Jpeg, TruncatedFileKeepsWhatWasDecoded) {
  // Noise, so that the scan data is most of the file and a cut falls well after the headers.
  TPixelBuffer src = Gradient(64, 64);
  uint32_t seed = 7;
  for (uint32_t i = 0; i < 64 * 64 * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    // seed >> 25 lies in 0..127 and half a gradient byte lies in 0..127, so the sum is at most 254
    // and never wraps. The fourth byte stays 0.
    src.Pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : src.Pixels[i] / 2 + (seed >> 25));
  }
  std::vector<uint8_t> full;
  ASSERT_TRUE(CompressJpeg(src, 95, full));
  TPixelBuffer whole;
  ASSERT_TRUE(LoadJpegFromMemory(full.data(), full.size(), whole, nullptr, true));

  for (bool progressive : {false, true}) {
    std::vector<uint8_t> bytes = full;
    if (progressive) {
      std::vector<uint8_t> bgr;
      for (uint32_t i = 0; i < 64 * 64; ++i)
        bgr.insert(bgr.end(), {src.Pixels[i * 4 + 2], src.Pixels[i * 4 + 1], src.Pixels[i * 4]});
      bytes = Encode(64, 64, JCS_RGB, 3, bgr, false, true);
    }
    // Keeps two thirds of the bytes, so a 3000-byte file is cut to 2000. The loader must still
    // succeed and report the full 64 × 64 size.
    bytes.resize(bytes.size() * 2 / 3);
    TPixelBuffer part;
    ASSERT_TRUE(LoadJpegFromMemory(bytes.data(), bytes.size(), part, nullptr, true)) << progressive;
    ASSERT_EQ(part.Width, 64u);
    ASSERT_EQ(part.Height, 64u);
    // The top rows are intact in the baseline file.
    if (!progressive) {
      // 64 × 4 × 8 bytes is the first 8 rows, which must match the complete decode exactly.
      EXPECT_EQ(std::memcmp(part.Pixels, whole.Pixels, 64 * 4 * 8), 0);
    }
    FreePixelBuffer(part);
  }
  FreePixelBuffer(whole);
  FreePixelBuffer(src);
}

TEST(Jpeg, RefusesWhatCannotBeDecoded) {
  TPixelBuffer src = Gradient(32, 32);
  std::vector<uint8_t> good;
  ASSERT_TRUE(CompressJpeg(src, 90, good));
  FreePixelBuffer(src);

  // Finds the frame header (SOF0) so its size fields can be changed.
  size_t sof = 0;
  // Starting at 2 skips the start-of-image marker. The bound i + 9 < size guarantees that bytes
  // sof + 5 to sof + 8 exist. If no baseline frame marker is found, sof stays 0 and the assertion
  // stops the test.
  for (size_t i = 2; i + 9 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  ASSERT_NE(sof, 0u);
  // In the frame header, the two bytes after the precision byte hold the height, followed by two
  // for the width, both big-endian.
  auto withSize = [&](uint16_t w, uint16_t h) {
    std::vector<uint8_t> b = good;
    b[sof + 5] = static_cast<uint8_t>(h >> 8);
    b[sof + 6] = static_cast<uint8_t>(h);
    b[sof + 7] = static_cast<uint8_t>(w >> 8);
    b[sof + 8] = static_cast<uint8_t>(w);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The two oversized cases claim up to 20000 × 20000 × 4 = 1,600,000,000 bytes of pixels from a
  // file of a few hundred bytes; decoding must be refused.
  const Case cases[] = {
      {"empty", {}},
      {"not a JPEG", std::vector<uint8_t>(200, 0x42)},
      {"cut inside the header",
       std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(sof) + 4)},
      {"zero width", withSize(0, 32)},
      {"60000 x 60000 from a few hundred bytes", withSize(60000, 60000)},
      {"20000 x 20000 from a few hundred bytes", withSize(20000, 20000)},
  };
  for (const Case& c : cases) {
    TPixelBuffer b;
    EXPECT_FALSE(LoadJpegFromMemory(c.bytes.data(), c.bytes.size(), b, nullptr, true)) << c.what;
    // A failed load must leave no partial buffer behind.
    EXPECT_TRUE(b.Empty()) << c.what;
  }
  // A file that does not exist, and a file that is a folder.
  orvtest::TempDir dir;
  TPixelBuffer b;
  EXPECT_FALSE(LoadJpeg((dir / "none.jpg").string(), b, nullptr, true));
  // A directory path must fail like a missing file.
  EXPECT_FALSE(LoadJpeg(dir.path().string(), b, nullptr, true));
}

TEST(Jpeg, SaveFailuresAndQualityBounds) {
  orvtest::TempDir dir;
  TPixelBuffer src = Gradient(20, 10);
  // The parent folder "no" does not exist, so the save returns 1.
  EXPECT_EQ(SaveJpeg((dir / "no" / "x.jpg").string(), src, 75), 1);
  TPixelBuffer empty;
  EXPECT_EQ(SaveJpeg((dir / "e.jpg").string(), empty, 75), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "e.jpg"));
  // Quality outside 1..100 is clamped: 0 gives the same bytes as 1, 500 the same as 100.
  std::vector<uint8_t> q0, q1, q100, q500;
  ASSERT_TRUE(CompressJpeg(src, 0, q0));
  ASSERT_TRUE(CompressJpeg(src, 1, q1));
  ASSERT_TRUE(CompressJpeg(src, 100, q100));
  ASSERT_TRUE(CompressJpeg(src, 500, q500));
  // Clamping is shown by byte-identical output, not merely similar sizes.
  EXPECT_EQ(q0, q1);
  EXPECT_EQ(q100, q500);
  EXPECT_LT(q1.size(), q100.size());
  // An existing file is replaced whole.
  const auto file = dir / "r.jpg";
  // 100000 bytes of filler; a smaller size after saving shows the file was truncated, not
  // overwritten in place.
  orvtest::WriteBytes(file, std::vector<uint8_t>(100000, 7));
  ASSERT_EQ(SaveJpeg(file.string(), src, 75), 0);
  TPixelBuffer back;
  ASSERT_TRUE(LoadJpeg(file.string(), back, nullptr, true));
  EXPECT_LT(std::filesystem::file_size(file), 100000u);
  FreePixelBuffer(back);
  FreePixelBuffer(src);
}

TEST(Jpeg, LargePictureEncodesInManyChunks) {
  // Bigger than the encoder's first output chunk, so the output block has to grow.
  TPixelBuffer src;
  ASSERT_TRUE(AllocPixelBuffer(src, 600, 400, 0));
  uint32_t seed = 1;
  for (int32_t i = 0; i < 600 * 400 * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Random bytes, the fourth included, defeat compression, so quality 100 yields more than 64
    // KiB.
    src.Pixels[i] = static_cast<uint8_t>(seed >> 16);
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CompressJpeg(src, 100, bytes));
  EXPECT_GT(bytes.size(), 64u * 1024);
  TPixelBuffer back;
  ASSERT_TRUE(JpegFromStream(bytes, back));
  EXPECT_EQ(back.Width, 600u);
  FreePixelBuffer(back);
  FreePixelBuffer(src);
}

}  // namespace

namespace {

// A W × H picture in two flat halves (left blue-ish, right red-ish) written as a JPEG file.
std::filesystem::path WriteHalves(const orvtest::TempDir& dir, uint32_t w, uint32_t h) {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 0));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Adding x to the row pointer steps whole pixels, and the byte view then addresses blue at 0
      // and red at 2. With w = 203, columns 0 to 100 form the left half.
      uint8_t* p = reinterpret_cast<uint8_t*>(PixelRow(b, y) + x);
      p[0] = x < w / 2 ? 200 : 30;
      p[1] = 90;
      p[2] = x < w / 2 ? 40 : 220;
    }
  const auto file = dir / "halves.jpg";
  EXPECT_EQ(SaveJpeg(file.string(), b, 95), 0);
  FreePixelBuffer(b);
  return file;
}

}  // namespace

TEST(Jpeg, ScaleDenominatorIsTheLargestThatStillCovers) {
  struct Case {
    uint32_t w, h, needW, needH;
    unsigned want;
  };
  const Case cases[] = {
      {6000, 4000, 1000, 667, 4},                    // 1500 x 1000
      {6000, 4000, 750, 500, 8},                     // exactly 1/8
      {6000, 4000, 751, 500, 4},                     // one pixel more than 1/8 gives
      {6000, 4000, 6000, 4000, 1},                   // full size asked
      {203, 97, 26, 13, 8},                          // rounding up: ceil(203 / 8) = 26
      {203, 97, 27, 13, 4},        {1, 1, 1, 1, 8},  // a one-pixel picture stays one pixel at any scale
      {4000, 6000, 1000, 1600, 2},                   // the height decides
  };
  // Case 1: 1/8 of 6000 × 4000 gives 750 × 500, which falls short of the 1000 × 667 needed, while
  // 1/4 gives 1500 × 1000. Last case: 1/4 of the 6000 height gives 1500, below 1600, so 2 is
  // chosen.
  for (const Case& c : cases)
    EXPECT_EQ(JpegScaleDenominator(c.w, c.h, c.needW, c.needH), c.want)
        << c.w << "x" << c.h << " need " << c.needW << "x" << c.needH;
}

TEST(Jpeg, SpareCoreComesFromTheThreadsReadyToRunNow) {
  struct Case {
    const char* text;
    unsigned cores;
    bool want;
  };
  const Case cases[] = {
      {"1.80 1.90 2.00 1/130 383\n", 2, true},  // a high minute's average, but only the caller runs
      {"0.10 0.10 0.10 2/130 383\n", 2, false},  // someone else holds the other core now
      {"0.10 0.10 0.10 3/130 383\n", 4, true},
      {"0.10 0.10 0.10 12/130 383\n", 4, false},
      {"", 2, true},  // unreadable counts as idle
      {"0.10 0.10 0.10 x/130 383", 2, true},
      {"0.10 0.10", 2, true},
  };
  // The fourth field's running count includes the caller. A spare core is expected only while that
  // count is below the core count (1 < 2, 3 < 4), or when the field cannot be parsed.
  for (const Case& c : cases) EXPECT_EQ(SpareCoreInLoadavg(c.text, c.cores), c.want) << c.text;
}

TEST(Jpeg, ReducedDecodeKeepsTheTrueSizeAndColours) {
  orvtest::TempDir dir;
  const auto file = WriteHalves(dir, 203, 97);
  struct Case {
    uint32_t needW, needH;
    uint32_t gotW, gotH;
    int scale;
  };
  const Case cases[] = {
      {60, 20, 102, 49, 2}, {40, 20, 51, 25, 4}, {10, 10, 26, 13, 8}, {203, 97, 203, 97, 1}};
  for (const Case& c : cases) {
    TJpegDecodeOptions o;
    // The rule receives the true size before any scaling and writes back the minimum it needs.
    o.NeededSize = [&](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
      EXPECT_EQ(w, 203u);
      EXPECT_EQ(h, 97u);
      nw = c.needW;
      nh = c.needH;
    };
    TPixelBuffer b;
    TJpegDecodeInfo info;
    ASSERT_TRUE(LoadJpegScaled(file.string(), b, o, &info));
    EXPECT_EQ(b.Width, c.gotW);
    EXPECT_EQ(b.Height, c.gotH);
    EXPECT_EQ(info.Scale, c.scale);
    EXPECT_EQ(info.TrueWidth, 203u);
    EXPECT_EQ(info.TrueHeight, 97u);
    EXPECT_EQ(info.Depth, 24);
    // Away from the seam, each half keeps its colour and the fourth byte is 0.
    const auto* left = reinterpret_cast<const uint8_t*>(PixelRow(b, b.Height / 2) + 2);
    const auto* right = reinterpret_cast<const uint8_t*>(PixelRow(b, b.Height / 2) + (b.Width - 3));
    EXPECT_NEAR(left[0], 200, 6);
    EXPECT_NEAR(left[2], 40, 6);
    EXPECT_NEAR(right[0], 30, 6);
    EXPECT_NEAR(right[2], 220, 6);
    EXPECT_EQ(left[3], 0);
    FreePixelBuffer(b);
  }
  // Without a rule the picture comes out whole.
  TPixelBuffer b;
  TJpegDecodeInfo info;
  ASSERT_TRUE(LoadJpegScaled(file.string(), b, TJpegDecodeOptions{}, &info));
  EXPECT_EQ(b.Width, 203u);
  EXPECT_EQ(info.Scale, 1);
  FreePixelBuffer(b);
}

TEST(Jpeg, CancelledDecodeGivesNothing) {
  orvtest::TempDir dir;
  const auto file = WriteHalves(dir, 640, 480);
  // Cancel is already set before the call, so decoding stops with nothing. Clearing it lets the
  // same options decode the whole picture.
  std::atomic<bool> cancel{true};
  TJpegDecodeOptions o;
  o.Cancel = &cancel;
  TPixelBuffer b;
  EXPECT_FALSE(LoadJpegScaled(file.string(), b, o));
  EXPECT_TRUE(b.Empty());
  cancel = false;
  EXPECT_TRUE(LoadJpegScaled(file.string(), b, o));
  EXPECT_EQ(b.Width, 640u);
  FreePixelBuffer(b);
}
