#include "imaging/format_info.h"

#include <cstring>
#include <filesystem>

#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

using orvtest::PutBe16;
using orvtest::PutBe32;
using orvtest::PutLe16;
using orvtest::PutLe32;

void Put(Bytes& b, size_t at, std::string_view s) {
  if (b.size() < at + s.size()) b.resize(at + s.size());
  std::memcpy(b.data() + at, s.data(), s.size());
}

Bytes Bmp(int32_t w, int32_t h, uint16_t depth, uint32_t infoSize = 40) {
  Bytes b(54, 0);
  Put(b, 0, "BM");
  PutLe32(b, 14, infoSize);
  PutLe32(b, 18, static_cast<uint32_t>(w));
  PutLe32(b, 22, static_cast<uint32_t>(h));
  PutLe16(b, 28, depth);
  return b;
}

// SOI, APP0 of 16 bytes, a DQT segment, optionally an unknown segment, then a frame header with
// `marker` (C0, C2, C3, C9 …) at a position that depends on `padding`.
Bytes Jpeg(uint8_t marker, uint16_t w, uint16_t h, uint8_t components, size_t padding = 0) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0};
  PutBe16(b, 4, 16);
  Put(b, 6, "JFIF");
  b.resize(20, 0);
  b.insert(b.end(), {0xFF, 0xDB});
  PutBe16(b, b.size(), 67);
  b.resize(b.size() + 65, 1);
  if (padding) {
    b.insert(b.end(), {0xFF, 0xED});
    PutBe16(b, b.size(), static_cast<uint32_t>(padding + 2));
    b.resize(b.size() + padding, 0);
  }
  b.insert(b.end(), {0xFF, marker});
  PutBe16(b, b.size(), 8 + 3u * components);
  b.push_back(8);
  PutBe16(b, b.size(), h);
  PutBe16(b, b.size(), w);
  b.push_back(components);
  b.resize(b.size() + 3u * components + 40, 0);
  return b;
}

Bytes Png(uint32_t w, uint32_t h, uint8_t bitDepth, uint8_t colourType) {
  Bytes b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  PutBe32(b, 8, 13);
  Put(b, 12, "IHDR");
  PutBe32(b, 16, w);
  PutBe32(b, 20, h);
  b.push_back(bitDepth);
  b.push_back(colourType);
  b.resize(33, 0);
  return b;
}

// A TIFF with the given (tag, type, value) entries in either byte order.
struct Entry {
  uint16_t tag, type;
  uint32_t value;
};
Bytes Tiff(bool little, const std::vector<Entry>& entries, size_t count = 0) {
  Bytes b;
  auto u16 = [&](size_t at, uint32_t v) { little ? PutLe16(b, at, v) : PutBe16(b, at, v); };
  auto u32 = [&](size_t at, uint32_t v) { little ? PutLe32(b, at, v) : PutBe32(b, at, v); };
  Put(b, 0, little ? "II" : "MM");
  u16(2, 42);
  u32(4, 8);
  const size_t n = count ? count : entries.size();
  u16(8, static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const Entry e = i < entries.size() ? entries[i] : Entry{300, 3, 0};
    const size_t at = 10 + i * 12;
    u16(at, e.tag);
    u16(at + 2, e.type);
    u32(at + 4, 1);
    if (e.type == 3)
      u16(at + 8, e.value);
    else if (e.type == 1)
      b.resize(at + 12, 0), b[at + 8] = static_cast<uint8_t>(e.value);
    else
      u32(at + 8, e.value);
    b.resize(at + 12, 0);
  }
  b.resize(b.size() + 4, 0);
  return b;
}

Bytes Avi(uint32_t usPerFrame, uint32_t frames, uint32_t w, uint32_t h) {
  Bytes b(224, 0);
  Put(b, 0, "RIFF");
  PutLe32(b, 4, 216);
  Put(b, 8, "AVI LIST");
  Put(b, 24, "avih");
  PutLe32(b, 32, usPerFrame);
  PutLe32(b, 48, frames);
  PutLe32(b, 64, w);
  PutLe32(b, 68, h);
  return b;
}

