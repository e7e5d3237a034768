// Hostile headers against every reader and probe, with the memory each costs measured (not
// timed), and the process-wide pixel limit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "imaging/bmp_codec.h"
#include "imaging/decode_limits.h"
#include "imaging/format_info.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/allocation_meter.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kMB = size_t{1} << 20;
// What a refused file may cost: its header and the decoder's own set-up, never its declared size.
constexpr size_t kRefusalBytes = 2 * kMB;
// What any file under 1 KB may cost, decoded or not.
constexpr size_t kSmallFileBytes = 64 * kMB;

// A BMP with a 40-byte information header, `colours` palette entries and the given data.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours, const Bytes& data) {
  Bytes b(54 + 4 * colours, 0);
  b[0] = 'B';
  b[1] = 'M';
  orvtest::PutLe32(b, 10, static_cast<uint32_t>(b.size()));
  orvtest::PutLe32(b, 14, 40);
  orvtest::PutLe32(b, 18, static_cast<uint32_t>(w));
  orvtest::PutLe32(b, 22, static_cast<uint32_t>(h));
  orvtest::PutLe16(b, 26, 1);
  orvtest::PutLe16(b, 28, bits);
  orvtest::PutLe32(b, 30, compression);
  orvtest::PutLe32(b, 46, colours);
  if (colours > 1) b[54 + 4] = 0xFF;
  b.insert(b.end(), data.begin(), data.end());
  orvtest::PutLe32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The bytes with the size in their first frame header (any SOF marker) changed to w × h.
Bytes Declaring(Bytes b, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xCF && b[i + 1] != 0xC4 && b[i + 1] != 0xC8 &&
        b[i + 1] != 0xCC) {
      orvtest::PutBe16(b, i + 5, h);
      orvtest::PutBe16(b, i + 7, w);
      break;
    }
  return b;
}

// A JPEG of a small picture whose frame header then declares w × h.
Bytes JpegDeclaring(uint16_t w, uint16_t h) {
  TPixelBuffer p;
  EXPECT_TRUE(AllocPixelBuffer(p, 16, 16, 0));
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) PixelRow(p, static_cast<int32_t>(y))[x] = x * 0x101010u + y * 0x0F;
  Bytes b;
  EXPECT_TRUE(CompressJpeg(p, 50, b));
  FreePixelBuffer(p);
  return Declaring(std::move(b), w, h);
}

// The arithmetic-coded fixture that once took 1.5 s, with its declared size changed.
Bytes ArithDeclaring(uint16_t w, uint16_t h) {
  return Declaring(orvtest::ReadBytes(orvtest::TestDataDir() / "bad" / "jpeg-arith-65288x255-slow.jpg"), w,
                   h);
}

// A general decoder that decodes nothing but allocates what the header declares, as a real one
// would; the checks before it must keep it from being asked.
int g_generalCalls = 0;
bool AllocatingDecoder(const uint8_t* data, size_t size, TPixelBuffer& out) {
  ++g_generalCalls;
  const TBmpHeader h = ParseBmpHeader(data, size);
  const uint32_t height = static_cast<uint32_t>(h.height < 0 ? -h.height : h.height);
  return AllocPixelBuffer(out, static_cast<uint32_t>(h.width), height, 8);
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPictureTypes();
    PictureCache().Clear();
    SetDecodedPixelLimit(kDefaultDecodedPixelLimit);
    SetGeneralDecoder(&AllocatingDecoder);
    TPixelBuffer warm;  // the error picture is decoded once for the process: not part of any file's cost
    ErrorPicture(warm);
    FreePixelBuffer(warm);
  }
  void TearDown() override {
    SetGeneralDecoder(nullptr);
    SetDecodedPixelLimit(kDefaultDecodedPixelLimit);
    PictureCache().Clear();
  }
  std::string Write(const std::string& name, const Bytes& b) {
    const fs::path p = dir_ / name;
    orvtest::WriteBytes(p, b);
    return p.string();
  }
  orvtest::TempDir dir_;
};

struct HostileCase {
  const char* what;
  const char* name;
  Bytes bytes;
};

