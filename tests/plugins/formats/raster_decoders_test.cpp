// The TGA and PCX decoders: files written by ImageMagick (skipped without `convert`) must give the
// pixels ImageMagick itself reads back; small hand-made files cover the layouts ImageMagick does
// not write (right-to-left rows, runs across row ends, 1-bit and 4-bit PCX, EGA planes); damaged
// and hostile files are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/formats/pcx_decoder.h"
#include "plugins/formats/tga_decoder.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A 5 × 3 picture of distinct colours as a binary PPM.
void WriteSource(const fs::path& file) {
  const uint8_t rgb[] = {255, 0,   0,   0,  255, 0,  0,   0,   255, 255, 255, 0,  0,   255, 255,
                         255, 0,   255, 10, 20,  30, 200, 100, 50,  0,   0,   0,  255, 255, 255,
                         128, 128, 128, 1,  2,   3,  250, 240, 230, 90,  80,  70, 60,  50,  40};
  Bytes bytes = {'P', '6', '\n', '5', ' ', '3', '\n', '2', '5', '5', '\n'};
  bytes.insert(bytes.end(), std::begin(rgb), std::end(rgb));
  orvtest::WriteBytes(file, bytes);
}

// What ImageMagick reads from `file` turned upright, as 0xAARRGGBB.
std::vector<uint32_t> ReadBackByConvert(const fs::path& file, const fs::path& raw) {
  if (!Shell("convert '" + file.string() + "' -auto-orient -depth 8 rgba:'" + raw.string() + "'")) return {};
  const Bytes b = orvtest::ReadBytes(raw);
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < b.size(); i += 4)
    out.push_back((uint32_t{b[i + 3]} << 24) | (uint32_t{b[i]} << 16) | (uint32_t{b[i + 1]} << 8) | b[i + 2]);
  return out;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

using Decoder = bool (*)(const uint8_t*, size_t, TRasterPicture&, uint64_t);

struct TConvertCase {
  const char* options;
  const char* ext;
  int depth;      // the depth the decoder must report
  int tolerance;  // per channel (5-bit channels are widened differently)
};

TEST(RasterDecoders, FilesWrittenByImageMagickGiveThePixelsItReadsBack) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  orvtest::TempDir dir;
  WriteSource(dir / "source.ppm");
  const TConvertCase cases[] = {
      {"", "tga", 24, 0},                               // uncompressed, bottom-up
      {"-compress RLE", "tga", 24, 0},                  // run-length, bottom-up
      {"-orient TopLeft", "tga", 24, 0},                // top-down
      {"-compress RLE -orient TopLeft", "tga", 24, 0},  // run-length, top-down
      {"-alpha on -channel A -evaluate set 50% +channel", "tga", 32, 0},
      {"-alpha on -channel A -evaluate set 50% +channel -compress RLE", "tga", 32, 0},
      {"-type Palette", "tga", 8, 0},  // colour-mapped
      {"-type Palette -compress RLE", "tga", 8, 0},
      {"-type Grayscale", "tga", 8, 0},
      {"-depth 5", "tga", 16, 1},  // 16 bits a pixel
      {"-depth 5 -compress RLE", "tga", 16, 1},
      {"", "pcx", 24, 0},                      // three 8-bit planes
      {"-type Palette", "pcx", 8, 0},          // palette at the end
      {"-type TrueColorAlpha", "pcx", 32, 0},  // four planes
  };
  for (const TConvertCase& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + c.options);
    const fs::path file = dir / (std::string("out.") + c.ext);
    ASSERT_TRUE(
        Shell("convert '" + (dir / "source.ppm").string() + "' " + c.options + " '" + file.string() + "'"));
    const std::vector<uint32_t> expected = ReadBackByConvert(file, dir / "back.raw");
    ASSERT_EQ(expected.size(), 15u);
    const Bytes bytes = orvtest::ReadBytes(file);
    const Decoder decode = std::string(c.ext) == "tga" ? &DecodeTga : &DecodePcx;
    TRasterPicture picture;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), picture, kDefaultMaxRasterPixels)) << picture.Error;
    EXPECT_EQ(picture.Width, 5u);
    EXPECT_EQ(picture.Height, 3u);
    EXPECT_EQ(picture.Depth, c.depth);
    ASSERT_EQ(picture.Pixels.size(), 15u);
    for (size_t i = 0; i < 15; ++i)
      EXPECT_LE(ChannelDistance(picture.Pixels[i], expected[i]), c.tolerance) << "pixel " << i;
  }
}