// A video sequence header (00 00 01 B3, 12-bit width and height, aspect 1:1, 25 frames a second,
// a bit rate and the marker bit) at `at` in 4 KB of zeros.
Bytes Mpeg(uint32_t w, uint32_t h, size_t at = 2078, size_t size = 4096) {
  Bytes b(size, 0);
  const uint8_t header[] = {0x00,
                            0x00,
                            0x01,
                            0xB3,
                            static_cast<uint8_t>(w >> 4),
                            static_cast<uint8_t>(((w & 15) << 4) | ((h >> 8) & 15)),
                            static_cast<uint8_t>(h),
                            0x13,
                            0xFF,
                            0xFF,
                            0xE0};
  std::memcpy(b.data() + at, header, sizeof header);
  return b;
}

// A 12-byte OS/2 header: 16-bit width and height, bit count at offset 24.
Bytes Os2Bmp(uint16_t w, uint16_t h, uint16_t depth) {
  Bytes b(26 + 3u * w * h + 4, 0);
  Put(b, 0, "BM");
  PutLe32(b, 10, 26);
  PutLe32(b, 14, 12);
  PutLe16(b, 18, w);
  PutLe16(b, 20, h);
  PutLe16(b, 22, 1);
  PutLe16(b, 24, depth);
  return b;
}

class FormatInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPictureTypes();
    SetJpegSofHint(0);
  }
  void TearDown() override { ResetPictureTypes(); }
  std::string Write(const std::string& name, const Bytes& b) {
    const auto p = dir_ / name;
    orvtest::WriteBytes(p, b);
    return p.string();
  }
  orvtest::TempDir dir_;
};

TEST_F(FormatInfo, PictureTexts) {
  Bytes pcx(128, 0);
  pcx[3] = 8;
  PutLe16(pcx, 8, 639);
  PutLe16(pcx, 10, 479);
  pcx[65] = 1;
  Bytes tga(18, 0);
  PutLe16(tga, 12, 200);
  PutLe16(tga, 14, 100);
  tga[16] = 32;
  Bytes gif(13, 0);
  Put(gif, 0, "GIF89a");
  PutLe16(gif, 6, 99);
  PutLe16(gif, 8, 77);
  gif[10] = 0xF7;
  Bytes pcx4 = pcx;
  pcx4[65] = 5;  // five planes
  Bytes tgaDeep = tga;
  tgaDeep[16] = 49;

  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {"a.bmp", Bmp(640, 480, 8), "640x480x8b bmp"},
      // Rows stored top-down have a negative height; the picture is no different.
      {"topdown.BMP", Bmp(640, -480, 8), "640x480x8b bmp"},
      {"v5.bmp", Bmp(20, -30, 32, 124), "20x30x32b bmp"},
      // The older 12-byte header has 16-bit sizes and its bit count at offset 24 (read as the
      // 40-byte kind it gave "127x1x0b").
      {"os2.bmp", Os2Bmp(127, 1, 24), "127x1x24b bmp"},
      {"os2pal.bmp", Os2Bmp(3, 2, 8), "3x2x8b bmp"},
      {"unknown-header.bmp", Bmp(640, 480, 8, 200), ""},
      {"deep.bmp", Bmp(10, 10, 33), ""},
      {"wide.bmp", Bmp(32768, 10, 24), ""},
      // A size above 16 bits shows nothing rather than its low 16 bits (65537 is not 1).
      {"wider.bmp", Bmp(65537, 10, 24), ""},
      {"negative-width.bmp", Bmp(-640, 480, 24), ""},
      {"notbmp.bmp", Png(1, 1, 8, 6), ""},
      {"a.jpg", Jpeg(0xC0, 800, 600, 3), "800x600x24b jpeg"},
      {"grey.JPEG", Jpeg(0xC1, 30, 20, 1), "30x20x8b jpeg"},
      {"prog.jpg", Jpeg(0xC2, 1024, 768, 3), "1024x768x24b jpeg"},
      {"lossless.jpg", Jpeg(0xC3, 64, 64, 3), ""},
      {"arith.jpg", Jpeg(0xC9, 64, 64, 3), ""},
      {"nocomp.jpg", Jpeg(0xC0, 64, 64, 0), ""},
      {"a.pcx", pcx, "640x480x8b "},
      {"b.PCC", pcx4, ""},
      {"a.tga", tga, "200x100x32b "},
      {"a.vst", tgaDeep, ""},
      {"rgba.png", Png(32, 16, 8, 6), "32x16x24b "},
      {"wide.png", Png(65537, 16, 8, 6), ""},
      {"pal.png", Png(32, 16, 4, 3), "32x16x4b "},
      {"grey16.png", Png(5, 5, 16, 0), "5x5x16b "},
      {"greyalpha.png", Png(5, 5, 8, 4), "5x5x8b "},
      {"deep.png", Png(5, 5, 32, 2), ""},  // 96 bits
      {"a.gif", gif, "99x77x8b "},
      {"a.tif", Tiff(true, {{256, 3, 300}, {257, 4, 200}, {262, 3, 2}}), "300x200x24b "},
      {"a.tiff", Tiff(false, {{256, 4, 300}, {257, 3, 200}, {258, 3, 8}, {262, 3, 1}}), "300x200x8b "},
      {"many.tif", Tiff(true, {{256, 3, 300}, {257, 3, 200}, {262, 3, 2}}, 101), ""},
      {"hundred.tif", Tiff(true, {{256, 3, 300}, {257, 3, 200}, {262, 3, 2}}, 100), "300x200x24b "},
      {"a.txt", Bmp(640, 480, 8), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureInfoText(Write(c.name, c.bytes)), c.text) << c.name;
  EXPECT_EQ(PictureInfoText((dir_ / "missing.bmp").string()), "");
  EXPECT_EQ(PictureInfoText(dir_.path().string()), "");

  // A type a plug-in reads is named by its extension; the preferred plug-in is set aside and kept.
  AddImageType("PNG", 3);
  AddImageType("PCX", 3);
  SetPreferredLoadPlugin(3);
  EXPECT_EQ(PictureInfoText(Write("rgba.png", Png(32, 16, 8, 6))), "32x16x24b png");
  EXPECT_EQ(PictureInfoText(Write("a.pcx", pcx)), "640x480x8b pcx");
  EXPECT_EQ(PreferredLoadPlugin(), 3);
}

