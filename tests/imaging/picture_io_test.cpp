#include "imaging/picture_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "imaging/bmp_codec.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_resources.h"
#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace {

// Restores the process-wide tables and hooks around every test.
class PictureIo : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetPictureTypes();
    SetPluginCodecs(nullptr, nullptr);
    SetJpegOptionsHandler(nullptr);
    SetJpegQuality(75);
    SetJpegBestQuality(true);
    PictureCache().Clear();
  }
};

// A plug-in decoder for the tests' own "tst" type: the file holds "W H" and decodes to a W × H
// picture filled with W; every call is counted, so cache hits are visible.
int g_decodes = 0;
bool TestDecoder(int plugin, const std::string& fileName, TPixelBuffer& out, TPixelFormat& format) {
  ++g_decodes;
  if (plugin != 5) return false;
  const auto bytes = orvtest::ReadBytes(fileName);
  const std::string text(bytes.begin(), bytes.end());
  unsigned w = 0, h = 0;
  if (std::sscanf(text.c_str(), "%u %u", &w, &h) != 2) return false;
  if (!AllocPixelBuffer(out, w, h, 8)) return false;
  FillRect(0, 0, static_cast<int32_t>(w), out, w & 0xFFFFFF, static_cast<int32_t>(h));
  format = TPixelFormat::Bits4;
  return true;
}

struct EncodeCall {
  int plugin = 0;
  std::string file;
  uint32_t width = 0;
  bool ask = false;
} g_encode;
int TestEncoder(int plugin, const std::string& fileName, const TPixelBuffer& picture, bool askOptions) {
  g_encode = {plugin, fileName, picture.Width, askOptions};
  return 0;
}

