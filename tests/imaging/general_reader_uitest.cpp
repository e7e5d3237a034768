// The Qt general reader installed into the core: BMPs of every kind, the corpora with their
// reference renderings, the hostile fixtures, and the QImage forms of loading and saving.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "imaging/bmp_codec.h"
#include "imaging/decode_limits.h"
#include "imaging/format_info.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/qt/general_reader.h"
#include "imaging/qt/picture_bitmap.h"
#include "tests/common/allocation_meter.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;

class GeneralReader : public ::testing::Test {
 protected:
  // The reader, the cache and the pixel limit are process-wide, so each test starts from an
  // installed general reader and an empty cache; otherwise a picture cached by an earlier test
  // could answer a load here.
  void SetUp() override {
    InstallGeneralReader();
    PictureCache().Clear();
  }
  // Resets the process-wide decoder and pixel limit, because tests here lower the limit and a
  // lowered limit would refuse pictures in later tests.
  void TearDown() override {
    SetGeneralDecoder(nullptr);
    SetDecodedPixelLimit(kDefaultDecodedPixelLimit);
    PictureCache().Clear();
  }
};

// Writes v little-endian into b[at..at+3], which must already exist; for example 0x00000042
// becomes 42 00 00 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 4 × 2 BMP with a three-colour palette (blue, green, red) and the given pixel bytes.
std::vector<uint8_t> PaletteBmp(uint16_t bits, uint32_t compression, int32_t height,
                                std::vector<uint8_t> pixels) {
  // 14 bytes of file header plus a 40-byte information header, all zero until filled in below.
  std::vector<uint8_t> f(54, 0);
  // Palette entries are blue, green, red, reserved, so index 0 is blue, 1 is green and 2 is red.
  const uint8_t palette[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  for (uint8_t v : palette) f.push_back(v);
  // The pixels start right after the three entries, at 54 + 12 = 66.
  const size_t offset = f.size();
  for (uint8_t v : pixels) f.push_back(v);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  Put32(f, 10, static_cast<uint32_t>(offset));
  Put32(f, 14, 40);
  Put32(f, 18, 4);
  // A negative height marks rows stored top-down; a positive one stores the bottom row first.
  Put32(f, 22, static_cast<uint32_t>(height));
  f[26] = 1;
  f[28] = static_cast<uint8_t>(bits);
  Put32(f, 30, compression);
  Put32(f, 34, static_cast<uint32_t>(pixels.size()));
  // Declares exactly three colours, so any index above 2 lies outside the palette.
  Put32(f, 46, 3);
  return f;
}

// Row 0 is the top of the picture, which is why the expectations below are listed top row first.
uint32_t Colour(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x]; }

TEST_F(GeneralReader, PaletteAndRleBmpsReportTheirDepth) {
  constexpr uint32_t B = 0x0000FF, G = 0x00FF00, R = 0xFF0000;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int depth;
    uint32_t expected[2][4];  // top row first
  };
  // Bottom-up 8-bit trace: the first stored row 0,1,2,0 is the bottom row B,G,R,B and 2,2,1,1 is
  // the top row R,R,G,G. Each 4-bit row is two bytes padded to four, so 0x01,0x20 gives 0,1,2,0.
  const Case cases[] = {
      {"8-bit", PaletteBmp(8, 0, 2, {0, 1, 2, 0, 2, 2, 1, 1}), 8, {{R, R, G, G}, {B, G, R, B}}},
      {"8-bit top-down", PaletteBmp(8, 0, -2, {0, 1, 2, 0, 2, 2, 1, 1}), 8, {{B, G, R, B}, {R, R, G, G}}},
      // RLE8: a run of four 2s, end of line, then four literal pixels, end of picture.
      {"RLE8", PaletteBmp(8, 1, 2, {4, 2, 0, 0, 0, 4, 0, 1, 1, 0, 0, 1}), 8, {{B, G, G, B}, {R, R, R, R}}},
      // RLE4: a run of four pixels alternating 1 and 0, end of line, a run of 2s, end of picture.
      {"RLE4", PaletteBmp(4, 2, 2, {4, 0x10, 0, 0, 4, 0x22, 0, 1}), 4, {{R, R, R, R}, {G, B, G, B}}},
      {"4-bit", PaletteBmp(4, 0, 2, {0x01, 0x20, 0, 0, 0x22, 0x11, 0, 0}), 4, {{R, R, G, G}, {B, G, R, B}}},
  };
  for (const Case& c : cases) {
    TPixelBuffer b;
    int depth = 0;
    // The depth reported for RLE files is the palette depth, 8 or 4, not the 32 bits of the
    // decoded buffer.
    ASSERT_TRUE(LoadBmpFromMemory(c.file.data(), c.file.size(), b, &depth)) << c.what;
    EXPECT_EQ(depth, c.depth) << c.what;
    ASSERT_EQ(b.Width, 4u);
    ASSERT_EQ(b.Height, 2u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Colour(b, x, y), c.expected[y][x]) << c.what << " " << x << "," << y;
    FreePixelBuffer(b);
  }
}