TEST_F(FormatInfo, TiffDepthRules) {
  struct Case {
    uint32_t compression, photometric, bits, samples;
    int depth;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1},  {1, 1, 4, 1, 4},  {1, 3, 8, 1, 8},  {1, 3, 0, 1, 0}, {1, 2, 16, 3, 24},
      {1, 5, 8, 4, 32}, {1, 6, 8, 3, 24}, {1, 8, 8, 3, 24}, {1, 4, 1, 1, 0}, {6, 1, 8, 1, 8},
      {7, 2, 8, 3, 24}, {7, 6, 8, 3, 24}, {6, 5, 8, 4, 32}, {7, 0, 8, 1, 0}, {7, 3, 8, 1, 0},
  };
  for (bool little : {true, false}) {
    for (const Case& c : cases) {
      const Bytes b = Tiff(little, {{256, 3, 7},
                                    {257, 4, 9},
                                    {258, 3, c.bits},
                                    {259, 3, c.compression},
                                    {262, 1, c.photometric},
                                    {277, 3, c.samples}});
      TProbeBytes in(b);
      TProbeResult r;
      EXPECT_EQ(ProbeTiff(in, r), c.depth != 0) << c.compression << "/" << c.photometric;
      if (c.depth) {
        EXPECT_EQ(r.Depth, c.depth) << c.compression << "/" << c.photometric;
        EXPECT_EQ(r.Width, 7);
        EXPECT_EQ(r.Height, 9);
      }
    }
  }
  // Shorter than directory + 26 bytes, or a bad byte order mark.
  Bytes b = Tiff(true, {{256, 3, 7}, {257, 3, 9}, {262, 3, 2}});
  b.resize(8 + 25);
  TProbeBytes shortIn(b);
  TProbeResult r;
  EXPECT_FALSE(ProbeTiff(shortIn, r));
  b = Tiff(true, {{256, 3, 7}, {257, 3, 9}, {262, 3, 2}});
  b[1] = 'M';
  TProbeBytes mixed(b);
  EXPECT_FALSE(ProbeTiff(mixed, r));
}