TEST_F(HostileFiles, RefusedBeforeAnyAllocation) {
  const Bytes endOfPicture = {0, 1};
  const HostileCase cases[] = {
      // The file of the report: 72 bytes of RLE8 declaring 16000 × 16000 (1 GB of pixels).
      {"RLE8 16000 x 16000", "rle8.bmp", Bmp(16000, 16000, 8, 1, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
      {"RLE4 12000 x 9000", "rle4.bmp", Bmp(12000, 9000, 4, 2, 2, endOfPicture)},
      {"RLE8 2048 x 1024 in 64 bytes of data", "rle8-2m.bmp", Bmp(2048, 1024, 8, 1, 2, Bytes(62, 0))},
      {"24-bit 30000 x 30000 header alone", "plain24.bmp", Bmp(30000, 30000, 24, 0, 0, {})},
      {"32-bit bit fields 20000 x 20000", "fields32.bmp", Bmp(20000, 20000, 32, 3, 3, Bytes(64, 0))},
      {"8-bit 65535 x 65535", "pal8.bmp", Bmp(65535, 65535, 8, 0, 2, Bytes(64, 0))},
      {"JPEG 60000 x 60000 (fixture)", "huge.jpg",
       orvtest::ReadBytes(orvtest::TestDataDir() / "bad" / "jpeg-60000x60000-header.jpg")},
      {"JPEG 8000 x 8000 in a few hundred bytes", "8000.jpg", JpegDeclaring(8000, 8000)},
      {"JPEG 65535 x 65535", "65535.jpg", JpegDeclaring(65535, 65535)},
      {"arithmetic JPEG 65288 x 255 (fixture)", "arith.jpg",
       orvtest::ReadBytes(orvtest::TestDataDir() / "bad" / "jpeg-arith-65288x255-slow.jpg")},
      {"arithmetic JPEG 2048 x 2048", "arith2k.jpg", ArithDeclaring(2048, 2048)},
  };
  for (const HostileCase& c : cases) {
    const std::string file = Write(c.name, c.bytes);
    g_generalCalls = 0;
    TPixelBuffer b;
    const orvtest::AllocationMeter meter;
    ASSERT_TRUE(LoadPicture(file, b)) << c.what;
    const size_t cost = meter.PeakBytes();
    EXPECT_EQ(b.Width, 224u) << c.what << ": the error picture";
    EXPECT_EQ(LastPictureInfo().Error, TLoadError::Undecodable) << c.what;
    EXPECT_EQ(g_generalCalls, 0) << c.what;
    EXPECT_LE(cost, kRefusalBytes) << c.what;
    EXPECT_EQ(PictureCache().Count(), 0u) << c.what;
    FreePixelBuffer(b);
  }
}

TEST_F(HostileFiles, SmallFilesThatDecodeStayWithinTheirBound) {
  // At the floor of the data rule a file under 1 KB still decodes: that is the most it can cost.
  const HostileCase cases[] = {
      {"JPEG 1024 x 1024", "1m.jpg", JpegDeclaring(1024, 1024)},
      {"arithmetic JPEG 1024 x 1024", "arith1m.jpg", ArithDeclaring(1024, 1024)},
      {"RLE8 1024 x 1024", "rle1m.bmp", Bmp(1024, 1024, 8, 1, 2, {0, 1})},
  };
  for (const HostileCase& c : cases) {
    ASSERT_LT(c.bytes.size(), 1024u) << c.what;
    const std::string file = Write(c.name, c.bytes);
    TPixelBuffer b;
    const orvtest::AllocationMeter meter;
    ASSERT_TRUE(LoadPicture(file, b)) << c.what;
    const size_t cost = meter.PeakBytes();
    EXPECT_EQ(b.Width, 1024u) << c.what;
    EXPECT_EQ(LastPictureInfo().Error, TLoadError::None) << c.what;
    EXPECT_LE(cost, kSmallFileBytes) << c.what;
    FreePixelBuffer(b);
    PictureCache().Clear();
  }
}

TEST_F(HostileFiles, ProbesOfHugeHeaders) {
  // The probes read a few bytes whatever a header declares; a size beyond 32767 shows nothing.
  Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
               'R',  0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 8, 6, 0,  0,   0};
  Bytes tiff = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF};  // directory at 4 GB
  tiff.resize(64, 0);
  Bytes mpeg(1 << 20, 0);  // no sequence header anywhere
  const HostileCase cases[] = {
      {"BMP 2^31 x 2^31", "huge.bmp", Bmp(0x7FFFFFFF, -0x7FFFFFFF, 24, 0, 0, {})},
      {"JPEG 65535 x 65535", "huge.jpg", JpegDeclaring(65535, 65535)},
      {"PNG 2^32 x 2^31", "huge.png", png},
      {"TIFF directory at 4 GB", "huge.tif", tiff},
  };
  for (const HostileCase& c : cases) {
    const std::string file = Write(c.name, c.bytes);
    const orvtest::AllocationMeter meter;
    EXPECT_EQ(PictureInfoText(file), "") << c.what;
    EXPECT_LE(meter.PeakBytes(), 64u * 1024) << c.what;
  }
  const std::string file = Write("empty.mpg", mpeg);
  const orvtest::AllocationMeter meter;
  EXPECT_EQ(VideoInfoText(file), "");
  EXPECT_LE(meter.PeakBytes(), 64u * 1024);
}