TEST_F(GeneralReader, LoadPictureReportsTheDepthOfAnEightBitFile) {
  orvtest::TempDir dir;
  // The upper-case extension checks that the type is still found as "bmp".
  const auto file = dir / "pal.BMP";
  orvtest::WriteBytes(file, PaletteBmp(8, 1, 2, {4, 2, 0, 0, 0, 4, 0, 1, 1, 0, 0, 1}));
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(b.Width, 4u);
  EXPECT_EQ(LastPictureInfo().Depth, 8);
  EXPECT_EQ(LastPictureInfo().TypeName, "bmp");
  FreePixelBuffer(b);
}

TEST_F(GeneralReader, PaletteIndexBeyondThePaletteStaysInside) {
  // Indices 200 and 255 exceed the three declared colours; the load must still succeed.
  auto file = PaletteBmp(8, 0, 2, {0, 200, 255, 2, 1, 1, 1, 1});
  TPixelBuffer b;
  ASSERT_TRUE(LoadBmpFromMemory(file.data(), file.size(), b));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Colour(b, x, 0) & 0xFF000000u, 0u);
  FreePixelBuffer(b);
}

// Largest per-channel difference between a loaded picture and a reference image.
int MaxDifference(const TPixelBuffer& b, const QImage& reference) {
  // Converting the reference to RGB32 makes pixel() return 0xAARRGGBB, the same channel order as
  // the buffer.
  const QImage ref = reference.convertToFormat(QImage::Format_RGB32);
  int worst = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const uint32_t a = PixelRow(b, y)[x], r = ref.pixel(x, y);
      // Only the three colour bytes are compared and alpha is ignored; 0x00FF8040 against
      // 0xFFFE8040 gives 1.
      for (int s = 0; s < 24; s += 8)
        worst = std::max(worst, std::abs(int((a >> s) & 255) - int((r >> s) & 255)));
    }
  return worst;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  // Sorting gives the same order on every platform, so failures are reported in a stable order.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(GeneralReader, EveryGoodCorpusBmpLoadsAndMatchesItsReference) {
  ORV_REQUIRE_CORPUS("bmp/g");
  const fs::path html = orvtest::CorporaDir() / "bmp/html";
  int compared = 0;
  for (const auto& file : FilesIn(orvtest::CorporaDir() / "bmp/g")) {
    TPixelBuffer b;
    int depth = 0;
    ASSERT_TRUE(LoadBmp(file.string(), b, &depth)) << file;
    EXPECT_GT(b.Width, 0u);
    EXPECT_TRUE(depth == 1 || depth == 4 || depth == 8 || depth == 15 || depth == 16 || depth == 24 ||
                depth == 32)
        << file << " " << depth;
    // A reference exists only for some files and is found by the stem, e.g. bmp/g/x.bmp against
    // bmp/html/x.png.
    const fs::path png = html / (file.stem().string() + ".png");
    if (fs::exists(png)) {
      const QImage ref(QString::fromStdString(png.string()));
      ASSERT_FALSE(ref.isNull()) << png;
      // A reference of another size cannot be compared pixel by pixel and is skipped.
      if (ref.width() == static_cast<int>(b.Width) && ref.height() == static_cast<int>(b.Height)) {
        EXPECT_LE(MaxDifference(b, ref), 1) << file;
        ++compared;
      }
    }
    FreePixelBuffer(b);
  }
  // Stops the test from passing when no reference was found or none matched in size.
  EXPECT_GE(compared, 8);
}