TEST_F(FormatInfo, JpegHint) {
  // A walk records the frame header's position.
  const Bytes plain = Jpeg(0xC0, 640, 480, 3);
  const std::string a = Write("a.jpg", plain);
  EXPECT_EQ(PictureInfoText(a), "640x480x24b jpeg");
  const int64_t hint = JpegSofHint();
  EXPECT_EQ(hint, 20 + 69);

  // A file whose walk would fail (a non-FF byte where the second segment should start) but whose
  // frame header sits at the hinted position is recognised by the fast try.
  Bytes camera = Jpeg(0xC0, 320, 200, 3);
  camera[20] = 0x00;
  EXPECT_EQ(PictureInfoText(Write("b.jpg", camera)), "320x200x24b jpeg");
  SetJpegSofHint(0);
  EXPECT_EQ(PictureInfoText(Write("b.jpg", camera)), "");

  // The fast try's outcome is final, even a failure; the hint stays.
  SetJpegSofHint(hint);
  Bytes zero = Jpeg(0xC0, 0, 200, 3);
  EXPECT_EQ(PictureInfoText(Write("c.jpg", zero)), "");
  EXPECT_EQ(JpegSofHint(), hint);

  // No frame header at the hint: the walk runs and moves the hint.
  const Bytes padded = Jpeg(0xC2, 50, 40, 3, 100);
  EXPECT_EQ(PictureInfoText(Write("d.jpg", padded)), "50x40x24b jpeg");
  EXPECT_EQ(JpegSofHint(), hint + 104);

  // A hint beyond the end of a short file is not tried.
  SetJpegSofHint(1 << 20);
  EXPECT_EQ(PictureInfoText(a), "640x480x24b jpeg");
  EXPECT_EQ(JpegSofHint(), hint);
}

// The file reader answers every read as reading the bytes in memory would: inside its block,
// across the block's ends, at and past the end of the file, for files shorter and longer than a
// block.
TEST_F(FormatInfo, FileReadsMatchMemoryReads) {
  constexpr size_t kB = TProbeFile::kBlock;
  for (const size_t length : {size_t{0}, size_t{5}, kB - 1, kB, kB + 1, 3 * kB + 17}) {
    Bytes b(length);
    for (size_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const std::string name = Write("r" + std::to_string(length) + ".bin", b);
    TProbeBytes mem(b);
    const struct {
      uint64_t pos;
      size_t n;
    } reads[] = {{0, 4},      {2, 2},          {kB - 2, 4},      {kB, 4},         {kB + 5, 2 * kB},
                 {1, 3},      {length, 1},     {length - 1, 1},  {length - 1, 2}, {length, 0},
                 {0, length}, {length + 9, 1}, {kB * 2 + 3, kB}, {0, 2}};
    TProbeFile file(name);
    ASSERT_TRUE(file.IsOpen());
    for (const auto& r : reads) {
      Bytes got(r.n + 1, 0xAA), want(r.n + 1, 0xAA);
      const bool fromFile = file.ReadAt(r.pos, got.data(), r.n);
      const bool fromMemory = r.pos <= length && mem.ReadAt(r.pos, want.data(), r.n);
      EXPECT_EQ(fromFile, fromMemory) << length << " @" << r.pos << " +" << r.n;
      if (fromMemory) {
        EXPECT_EQ(got, want) << length << " @" << r.pos << " +" << r.n;
      }
    }
    EXPECT_EQ(file.Size(), static_cast<int64_t>(length));
    // The size asked first, before any read.
    TProbeFile fresh(name);
    EXPECT_EQ(fresh.Size(), static_cast<int64_t>(length));
    // And after a first read past the end, which tells nothing of where the end is.
    TProbeFile beyond(name);
    uint8_t byte = 0;
    EXPECT_FALSE(beyond.ReadAt(length + 100, &byte, 1));
    EXPECT_EQ(beyond.Size(), static_cast<int64_t>(length));
  }
  TProbeFile missing((dir_ / "none.jpg").string());
  EXPECT_FALSE(missing.IsOpen());
  uint8_t byte = 0;
  EXPECT_FALSE(missing.ReadAt(0, &byte, 1));
  EXPECT_EQ(missing.Size(), -1);
}

// A frame header beyond the first block (a large EXIF segment before it) is still found.
TEST_F(FormatInfo, JpegFrameBeyondTheFirstBlock) {
  const Bytes far = Jpeg(0xC0, 4000, 3000, 3, 3 * TProbeFile::kBlock);
  EXPECT_EQ(PictureInfoText(Write("far.jpg", far)), "4000x3000x24b jpeg");
}

TEST_F(FormatInfo, JpegStartsAndHostileWalks) {
  const uint8_t starts[][4] = {
      {0xFF, 0xD8, 0xFF, 0xE1}, {0xFF, 0xD8, 0xFF, 0xFE}, {0xFF, 0xD8, 0xFF, 0xEE}, {0xE1, 0xFF, 0xD8, 0xFF}};
  for (const auto& s : starts) {
    Bytes b = Jpeg(0xC0, 10, 10, 3);
    std::memcpy(b.data(), s, 4);
    TProbeBytes in(b);
    TProbeResult r;
    EXPECT_TRUE(ProbeJpeg(in, r));
  }
  // An Adobe (APP14) segment first, as CMYK files and many RGB files begin.
  Bytes adobe = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',
                 'b',  'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x02};
  const Bytes rest = Jpeg(0xC0, 4000, 3000, 4);
  adobe.insert(adobe.end(), rest.begin() + 20, rest.end());  // DQT and frame header
  EXPECT_EQ(PictureInfoText(Write("cmyk.jpg", adobe)), "4000x3000x24b jpeg");
  Bytes b = Jpeg(0xC0, 10, 10, 3);
  b[3] = 0xDB;  // FF D8 FF DB is not in the table
  TProbeBytes in(b);
  TProbeResult r;
  EXPECT_FALSE(ProbeJpeg(in, r));

  // Segments of length 0 step two bytes at a time through a megabyte of FF 00: the walk ends at
  // the end of the data.
  Bytes endless = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00};
  endless.resize(1 << 20, 0);
  for (size_t i = 4; i < endless.size(); i += 4) endless[i] = 0xFF, endless[i + 1] = 0xEE;
  TProbeBytes hostile(endless);
  EXPECT_FALSE(ProbeJpeg(hostile, r));
}