void WriteTst(const std::filesystem::path& file, unsigned w, unsigned h) {
  const std::string text = std::to_string(w) + " " + std::to_string(h);
  orvtest::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(PictureIo, TypeLookup) {
  struct Case {
    const char* name;
    int type;
    const char* typeName;
  };
  const Case cases[] = {
      {"/p/a.bmp", 1, "bmp"},   {"/p/a.Bmp", 1, "bmp"}, {"/p/A.JPG", 6, "jpeg"}, {"/p/x.JPEG", 6, "jpeg"},
      {"/p/x.jpeg", 6, "jpeg"}, {"/p/x.pcx", 0, ""},    {"/p/noext", 0, ""},     {"/p/dir.jpg/file", 0, ""},
      {"/p/x.?", 0, ""},        {"/p/x.", 0, ""},       {"/p/x.bmp.txt", 0, ""}, {"c:\\p\\y.jpg", 6, "jpeg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureTypeIndex(c.name), c.type) << c.name;
    EXPECT_EQ(IsPictureFile(c.name), c.type != 0) << c.name;
    EXPECT_EQ(TypeNameOf(PictureTypeIndex(c.name)), c.typeName) << c.name;
  }
  EXPECT_EQ(ImageTypeCount(), 9);
  EXPECT_EQ(ImageType(7).Ext, "JPEG");
  EXPECT_EQ(BuiltInTypeName(7), "jpeg");
  EXPECT_EQ(BuiltInTypeName(2), "");
}

TEST_F(PictureIo, PluginTypesAndThePreferredPlugin) {
  EXPECT_EQ(AddImageType(".pcx", 3), 10);
  EXPECT_EQ(AddImageType("tga", 3), 11);
  EXPECT_EQ(AddImageType("TGA", 4), 12);
  EXPECT_EQ(AddImageType("", 4), 0);
  EXPECT_EQ(PictureTypeIndex("a.PCX"), 10);
  EXPECT_EQ(TypeNameOf(10), "pcx");
  EXPECT_EQ(PictureTypeIndex("a.tga"), 11);
  SetPreferredLoadPlugin(4);  // searched first, then from entry 1 again
  EXPECT_EQ(PictureTypeIndex("a.tga"), 12);
  EXPECT_EQ(PictureTypeIndex("a.pcx"), 10);
  EXPECT_EQ(PictureTypeIndex("a.jpg"), 6);
  SetPreferredLoadPlugin(9);  // a plug-in with no entries: the search starts at entry 1
  EXPECT_EQ(PictureTypeIndex("a.tga"), 11);

  EXPECT_EQ(SaveTypeCount(), 2);
  EXPECT_EQ(SaveType(1).Name, "bmp");
  EXPECT_EQ(SaveType(1).Filter, "BMP  (*.bmp)|*.bmp;");
  EXPECT_EQ(SaveType(2).Filter, "JPEG  (*.jpg)|*.jpeg;*.jpg;");
  EXPECT_EQ(AddSaveType("PNG  (*.png)|*.png;", "PNG", 3), 3);
  EXPECT_EQ(AddSaveType("PNG  (*.png)|*.png;", "png", 4), 4);
  const std::pair<const char*, int> saves[] = {
      {"x.bmp", 1}, {"x.JPG", 2}, {"x.jpeg", 0}, {"x.png", 3}, {"x", 0}};
  for (const auto& [name, index] : saves) EXPECT_EQ(SaveTypeIndex(name), index) << name;
  SetPreferredSavePlugin(4);
  EXPECT_EQ(SaveTypeIndex("x.png"), 4);

  ResetPictureTypes();
  EXPECT_EQ(ImageTypeCount(), 9);
  EXPECT_EQ(SaveTypeCount(), 2);
  EXPECT_EQ(PictureTypeIndex("a.pcx"), 0);
}

TEST_F(PictureIo, AudioVideoAndDepthTables) {
  const std::pair<const char*, const char*> audio[] = {{"a.MP3", "mp3"}, {"a.wav", "wav"}, {"a.midi", "midi"},
                                                       {"a.Mid", "mid"}, {"a.wma", "wma"}, {"a.mp1", "mp1"}};
  for (const auto& [name, type] : audio) {
    LastPictureInfo().TypeName.clear();
    EXPECT_TRUE(IsAudioFile(name)) << name;
    EXPECT_EQ(LastPictureInfo().TypeName, type);
  }
  EXPECT_FALSE(IsAudioFile("a.ogg"));
  EXPECT_TRUE(IsVideoFile("b.MPG"));
  EXPECT_EQ(LastPictureInfo().TypeName, "mpeg");
  EXPECT_TRUE(IsVideoFile("b.avi"));
  EXPECT_EQ(LastPictureInfo().TypeName, "avi");
  EXPECT_FALSE(IsVideoFile("b.mp4"));

  const std::pair<TPixelFormat, int> depths[] = {
      {TPixelFormat::Bits1, 1},   {TPixelFormat::Bits4, 4},   {TPixelFormat::Bits8, 8},
      {TPixelFormat::Bits15, 15}, {TPixelFormat::Bits16, 16}, {TPixelFormat::Bits24, 24},
      {TPixelFormat::Bits32, 32}, {TPixelFormat::Device, 8},  {TPixelFormat::Custom, 8}};
  for (const auto& [format, depth] : depths) EXPECT_EQ(DepthOfPixelFormat(format), depth);
}

TEST_F(PictureIo, ErrorPictureAndTexture) {
  orvtest::TempDir dir;
  TPixelBuffer b;
  LastPictureInfo().Depth = 8;
  EXPECT_TRUE(LoadPicture((dir / "missing.jpg").string(), b));
  EXPECT_EQ(b.Width, 224u);
  EXPECT_EQ(b.Height, 109u);
  EXPECT_EQ(LastPictureInfo().Depth, 24);
  EXPECT_EQ(LastPictureInfo().Width, 224u);
  EXPECT_EQ(LastPictureInfo().Height, 109u);
  EXPECT_EQ(LastPictureInfo().TypeName, "jpeg");
  // The picture is drawn, not a flat panel: it holds both light and dark, and a strong red.
  int lightest = 0, darkest = 255;
  bool red = false;
  for (uint32_t i = 0; i < b.Width * b.Height; ++i) {
    const uint8_t* p = b.Pixels + i * 4;
    lightest = std::max<int>(lightest, p[1]);
    darkest = std::min<int>(darkest, p[1]);
    red = red || (p[2] > 170 && p[1] < 90 && p[0] < 90);
    ASSERT_EQ(p[3], 0);
  }
  EXPECT_GT(lightest - darkest, 100);
  EXPECT_TRUE(red);
  FreePixelBuffer(b);

  // Each caller gets its own copy.
  TPixelBuffer e1, e2;
  ASSERT_TRUE(ErrorPicture(e1));
  ASSERT_TRUE(ErrorPicture(e2));
  EXPECT_NE(e1.Pixels, e2.Pixels);
  EXPECT_EQ(std::memcmp(e1.Pixels, e2.Pixels, 224 * 109 * 4), 0);
  FreePixelBuffer(e1);
  FreePixelBuffer(e2);

  TPixelBuffer t;
  ASSERT_TRUE(LoadResourcePicture("J1", t));
  EXPECT_EQ(t.Width, 64u);
  EXPECT_EQ(t.Height, 64u);
  FreePixelBuffer(t);
  EXPECT_EQ(FindPictureResource("nothing").Data, nullptr);
}

TEST_F(PictureIo, LoadsBuiltInTypesAndFallsBack) {
  orvtest::TempDir dir;
  TPixelBuffer src;
  ASSERT_TRUE(AllocPixelBuffer(src, 40, 30, 0));
  FillRect(0, 0, 40, src, 0x00336699u, 30);
  ASSERT_EQ(SavePicture((dir / "PIC.JPEG").string(), src, kJpegSaveType, false), 0);
  ASSERT_EQ(SavePicture((dir / "pic.bmp").string(), src, kBmpSaveType, false), 0);
  EXPECT_EQ(LastSaveType(), kBmpSaveType);

  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture((dir / "PIC.JPEG").string(), b));
  EXPECT_EQ(LastPictureInfo().TypeName, "jpeg");
  EXPECT_EQ(LastPictureInfo().Depth, 24);
  EXPECT_EQ(LastPictureInfo().Width, 40u);
  EXPECT_EQ(b.Height, 30u);
  FreePixelBuffer(b);

  ASSERT_TRUE(LoadPicture((dir / "pic.bmp").string(), b));
  EXPECT_EQ(LastPictureInfo().TypeName, "bmp");
  EXPECT_EQ(std::memcmp(b.Pixels, src.Pixels, 40 * 30 * 4), 0);
  FreePixelBuffer(b);

  // An unreadable file of a known type gives the error picture; no known type, nothing.
  orvtest::WriteBytes(dir / "bad.bmp", std::vector<uint8_t>(100, 1));
  orvtest::WriteBytes(dir / "bad.jpg", std::vector<uint8_t>(100, 1));
  orvtest::WriteBytes(dir / "a.pcx", std::vector<uint8_t>(100, 1));
  for (const char* name : {"bad.bmp", "bad.jpg"}) {
    ASSERT_TRUE(LoadPicture((dir / name).string(), b)) << name;
    EXPECT_EQ(b.Width, 224u) << name;
    EXPECT_EQ(LastPictureInfo().Depth, 24);
    FreePixelBuffer(b);
  }
  // A palette BMP needs the Qt general reader; the Qt-free build has none, so it shows the error
  // picture (general_reader_uitest.cpp loads such files with the reader installed).
  std::vector<uint8_t> pal8(54 + 8 + 8, 0);
  pal8[0] = 'B';
  pal8[1] = 'M';
  pal8[10] = 62;
  pal8[14] = 40;
  pal8[18] = 4;
  pal8[22] = 2;
  pal8[26] = 1;
  pal8[28] = 8;
  orvtest::WriteBytes(dir / "pal8.bmp", pal8);
  ASSERT_TRUE(LoadPicture((dir / "pal8.bmp").string(), b));
  EXPECT_EQ(b.Width, 224u);
  FreePixelBuffer(b);

  EXPECT_FALSE(LoadPicture((dir / "a.pcx").string(), b));
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width, 0u);
  EXPECT_EQ(PictureCache().Count(), 2u);  // the two good pictures only

  // A plug-in type whose plug-in cannot decode gives the error picture.
  AddImageType("pcx", 2);
  ASSERT_TRUE(LoadPicture((dir / "a.pcx").string(), b));
  EXPECT_EQ(b.Width, 224u);
  EXPECT_EQ(LastPictureInfo().TypeName, "pcx");
  FreePixelBuffer(b);
  FreePixelBuffer(src);
}