// Loads with every reader; a picture that comes out has exactly the size its header declares.
void LoadOrRefuse(const fs::path& file) {
  const auto bytes = orvtest::ReadBytes(file);
  TPixelBuffer b;
  if (LoadBmpFromMemory(bytes.data(), bytes.size(), b)) {
    ASSERT_GE(bytes.size(), 26u);
    // Bytes 14 and 15 hold the low half of the information header size; smaller headers keep the
    // size in another layout and are not checked.
    const uint32_t info = bytes[14] | (bytes[15] << 8);
    if (info >= 40) {
      // Width and height are signed 32-bit fields at 18 and 22, and a negative height is compared
      // by its magnitude.
      int32_t w, h;
      std::memcpy(&w, &bytes[18], 4);
      std::memcpy(&h, &bytes[22], 4);
      EXPECT_EQ(static_cast<int64_t>(b.Width), w) << file;
      EXPECT_EQ(static_cast<int64_t>(b.Height), h < 0 ? -static_cast<int64_t>(h) : h) << file;
    }
    FreePixelBuffer(b);
  }
  // Both JPEG modes must return without crashing; whatever they decode is discarded.
  for (bool best : {true, false})
    if (LoadJpegFromMemory(bytes.data(), bytes.size(), b, nullptr, best)) FreePixelBuffer(b);
  // Through the file-level entry as well, which never leaves an empty result for a known type.
  TPixelBuffer p;
  EXPECT_TRUE(LoadPicture(file.string(), p) || fs::path(file).extension() == ".md");
  FreePixelBuffer(p);
}

TEST_F(GeneralReader, BadAndQuestionableFilesLoadOrAreRefused) {
  ORV_REQUIRE_CORPUS("bmp/b");
  for (const char* sub : {"bmp/b", "bmp/q", "jpeg-bad"}) {
    const fs::path folder = orvtest::CorporaDir() / sub;
    // Only bmp/b is required; the other folders are optional.
    if (!fs::is_directory(folder)) continue;
    for (const auto& file : FilesIn(folder)) LoadOrRefuse(file);
  }
  TPixelBuffer b;
  // These two must be refused outright, so b holds nothing to free.
  EXPECT_FALSE(LoadBmp((orvtest::CorporaDir() / "bmp/b/reallybig.bmp").string(), b));
  EXPECT_FALSE(LoadBmp((orvtest::CorporaDir() / "bmp/b/shortfile.bmp").string(), b));
}

TEST_F(GeneralReader, BadFixturesLoadOrAreRefused) {
  for (const auto& file : FilesIn(orvtest::TestDataDir() / "bad"))
    if (file.extension() != ".md") LoadOrRefuse(file);
}