// Files of every built-in kind at 101 × 100 pixels against a limit of 10,000 pixels.
TEST_F(HostileFiles, PixelLimit) {
  TPixelBuffer picture;
  ASSERT_TRUE(AllocPixelBuffer(picture, 101, 100, 0));
  const std::string jpeg = (dir_ / "big.jpg").string(), bmp = (dir_ / "big.bmp").string();
  ASSERT_EQ(SaveJpeg(jpeg, picture, 80), 0);
  ASSERT_EQ(WriteBmp24(bmp, picture), 0);
  FreePixelBuffer(picture);
  const std::string fields = Write("fields.bmp", Bmp(101, -100, 32, 3, 3, Bytes(101 * 100 * 4, 0)));
  const std::string pal = Write("pal.bmp", Bmp(101, 100, 8, 0, 2, Bytes(104 * 100, 1)));
  const std::string rle = Write("rle.bmp", Bmp(101, 100, 8, 1, 2, Bytes(100, 0)));

  SetDecodedPixelLimit(10000);
  EXPECT_EQ(DecodedPixelLimit(), 10000u);
  for (const std::string& file : {jpeg, bmp, fields, pal, rle}) {
    g_generalCalls = 0;
    TPixelBuffer b;
    const orvtest::AllocationMeter meter;
    ASSERT_TRUE(LoadPicture(file, b)) << file;
    EXPECT_LE(meter.PeakBytes(), kRefusalBytes) << file;
    EXPECT_EQ(b.Width, 224u) << file;
    const TPictureInfo& info = LastPictureInfo();
    EXPECT_EQ(info.Error, TLoadError::PixelLimit) << file;
    EXPECT_EQ(info.DeclaredWidth, 101u) << file;
    EXPECT_EQ(info.DeclaredHeight, 100u) << file;
    EXPECT_EQ(info.Width, 224u) << file;
    EXPECT_EQ(g_generalCalls, 0) << file;
    FreePixelBuffer(b);
  }
  // The reduced decode of the view refuses by the picture's full size, and so does the worker's.
  TPixelBuffer b;
  int scale = 0;
  const TNeededSize small = [](uint32_t, uint32_t, uint32_t& w, uint32_t& h) { w = h = 10; };
  ASSERT_TRUE(LoadPictureForView(jpeg, b, small, &scale));
  EXPECT_EQ(b.Width, 224u);
  EXPECT_EQ(LastPictureInfo().Error, TLoadError::PixelLimit);
  FreePixelBuffer(b);
  EXPECT_FALSE(DecodePictureFile(jpeg, kJpegType, true, nullptr, b, nullptr));
  EXPECT_EQ(LastDecodeRefusal().Reason, TDecodeRefusal::PixelLimit);

  // A damaged file is told apart from one that is too large; a missing one too.
  ASSERT_TRUE(LoadPicture(Write("junk.jpg", Bytes(300, 0x42)), b));
  EXPECT_EQ(LastPictureInfo().Error, TLoadError::Undecodable);
  FreePixelBuffer(b);
  ASSERT_TRUE(LoadPicture((dir_ / "none.jpg").string(), b));
  EXPECT_EQ(LastPictureInfo().Error, TLoadError::Missing);
  FreePixelBuffer(b);

  // At the limit, and with no limit (0), the pictures load; the record is clean again.
  for (uint64_t limit : {uint64_t{10100}, uint64_t{0}}) {
    SetDecodedPixelLimit(limit);
    for (const std::string& file : {jpeg, bmp, fields, pal, rle}) {
      PictureCache().Clear();
      ASSERT_TRUE(LoadPicture(file, b)) << file;
      EXPECT_EQ(b.Width, 101u) << file << " limit " << limit;
      EXPECT_EQ(LastPictureInfo().Error, TLoadError::None) << file;
      EXPECT_EQ(LastPictureInfo().DeclaredWidth, 0u) << file;
      FreePixelBuffer(b);
    }
  }
}

}  // namespace