TEST_F(PictureIo, PluginDecoderSetsDepthAndTypeName) {
  orvtest::TempDir dir;
  AddImageType("tst", 5);
  SetPluginCodecs(&TestDecoder, nullptr);
  WriteTst(dir / "a.tst", 7, 3);
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture((dir / "a.tst").string(), b));
  EXPECT_EQ(b.Width, 7u);
  EXPECT_EQ(LastPictureInfo().Depth, 4);
  EXPECT_EQ(LastPictureInfo().TypeName, "tst");
  FreePixelBuffer(b);
}

TEST_F(PictureIo, CacheSparesDecodingUntilTheFileChanges) {
  orvtest::TempDir dir;
  AddImageType("tst", 5);
  SetPluginCodecs(&TestDecoder, nullptr);
  const auto file = dir / "a.tst";
  WriteTst(file, 10, 10);
  g_decodes = 0;
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture(file.string(), b));
  FreePixelBuffer(b);
  // A different picture in between must not change what the cached one reports.
  LastPictureInfo().Depth = 32;
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(g_decodes, 1);
  EXPECT_EQ(b.Width, 10u);
  EXPECT_EQ(LastPictureInfo().Depth, 4);
  EXPECT_EQ(LastPictureInfo().TypeName, "tst");
  FreePixelBuffer(b);

  // Same size, new time stamp: decoded again and the entry replaced.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(g_decodes, 2);
  FreePixelBuffer(b);
  EXPECT_EQ(PictureCache().Count(), 1u);
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(g_decodes, 2);
  FreePixelBuffer(b);

  // New content of another size: decoded again.
  WriteTst(file, 12, 10);
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(g_decodes, 3);
  EXPECT_EQ(b.Width, 12u);
  FreePixelBuffer(b);

  // A vanished file is not served from the cache.
  std::filesystem::remove(file);
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(b.Width, 224u);
  FreePixelBuffer(b);
}