// The size a probe shows is the size the reader decodes, for every corpus BMP the reader takes:
// never a wrong size (top-down rows, OS/2 and version 2 to 5 headers included).
TEST_F(GeneralReader, ProbedSizeIsTheDecodedSize) {
  ORV_REQUIRE_CORPUS("bmp/g");
  int agreed = 0;
  for (const char* sub : {"bmp/g", "bmp/q"}) {
    if (!fs::is_directory(orvtest::CorporaDir() / sub)) continue;
    for (const auto& file : FilesIn(orvtest::CorporaDir() / sub)) {
      TPixelBuffer b;
      const bool decoded = LoadBmp(file.string(), b);
      const std::string text = PictureInfoText(file.string());
      if (decoded && !text.empty()) {
        // Keeps the text up to its second 'x', so a text starting "640x480x24" compares as
        // "640x480"; with no second 'x' the whole text is compared.
        EXPECT_EQ(text.substr(0, text.find('x', text.find('x') + 1)),
                  std::to_string(b.Width) + "x" + std::to_string(b.Height))
            << file;
        ++agreed;
      }
      FreePixelBuffer(b);
    }
  }
  // Guards against a corpus where nearly every probe came back empty and so compared nothing.
  EXPECT_GE(agreed, 30);
}

// A small RLE file declaring a huge picture costs its header, not its declared size; one at the
// floor of the data rule decodes within the bound of a file under 1 KB. Measured, not timed.
TEST_F(GeneralReader, HostileRleThroughTheReader) {
  orvtest::TempDir dir;
  auto rle = [](int32_t w, int32_t h, std::vector<uint8_t> data) {
    std::vector<uint8_t> f = PaletteBmp(8, 1, h, std::move(data));
    // PaletteBmp always writes width 4, so the declared width is overwritten here.
    Put32(f, 18, static_cast<uint32_t>(w));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool decoded;
    size_t bound;
  };
  // The third case holds two runs of 255 pixels, then end of line and end of picture: 510 pixels
  // from 8 data bytes.
  const Case cases[] = {
      {"16000 x 16000 in 72 bytes", rle(16000, 16000, {0, 1, 0, 1, 0, 1}), false, size_t{2} << 20},
      {"12000 x 9000", rle(12000, 9000, {0, 1}), false, size_t{2} << 20},
      {"1024 x 1024 at the floor", rle(1024, 1024, {255, 1, 255, 2, 0, 0, 0, 1}), true, size_t{64} << 20},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.file.size(), 1024u);
    const auto file = dir / "hostile.bmp";
    orvtest::WriteBytes(file, c.file);
    // Every case reuses the same path, so a result cached from the previous case must not answer
    // this load.
    PictureCache().Clear();
    TPixelBuffer b;
    const orvtest::AllocationMeter meter;
    ASSERT_TRUE(LoadPicture(file.string(), b)) << c.what;
    const size_t cost = meter.PeakBytes();
    // A refused file still loads, as the error picture, which is 224 wide.
    EXPECT_EQ(b.Width, c.decoded ? 1024u : 224u) << c.what;
    EXPECT_EQ(LastPictureInfo().Error, c.decoded ? TLoadError::None : TLoadError::Undecodable) << c.what;
    // The bound is checked only where heap use is counted; elsewhere only the outcome is tested.
    if (orvtest::HeapCounted()) {
      EXPECT_LE(cost, c.bound) << c.what;
    }
    FreePixelBuffer(b);
  }
}