// ----- hand-made TGA files

Bytes TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t bits, uint8_t descriptor) {
  Bytes b(18, 0);
  b[2] = type;
  orvtest::PutLe16(b, 12, w);
  orvtest::PutLe16(b, 14, h);
  b[16] = bits;
  b[17] = descriptor;
  return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TFixture {
  const char* name;
  Bytes file;
  uint32_t width, height;
  std::vector<uint32_t> pixels;  // top row first
};

TEST(RasterDecoders, HandMadeTgaLayoutsGiveTheRightPixels) {
  const uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
  Bytes mapped = TgaHeader(1, 2, 2, 8, 0x20);
  mapped[1] = 1;
  orvtest::PutLe16(mapped, 3, 2);  // the map starts at index 2
  orvtest::PutLe16(mapped, 5, 2);
  mapped[7] = 24;
  const TFixture fixtures[] = {
      // A run of three crosses the end of the first row; then a raw packet of one.
      {"run across rows",
       Concat(TgaHeader(10, 2, 2, 24, 0x20), {0x82, 0, 0, 255, 0x00, 255, 0, 0}),
       2,
       2,
       {R, R, R, B}},
      // Bottom-up and right-to-left: the first stored pixel is the bottom-right one.
      {"bottom-up right-to-left",
       Concat(TgaHeader(2, 2, 2, 24, 0x10), {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
       2,
       2,
       {W, B, G, R}},
      // 16 bits with one attribute bit: the second pixel is transparent.
      {"16-bit with alpha bit",
       Concat(TgaHeader(2, 2, 1, 16, 0x21), {0x00, 0xFC, 0x1F, 0x00}),
       2,
       1,
       {0xFFFF0000u, 0x000000FFu}},
      {"colour map from index 2", Concat(mapped, {0, 0, 255, 255, 0, 0, 2, 3, 3, 2}), 2, 2, {R, B, B, R}},
      // Grey with alpha, run-length.
      {"grey and alpha",
       Concat(TgaHeader(11, 2, 1, 16, 0x28), {0x81, 0x80, 0x40}),
       2,
       1,
       {0x40808080u, 0x40808080u}},
  };
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    TRasterPicture picture;
    ASSERT_TRUE(DecodeTga(f.file.data(), f.file.size(), picture)) << picture.Error;
    EXPECT_EQ(picture.Width, f.width);
    EXPECT_EQ(picture.Height, f.height);
    EXPECT_EQ(picture.Pixels, f.pixels);
  }
}

// ----- hand-made PCX files

// A PCX header; `palette16` fills the header's 16-entry palette.
Bytes PcxHeader(uint8_t bits, uint8_t planes, uint16_t w, uint16_t h, uint16_t bytesPerLine,
                uint8_t encoding = 1) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = encoding;
  b[3] = bits;
  orvtest::PutLe16(b, 8, w - 1);
  orvtest::PutLe16(b, 10, h - 1);
  b[65] = planes;
  orvtest::PutLe16(b, 66, bytesPerLine);
  const uint8_t ega[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::copy(std::begin(ega), std::end(ega), b.begin() + 16);  // entries 0..4: black R G B white
  return b;
}

// Run-length bytes: every value written as a run of one (what many writers do above 0xBF).
Bytes PcxRle(const Bytes& raw) {
  Bytes out;
  for (const uint8_t v : raw) out.insert(out.end(), {0xC1, v});
  return out;
}

TEST(RasterDecoders, HandMadePcxLayoutsGiveTheRightPixels) {
  const uint32_t K = 0xFF000000u, R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
  // 4 bits in one plane: indices 1 2 3 4 0 (high nibble first), one line.
  const Bytes fourBit = Concat(PcxHeader(4, 1, 5, 1, 4), PcxRle({0x12, 0x34, 0x00, 0x00}));
  // 1 bit × 4 planes: pixel x takes bit x of plane p as bit p of its index.
  // Indices 1 2 3 4 0: red, green, blue, white, black.
  const Bytes ega = Concat(PcxHeader(1, 4, 5, 1, 2), PcxRle({0xA0, 0, 0x60, 0, 0x10, 0, 0, 0}));
  // 1 bit monochrome over two lines of two bytes, with a run of three 0xFF crossing the line end:
  // the bits past the ninth pixel are padding.
  const Bytes mono = Concat(PcxHeader(1, 1, 9, 2, 2), {0xC3, 0xFF, 0x00});
  // Uncompressed 8-bit with a palette at the end.
  Bytes eight = Concat(PcxHeader(8, 1, 3, 1, 4, 0), {2, 1, 0, 0});
  eight.push_back(0x0C);
  Bytes pal(768, 0);
  pal[3] = 255;      // 1: red
  pal[6 + 2] = 255;  // 2: blue
  eight = Concat(eight, pal);
  const TFixture fixtures[] = {
      {"4-bit one plane", fourBit, 5, 1, {R, G, B, W, K}},
      {"EGA planes", ega, 5, 1, {R, G, B, W, K}},
      {"monochrome", mono, 9, 2, {W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, K}},
      {"8-bit uncompressed", eight, 3, 1, {B, R, K}},
  };
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    TRasterPicture picture;
    ASSERT_TRUE(DecodePcx(f.file.data(), f.file.size(), picture)) << picture.Error;
    EXPECT_EQ(picture.Width, f.width);
    EXPECT_EQ(picture.Height, f.height);
    EXPECT_EQ(picture.Pixels, f.pixels);
  }
}

TEST(RasterDecoders, DamagedAndHostileFilesAreRefused) {
  const Bytes tga = Concat(TgaHeader(2, 2, 2, 24, 0), Bytes(12, 7));
  const Bytes pcx = Concat(PcxHeader(8, 3, 2, 2, 2), PcxRle(Bytes(12, 7)));
  struct TCase {
    const char* name;
    Decoder decode;
    Bytes file;
  };
  Bytes badMapIndex = TgaHeader(1, 1, 1, 8, 0);
  badMapIndex[1] = 1;
  orvtest::PutLe16(badMapIndex, 5, 1);
  badMapIndex[7] = 24;
  badMapIndex = Concat(badMapIndex, {1, 2, 3, 9});
  Bytes reversedBox = PcxHeader(8, 3, 2, 2, 2);
  orvtest::PutLe16(reversedBox, 4, 10);  // xMin above xMax
  const TCase cases[] = {
      {"TGA cut by one byte", &DecodeTga, Bytes(tga.begin(), tga.end() - 1)},
      {"TGA header only", &DecodeTga, TgaHeader(10, 2, 2, 24, 0)},
      // 65535 × 65535 declared over a few bytes of run-length data.
      {"TGA huge with little data", &DecodeTga,
       Concat(TgaHeader(10, 65535, 65535, 32, 0), {0xFF, 1, 2, 3, 4})},
      {"TGA unknown type", &DecodeTga, Concat(TgaHeader(4, 2, 2, 24, 0), Bytes(12, 7))},
      {"TGA 12-bit pixels", &DecodeTga, Concat(TgaHeader(2, 2, 2, 12, 0), Bytes(12, 7))},
      {"TGA index outside the map", &DecodeTga, badMapIndex},
      {"TGA empty", &DecodeTga, {}},
      {"PCX cut in the run-length data", &DecodePcx, Bytes(pcx.begin(), pcx.end() - 3)},
      {"PCX huge with little data", &DecodePcx, Concat(PcxHeader(8, 3, 65535, 65535, 65535), {0xFF, 0xFF})},
      {"PCX reversed box", &DecodePcx, reversedBox},
      {"PCX line shorter than the picture", &DecodePcx, Concat(PcxHeader(8, 1, 8, 1, 4), Bytes(16, 0xC1))},
      {"PCX 2 bits in 3 planes", &DecodePcx, Concat(PcxHeader(2, 3, 2, 2, 2), Bytes(32, 1))},
      {"PCX wrong signature", &DecodePcx, Concat(Bytes{0x0B}, Bytes(pcx.begin() + 1, pcx.end()))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRasterPicture picture;
    EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), picture, kDefaultMaxRasterPixels));
    EXPECT_FALSE(picture.Error.empty());
    EXPECT_TRUE(picture.Pixels.empty());
  }
  // The same files intact decode, and the pixel limit refuses them.
  TRasterPicture picture;
  EXPECT_TRUE(DecodeTga(tga.data(), tga.size(), picture, 4));
  EXPECT_TRUE(DecodePcx(pcx.data(), pcx.size(), picture, 4));
  EXPECT_FALSE(DecodeTga(tga.data(), tga.size(), picture, 3));
  EXPECT_FALSE(DecodePcx(pcx.data(), pcx.size(), picture, 3));
}

}  // namespace