TEST_F(FormatInfo, VideoTexts) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  };
  Bytes notAvi = Avi(40000, 250, 320, 240);
  Put(notAvi, 8, "WAVE");
  const Case cases[] = {
      {"a.avi", Avi(40000, 250, 320, 240), "0:10  320x240 avi"},
      {"long.AVI", Avi(33367, 120000, 640, 480), "1:06:44  640x480 avi"},
      {"huge.avi", Avi(0xFFFFFFFF, 0xFFFFFFFF, 1, 1), "5124095573:38:39  1x1 avi"},
      {"wave.avi", notAvi, ""},
      {"short.avi", Bytes(71, 0), ""},
      {"a.mpg", Mpeg(352, 288), "352x288 mpg"},
      {"small.mpg", Mpeg(2, 288), ""},
      {"big.mpg", Mpeg(352, 2001), ""},
      {"edge.mpg", Mpeg(3, 2000), "3x2000 mpg"},
      {"short.mpg", Bytes(2084, 0), ""},
      {"a.mpeg", Mpeg(352, 288), ""},
      // The size is read at the sequence header, wherever it lies in the first 64 KB: at the start,
      // across the edge of a 4 KB block, far on; not beyond.
      {"start.mpg", Mpeg(720, 576, 0), "720x576 mpg"},
      {"edge-of-block.mpg", Mpeg(640, 480, 4090, 8192), "640x480 mpg"},
      {"far.mpg", Mpeg(320, 240, 60000, 61000), "320x240 mpg"},
      {"too-far.mpg", Mpeg(320, 240, 70000, 71000), ""},
      {"no-header.mpg", Bytes(8192, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VideoInfoText(Write(c.name, c.bytes)), c.text) << c.name;
  EXPECT_EQ(VideoInfoText((dir_ / "missing.avi").string()), "");

  // A start code whose fields are not those of a sequence header (aspect code 0, frame rate code 15,
  // the marker bit clear) is passed over for the real one after it.
  Bytes decoys = Mpeg(352, 288, 3000);
  const uint8_t bad[][11] = {{0, 0, 1, 0xB3, 0x50, 0x12, 0x3A, 0x03, 0xFF, 0xFF, 0xE0},
                             {0, 0, 1, 0xB3, 0x50, 0x12, 0x3A, 0x1F, 0xFF, 0xFF, 0xE0},
                             {0, 0, 1, 0xB3, 0x50, 0x12, 0x3A, 0x13, 0xFF, 0xFF, 0xC0}};
  for (size_t i = 0; i < 3; ++i) std::memcpy(decoys.data() + 100 + 20 * i, bad[i], 11);
  EXPECT_EQ(VideoInfoText(Write("decoys.mpg", decoys)), "352x288 mpg");

  // A program stream written by ffmpeg: the sequence header is near the start, and the bytes at
  // the old fixed offset 2082 would read as 1563 × 1952.
  EXPECT_EQ(VideoInfoText((orvtest::TestDataDir() / "media" / "mpeg1_352x288_ffmpeg.mpg").string()),
            "352x288 mpg");
}

TEST(DurationTextTest, Table) {
  const std::pair<int64_t, const char*> cases[] = {{0, "0:00"},       {5, "0:05"},         {59, "0:59"},
                                                   {65, "1:05"},      {600, "10:00"},      {3599, "59:59"},
                                                   {3605, "1:00:05"}, {36000, "10:00:00"}, {-3, "0:00"}};
  for (const auto& [s, text] : cases) EXPECT_EQ(DurationText(s), text) << s;
}

TEST(FormatInfoCorpus, KnownBmps) {
  ORV_REQUIRE_CORPUS("bmp/g");
  const auto g = orvtest::CorporaDir() / "bmp" / "g";
  EXPECT_EQ(PictureInfoText((g / "pal8.bmp").string()), "127x64x8b bmp");
  EXPECT_EQ(PictureInfoText((g / "rgb24.bmp").string()), "127x64x24b bmp");
  EXPECT_EQ(PictureInfoText((g / "pal1.bmp").string()), "127x64x1b bmp");
  EXPECT_EQ(PictureInfoText((g / "pal8topdown.bmp").string()), "127x64x8b bmp");
  EXPECT_EQ(PictureInfoText((g / "pal8os2.bmp").string()), "127x64x8b bmp");
}

// Every probe over every corpus file: no crash, no hang, plausible results.
TEST(FormatInfoCorpus, EveryFileEveryProbe) {
  if (orvtest::CorporaDir().empty()) GTEST_SKIP() << "corpora not present";
  using Probe = bool (*)(TProbeInput&, TProbeResult&);
  const Probe probes[] = {ProbeBmp, ProbeJpeg, ProbePcx, ProbeTga, ProbePng,
                          ProbeGif, ProbeTiff, ProbeAvi, ProbeMpeg};
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(orvtest::CorporaDir())) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string name = e.path().string();
    PictureInfoText(name);
    VideoInfoText(name);
    TProbeFile in(name);
    for (Probe p : probes) {
      TProbeResult r;
      if (p(in, r)) {
        EXPECT_GE(r.Width, 1) << name;
        EXPECT_LE(r.Width, 32767) << name;
        EXPECT_GE(r.Height, 1) << name;
      }
    }
  }
  EXPECT_GT(files, 100);
}

}  // namespace