TEST_F(GeneralReader, PixelLimitIsCheckedOnTheDeclaredSize) {
  orvtest::TempDir dir;
  const auto bmp = dir / "pal.bmp";
  orvtest::WriteBytes(bmp, PaletteBmp(8, 0, 2, {0, 1, 2, 0, 2, 2, 1, 1}));
  // 4 × 2 = 8 pixels exceeds a limit of 7, so the file is refused on its declared size.
  SetDecodedPixelLimit(7);
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture(bmp.string(), b));
  EXPECT_EQ(b.Width, 224u);
  EXPECT_EQ(LastPictureInfo().Error, TLoadError::PixelLimit);
  EXPECT_EQ(LastPictureInfo().DeclaredWidth, 4u);
  EXPECT_EQ(LastPictureInfo().DeclaredHeight, 2u);
  FreePixelBuffer(b);

  // The reader itself refuses any format by the size in its header, before decoding.
  QImage big(3000, 2000, QImage::Format_RGB32);
  big.fill(Qt::red);
  QByteArray png;
  QBuffer device(&png);
  device.open(QIODevice::WriteOnly);
  ASSERT_TRUE(big.save(&device, "PNG"));
  const auto* data = reinterpret_cast<const uint8_t*>(png.constData());
  // 3000 × 2000 is 6,000,000 pixels, one more than this limit.
  SetDecodedPixelLimit(5999999);
  // Clears any earlier refusal, so the reason read below comes from this call.
  ClearDecodeRefusal();
  {
    const orvtest::AllocationMeter meter;
    EXPECT_FALSE(DecodeWithQt(data, static_cast<size_t>(png.size()), b));
    if (orvtest::HeapCounted()) {
      // Decoding the picture would need about 24 MB at four bytes a pixel; a refusal must stay
      // within 1 MB.
      EXPECT_LE(meter.PeakBytes(), size_t{1} << 20);
    }
  }
  EXPECT_EQ(LastDecodeRefusal().Reason, TDecodeRefusal::PixelLimit);
  EXPECT_EQ(LastDecodeRefusal().Width, 3000u);
  // A picture exactly at the limit decodes, so the limit is inclusive.
  SetDecodedPixelLimit(6000000);
  ASSERT_TRUE(DecodeWithQt(data, static_cast<size_t>(png.size()), b));
  EXPECT_EQ(b.Width, 3000u);
  FreePixelBuffer(b);
}

TEST_F(GeneralReader, BitmapFormsOfLoadingAndSaving) {
  orvtest::TempDir dir;
  QImage missing;
  // A missing file yields the 224 × 109 RGB888 error picture rather than leaving the image null.
  LoadPictureToBitmap((dir / "none.jpg").string(), missing);
  EXPECT_EQ(missing.size(), QSize(224, 109));
  EXPECT_EQ(missing.format(), QImage::Format_RGB888);

  QImage source(5, 3, QImage::Format_Indexed8);
  source.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
  // Every pixel takes index 1 except (0,0), which is set to index 0 below.
  source.fill(1);
  source.setPixel(0, 0, 0);
  const auto bmp = (dir / "s.bmp").string();
  // A return of 0 means the picture was saved; 1 is returned for a null image further down.
  ASSERT_EQ(SaveBitmapPicture(bmp, source, kBmpSaveType, false), 0);
  QImage loaded;
  LoadPictureToBitmap(bmp, loaded);
  ASSERT_EQ(loaded.format(), QImage::Format_RGB32);
  EXPECT_EQ(loaded.pixel(0, 0) & 0xFFFFFFu, qRgb(10, 20, 30) & 0xFFFFFFu);
  EXPECT_EQ(loaded.pixel(4, 2) & 0xFFFFFFu, qRgb(200, 100, 50) & 0xFFFFFFu);
  // Loading into a QImage leaves the cache empty.
  EXPECT_EQ(PictureCache().Count(), 0u);  // the bitmap form bypasses the cache

  QImage untouched(2, 2, QImage::Format_RGB32);
  untouched.fill(Qt::white);
  orvtest::WriteBytes(dir / "x.pcx", {1, 2, 3});
  // An unreadable file of this type leaves the image's earlier size in place instead of giving the
  // error picture.
  LoadPictureToBitmap((dir / "x.pcx").string(), untouched);
  EXPECT_EQ(untouched.size(), QSize(2, 2));

  orvtest::WriteBytes(dir / "bad.jpg", {1, 2, 3});
  LoadPictureToBitmap((dir / "bad.jpg").string(), loaded);
  EXPECT_EQ(loaded.size(), QSize(224, 109));
  // A null image cannot be saved, and this returns 1.
  EXPECT_EQ(SaveBitmapPicture(bmp, QImage(), kBmpSaveType, false), 1);
}

}  // namespace