TEST_F(PictureIo, CacheBoundsEntriesAndBytes) {
  orvtest::TempDir dir;
  AddImageType("tst", 5);
  SetPluginCodecs(&TestDecoder, nullptr);
  TPixelBuffer b;
  for (int i = 0; i < 101; ++i) {
    const auto file = dir / ("p" + std::to_string(i) + ".tst");
    WriteTst(file, 8, 8);
    ASSERT_TRUE(LoadPicture(file.string(), b));
    FreePixelBuffer(b);
  }
  EXPECT_EQ(PictureCache().Count(), 100u);
  EXPECT_EQ(PictureCache().Entry(0).Name, (dir / "p100.tst").string());
  EXPECT_EQ(PictureCache().Entry(99).Name, (dir / "p1.tst").string());
  g_decodes = 0;
  ASSERT_TRUE(LoadPicture((dir / "p0.tst").string(), b));  // the least recently used is gone
  FreePixelBuffer(b);
  EXPECT_EQ(g_decodes, 1);
  ASSERT_TRUE(LoadPicture((dir / "p50.tst").string(), b));  // still there
  FreePixelBuffer(b);
  EXPECT_EQ(g_decodes, 1);
  EXPECT_EQ(PictureCache().Entry(0).Name, (dir / "p50.tst").string());

  // 2000 × 2000 × 4 = 16,000,000 bytes: above the bound, yet kept, alone.
  WriteTst(dir / "huge.tst", 2000, 2000);
  ASSERT_TRUE(LoadPicture((dir / "huge.tst").string(), b));
  FreePixelBuffer(b);
  EXPECT_EQ(PictureCache().Count(), 1u);
  EXPECT_EQ(PictureCache().TotalBytes(), 16000000u);
  ASSERT_TRUE(LoadPicture((dir / "huge.tst").string(), b));
  FreePixelBuffer(b);
  EXPECT_EQ(g_decodes, 2);
  // The next picture pushes it out.
  ASSERT_TRUE(LoadPicture((dir / "p3.tst").string(), b));
  FreePixelBuffer(b);
  EXPECT_EQ(PictureCache().Count(), 1u);
  EXPECT_EQ(PictureCache().TotalBytes(), 8u * 8 * 4);

  // Up to 15,000,000 bytes several pictures stay together.
  PictureCache().Clear();
  WriteTst(dir / "big1.tst", 1500, 1000);  // 6,000,000 bytes each
  WriteTst(dir / "big2.tst", 1500, 1000);
  WriteTst(dir / "big3.tst", 1500, 1000);
  for (const char* n : {"big1.tst", "big2.tst", "big3.tst"}) {
    ASSERT_TRUE(LoadPicture((dir / n).string(), b));
    FreePixelBuffer(b);
  }
  EXPECT_EQ(PictureCache().Count(), 2u);
  EXPECT_EQ(PictureCache().Entry(1).Name, (dir / "big2.tst").string());
}