// Over real files the file reader and the bytes in memory give every probe the same answer.
TEST(FormatInfoCorpus, FileAndMemoryProbesAgree) {
  if (orvtest::CorporaDir().empty()) GTEST_SKIP() << "corpora not present";
  using Probe = bool (*)(TProbeInput&, TProbeResult&);
  const Probe probes[] = {ProbeBmp, ProbeJpeg, ProbePcx, ProbeTga, ProbePng,
                          ProbeGif, ProbeTiff, ProbeAvi, ProbeMpeg};
  for (const auto& e : std::filesystem::recursive_directory_iterator(orvtest::CorporaDir())) {
    if (!e.is_regular_file() || e.file_size() > (64u << 20)) continue;
    const std::string name = e.path().string();
    const Bytes bytes = orvtest::ReadBytes(e.path());
    for (Probe p : probes) {
      SetJpegSofHint(0);
      TProbeFile file(name);
      TProbeResult a, b;
      const bool fromFile = p(file, a);
      SetJpegSofHint(0);
      TProbeBytes mem(bytes);
      const bool fromMemory = p(mem, b);
      EXPECT_EQ(fromFile, fromMemory) << name;
      if (fromFile && fromMemory) {
        EXPECT_EQ(a.Width, b.Width) << name;
        EXPECT_EQ(a.Height, b.Height) << name;
        EXPECT_EQ(a.Depth, b.Depth) << name;
        EXPECT_EQ(a.DurationSeconds, b.DurationSeconds) << name;
      }
    }
  }
}