// Both built-in savers write through symbolic links and keep hard links and the file's mode.
TEST_F(PictureIo, SavingKeepsLinksAndMode) {
  namespace fs = std::filesystem;
  orvtest::TempDir dir;
  TPixelBuffer src;
  ASSERT_TRUE(AllocPixelBuffer(src, 5, 4, 0));
  FillRect(0, 0, 5, src, 0x00336699u, 4);
  for (int saveType : {kBmpSaveType, kJpegSaveType}) {
    const std::string ext = saveType == kBmpSaveType ? ".bmp" : ".jpg";
    const fs::path real = dir / ("real" + ext), link = dir / ("link" + ext), hard = dir / ("hard" + ext);
    orvtest::WriteBytes(real, {1, 2, 3});
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(real.filename(), link);
    fs::create_hard_link(real, hard);
    ASSERT_EQ(SavePicture(link.string(), src, saveType, false), 0) << ext;
    EXPECT_TRUE(fs::is_symlink(link)) << ext;
    const auto saved = orvtest::ReadBytes(real);
    EXPECT_GT(saved.size(), 3u) << ext;
    EXPECT_EQ(orvtest::ReadBytes(hard), saved) << ext;
    EXPECT_EQ(fs::hard_link_count(real), 2u) << ext;
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read)
        << ext;
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 6u);  // no temporary file left
  FreePixelBuffer(src);
}

TEST_F(PictureIo, SaveDispatch) {
  orvtest::TempDir dir;
  TPixelBuffer src;
  ASSERT_TRUE(AllocPixelBuffer(src, 5, 4, 0));
  const auto bmp = dir / "s.bmp";
  ASSERT_EQ(SavePicture(bmp.string(), src, kBmpSaveType, true), 0);
  EXPECT_EQ(std::filesystem::file_size(bmp), 54u + (15 + 1) * 4);

  // JPEG without the options dialog uses the JpegQuality setting.
  SetJpegQuality(10);
  ASSERT_EQ(SavePicture((dir / "q10.jpg").string(), src, kJpegSaveType, true), 0);
  std::vector<uint8_t> expected;
  ASSERT_TRUE(CompressJpeg(src, 10, expected));
  EXPECT_EQ(orvtest::ReadBytes(dir / "q10.jpg"), expected);

  static int optionsCalls = 0;
  SetJpegOptionsHandler([](const std::string&, const TPixelBuffer&) {
    ++optionsCalls;
    return 1;
  });
  EXPECT_EQ(SavePicture((dir / "o.jpg").string(), src, kJpegSaveType, true), 1);
  EXPECT_EQ(optionsCalls, 1);
  EXPECT_EQ(SavePicture((dir / "o.jpg").string(), src, kJpegSaveType, false), 0);
  EXPECT_EQ(optionsCalls, 1);

  // Unknown types and plug-in types without a host encoder fail.
  EXPECT_NE(SavePicture((dir / "x.bmp").string(), src, 0, false), 0);
  EXPECT_NE(SavePicture((dir / "x.bmp").string(), src, 9, false), 0);
  EXPECT_EQ(LastSaveType(), 9);
  const int png = AddSaveType("PNG  (*.png)|*.png;", "png", 3);
  EXPECT_NE(SavePicture((dir / "x.png").string(), src, png, false), 0);
  SetPluginCodecs(nullptr, &TestEncoder);
  EXPECT_EQ(SavePicture((dir / "x.png").string(), src, png, true), 0);
  EXPECT_EQ(g_encode.plugin, 3);
  EXPECT_EQ(g_encode.file, (dir / "x.png").string());
  EXPECT_EQ(g_encode.width, 5u);
  EXPECT_TRUE(g_encode.ask);
  FreePixelBuffer(src);
}

}  // namespace

namespace {

void WriteJpeg(const std::filesystem::path& file, uint32_t w, uint32_t h) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, w, h, 0));
  FillRect(0, 0, static_cast<int32_t>(w), b, 0x00336699u, static_cast<int32_t>(h));
  ASSERT_EQ(SaveJpeg(file.string(), b, 90), 0);
  FreePixelBuffer(b);
}

// The preview's rule: at least 300 x 200 of whatever the picture is.
void Need300x200(uint32_t, uint32_t, uint32_t& nw, uint32_t& nh) {
  nw = 300;
  nh = 200;
}

}  // namespace

TEST_F(PictureIo, ReducedViewKeepsTrueInfoAndNeverStandsInForTheFullPicture) {
  orvtest::TempDir dir;
  const auto file = dir / "big.jpg";
  WriteJpeg(file, 1600, 1000);

  TPixelBuffer b;
  int scale = 0;
  ASSERT_TRUE(LoadPictureForView(file.string(), b, &Need300x200, &scale));
  EXPECT_EQ(scale, 4);  // 400 x 250; 1/8 would give 200 x 125
  EXPECT_EQ(b.Width, 400u);
  EXPECT_EQ(b.Height, 250u);
  EXPECT_EQ(LastPictureInfo().Width, 1600u);
  EXPECT_EQ(LastPictureInfo().Height, 1000u);
  EXPECT_EQ(LastPictureInfo().Depth, 24);
  EXPECT_EQ(LastPictureInfo().TypeName, "jpeg");
  FreePixelBuffer(b);

  // The reduced entry is cached, and comes back for the view with the true size...
  LastPictureInfo() = TPictureInfo{};
  ASSERT_TRUE(LoadPictureForView(file.string(), b, &Need300x200, &scale));
  EXPECT_EQ(scale, 4);
  EXPECT_EQ(LastPictureInfo().Width, 1600u);
  EXPECT_EQ(LastPictureInfo().Depth, 24);
  FreePixelBuffer(b);
  // ...but a caller asking for the picture gets it whole, never the reduced one.
  ASSERT_TRUE(LoadPicture(file.string(), b));
  EXPECT_EQ(b.Width, 1600u);
  EXPECT_EQ(b.Height, 1000u);
  FreePixelBuffer(b);
  ASSERT_TRUE(LoadPicture(file.string(), b));  // now from the cache: still whole
  EXPECT_EQ(b.Width, 1600u);
  FreePixelBuffer(b);

  // A view needing everything gets the full picture; other types load whole as before.
  ASSERT_TRUE(LoadPictureForView(
      file.string(), b, [](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) { nw = w, nh = h; }, &scale));
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(b.Width, 1600u);
  FreePixelBuffer(b);
  TPixelBuffer bmp;
  ASSERT_TRUE(AllocPixelBuffer(bmp, 640, 480, 0));
  ASSERT_EQ(WriteBmp24((dir / "a.bmp").string(), bmp), 0);
  FreePixelBuffer(bmp);
  ASSERT_TRUE(LoadPictureForView((dir / "a.bmp").string(), b, &Need300x200, &scale));
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(b.Width, 640u);
  FreePixelBuffer(b);

  // The file changes: the reduced entry goes with it.
  WriteJpeg(file, 800, 600);
  ASSERT_TRUE(LoadPictureForView(file.string(), b, &Need300x200, &scale));
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(LastPictureInfo().Width, 800u);
  FreePixelBuffer(b);

  // A damaged JPEG gives the error picture, as LoadPicture does.
  orvtest::WriteBytes(dir / "bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  ASSERT_TRUE(LoadPictureForView((dir / "bad.jpg").string(), b, &Need300x200, &scale));
  EXPECT_EQ(b.Width, 224u);
  EXPECT_EQ(LastPictureInfo().Width, 224u);
  FreePixelBuffer(b);
}

TEST_F(PictureIo, HeldEntriesStayOutsideTheBoundsUntilTakenOrReleased) {
  orvtest::TempDir dir;
  TPictureCache cache;
  // Two held pictures of 16,000,000 bytes each, then an ordinary one of the same size.
  TPixelBuffer p;
  for (const char* name : {"a", "b", "c"}) orvtest::WriteBytes(dir / name, {1, 2, 3});
  for (const char* name : {"a", "b"}) {
    ASSERT_TRUE(AllocPixelBuffer(p, 2000, 2000, 0));
    ASSERT_TRUE(cache.InsertHeld((dir / name).string(), p, 24));
    EXPECT_TRUE(p.Empty());  // taken over
  }
  ASSERT_TRUE(AllocPixelBuffer(p, 2000, 2000, 0));
  cache.Insert((dir / "c").string(), p, 24);
  FreePixelBuffer(p);
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_TRUE(cache.IsHeld((dir / "a").string()));

  // Take moves the very pixels out, once.
  const void* before = nullptr;
  for (size_t i = 0; i < cache.Count(); ++i)
    if (cache.Entry(i).Name == (dir / "a").string()) before = cache.Entry(i).Picture.Pixels;
  TPixelBuffer out;
  int depth = 0;
  ASSERT_TRUE(cache.Take((dir / "a").string(), out, &depth));
  EXPECT_EQ(static_cast<const void*>(out.Pixels), before);
  EXPECT_EQ(depth, 24);
  FreePixelBuffer(out);
  EXPECT_FALSE(cache.Take((dir / "a").string(), out));
  EXPECT_FALSE(cache.Take((dir / "c").string(), out));  // not held: Fetch serves it, Take does not

  // Released, "b" falls under the bounds and goes: "c" is newer.
  cache.Release((dir / "b").string());
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Entry(0).Name, (dir / "c").string());

  // A held picture whose file changed is not taken.
  ASSERT_TRUE(AllocPixelBuffer(p, 8, 8, 0));
  ASSERT_TRUE(cache.InsertHeld((dir / "a").string(), p, 24));
  orvtest::WriteBytes(dir / "a", {1, 2, 3, 4});
  EXPECT_FALSE(cache.Take((dir / "a").string(), out));
  EXPECT_FALSE(cache.IsHeld((dir / "a").string()));
  // A file that does not exist is refused and its pixels freed.
  ASSERT_TRUE(AllocPixelBuffer(p, 8, 8, 0));
  EXPECT_FALSE(cache.InsertHeld((dir / "none").string(), p, 24));
  EXPECT_TRUE(p.Empty());
}

TEST_F(PictureIo, AHeldReducedPictureIsHandedToItsViewWithoutACopyAndAHeldFullOneStaysHeld) {
  orvtest::TempDir dir;
  TPictureCache cache;
  const std::string reduced = (dir / "r.jpg").string(), full = (dir / "f.jpg").string();
  for (const auto& f : {reduced, full}) orvtest::WriteBytes(f, {1, 2, 3});
  TPixelBuffer p;
  ASSERT_TRUE(AllocPixelBuffer(p, 750, 500, 0));
  const void* pixels = p.Pixels;
  ASSERT_TRUE(cache.InsertHeld(reduced, p, 24, 8, 6000, 4000));
  EXPECT_EQ(cache.CachedScale(reduced, 8), 8);
  EXPECT_EQ(cache.CachedScale(reduced, 4), 0);  // looking takes nothing out
  ASSERT_TRUE(AllocPixelBuffer(p, 40, 30, 0));
  ASSERT_TRUE(cache.InsertHeld(full, p, 24));
  // A scale other than 1, 2, 4 or 8 is refused and its pixels freed.
  ASSERT_TRUE(AllocPixelBuffer(p, 8, 8, 0));
  EXPECT_FALSE(cache.InsertHeld(reduced, p, 24, 3, 24, 24));
  EXPECT_TRUE(p.Empty());

  const TScaleAllowed any = [](uint32_t, uint32_t) { return 8; };
  TPixelBuffer out;
  int depth = 0, scale = 0;
  uint32_t w = 0, h = 0;
  bool taken = false;
  ASSERT_TRUE(cache.FetchForView(reduced, any, out, &depth, &scale, &w, &h, &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(static_cast<const void*>(out.Pixels), pixels);
  EXPECT_EQ(scale, 8);
  EXPECT_EQ(w, 6000u);
  EXPECT_EQ(h, 4000u);
  FreePixelBuffer(out);
  EXPECT_EQ(cache.CachedScale(reduced, 8), 0);
  EXPECT_FALSE(cache.FetchForView(reduced, any, out, &depth, &scale, &w, &h, &taken));

  // The full one is the prefetch's: the view gets a copy, the held picture stays for Take.
  ASSERT_TRUE(cache.FetchForView(full, any, out, &depth, &scale, &w, &h, &taken));
  EXPECT_FALSE(taken);
  FreePixelBuffer(out);
  EXPECT_TRUE(cache.IsHeld(full));
  ASSERT_TRUE(cache.Take(full, out));
  FreePixelBuffer(out);
}
