// The formats plug-in loaded by the host from the build's Plugins/ folder, and used the way the
// program uses it: the picture type tables say which files it reads and writes, and LoadPicture
// and SavePicture (what the browser's preview, the viewer and SavePictureAs call) go through it.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "plugins/plugin_table.h"
#include "plugins/ui/plugin_host.h"
#include "services/language.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"

namespace {

namespace fs = std::filesystem;

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
bool HaveTool(const std::string& tool) { return Shell("command -v " + tool); }

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

// The largest channel difference between a loaded buffer and a picture (shown over white).
int Distance(const TPixelBuffer& buffer, const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  int worst = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      const int a = qAlpha(c);
      auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
      const uint32_t expected = uint32_t(over(qRed(c)) << 16 | over(qGreen(c)) << 8 | over(qBlue(c)));
      worst = std::max(worst, ChannelDistance(PixelRow(buffer, y)[x], expected));
    }
  return worst;
}

// A 40 × 30 picture of gradients, with hard-edged diagonal stripes unless `smooth` (for lossy
// coders, whose errors at hard edges say nothing about the reader).
QImage TestPicture(bool smooth = false) {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      image.setPixel(x, y, qRgb(x * 6, y * 8, smooth ? 40 + x * 2 : (x + y) % 7 == 0 ? 255 : 40));
  return image;
}

TPixelBuffer ToBuffer(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  TPixelBuffer buffer;
  EXPECT_TRUE(AllocPixelBuffer(buffer, uint32_t(image.width()), uint32_t(image.height()), 0));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) PixelRow(buffer, y)[x] = image.pixel(x, y) & 0xFFFFFFu;
  return buffer;
}

class FormatsPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    orvtest::GuiApp();
    // The plug-in keeps its format options in the user's config folder: a fresh one for the run.
    config_ = new orvtest::TempDir;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
    LanguageTable().Clear();
    LanguageTable().LoadBytes("#2100=Type \n#2101=Supported\n#2102=All\n");
    LoadPluginLibraries(QStringLiteral(ORV_PLUGIN_DIR));
    RegisterLoadedPlugins(nullptr);
  }
  static void TearDownTestSuite() {
    UnloadPlugins();
    delete config_;
  }
  static inline orvtest::TempDir* config_ = nullptr;

  // Loads `file` through the program's loader; true when it was decoded (not the error picture).
  static bool Load(const fs::path& file, TPixelBuffer& buffer) {
    buffer = TPixelBuffer{};
    return LoadPicture(file.string(), buffer) && LastPictureInfo().Error == TLoadError::None;
  }
};

TEST_F(FormatsPlugin, RegistersItsReadAndSaveTypesWithTheHost) {
  const int number = FindPluginByFileName("ORV_FORMATS.SO");
  ASSERT_GT(number, 0);
  for (const char* name : {"a.png", "a.GIF", "a.tif", "a.tiff", "a.webp", "a.pbm", "a.pgm", "a.ppm", "a.pnm",
                           "a.ico", "a.xpm", "a.tga", "a.pcx", "a.heic", "a.heif", "a.avif", "a.jxl"}) {
    SCOPED_TRACE(name);
    ASSERT_GT(PictureTypeIndex(name), 0);
    EXPECT_EQ(ImageType(PictureTypeIndex(name)).Plugin, number);
  }
  for (const char* name : {"a.png", "a.tif", "a.webp", "a.ppm", "a.pgm", "a.pbm", "a.ico", "a.xpm"}) {
    SCOPED_TRACE(name);
    ASSERT_GT(SaveTypeIndex(name), 0);
    EXPECT_EQ(SaveType(SaveTypeIndex(name)).Plugin, number);
  }
  EXPECT_EQ(SaveTypeIndex("a.gif"), 0);
  EXPECT_NE(OpenDialogFilter().find("|PNG  (*.png)|*.png;"), std::string::npos);
  EXPECT_NE(OpenDialogFilter().find("*.jxl;"), std::string::npos);
  EXPECT_NE(SaveDialogFilter().find("Type PNG  (*.png)|*.png;|"), std::string::npos);
}

const uint8_t kTrns[] = {'t', 'R', 'N', 'S'};

TEST_F(FormatsPlugin, EveryValidPngSuiteFileLoadsAndTheCorruptOnesAreRefused) {
  ORV_REQUIRE_CORPUS("png/pngsuite");
  orvtest::TempDir dir;
  int valid = 0;
  std::vector<fs::path> corrupt;
  for (const auto& entry : fs::directory_iterator(orvtest::CorporaDir() / "png/pngsuite")) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    if (name[0] == 'x') {
      corrupt.push_back(entry.path());
      continue;
    }
    SCOPED_TRACE(name);
    ++valid;
    TPixelBuffer buffer;
    ASSERT_TRUE(Load(entry.path(), buffer));
    const std::vector<uint8_t> bytes = orvtest::ReadBytes(entry.path());
    const uint32_t width =
        uint32_t(bytes[16]) << 24 | uint32_t(bytes[17]) << 16 | uint32_t(bytes[18]) << 8 | bytes[19];
    const uint32_t height =
        uint32_t(bytes[20]) << 24 | uint32_t(bytes[21]) << 16 | uint32_t(bytes[22]) << 8 | bytes[23];
    EXPECT_EQ(buffer.Width, width);
    EXPECT_EQ(buffer.Height, height);
    EXPECT_EQ(LastPictureInfo().TypeName, "png");
    // The pixels are Qt's reading carried through the host's bitmap (palettes packed at 1, 4 and 8
    // bits; 16-bit files come from libpng). Qt 6.4 leaves the pixels of a 16-bit file with a tRNS
    // chunk undefined, so for those it is no reference.
    const bool sixteenBitTransparency =
        bytes[24] == 16 &&
        std::search(bytes.begin(), bytes.end(), std::begin(kTrns), std::end(kTrns)) != bytes.end();
    if (!sixteenBitTransparency) {
      EXPECT_LE(Distance(buffer, QImage(QString::fromStdString(entry.path().string()))), 1);
    }
    FreePixelBuffer(buffer);
  }
  EXPECT_GE(valid, 30);
  // Damaged copies of a valid file join the suite's own corrupt files (when it has them).
  const std::vector<uint8_t> good = orvtest::ReadBytes(orvtest::CorporaDir() / "png/pngsuite/basn2c08.png");
  std::vector<uint8_t> badCrc = good, badSignature = good, hugeSize = good;
  badCrc[29] ^= 0xFF;  // the IHDR checksum
  badSignature[1] = 'Q';
  hugeSize[16] = 0x7F;  // 2 147 483 680 pixels wide (and the checksum no longer matches)
  const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
      {"cut.png", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
      {"crc.png", badCrc},
      {"signature.png", badSignature},
      {"huge.png", hugeSize},
      {"empty.png", {}}};
  for (const auto& [name, data] : damaged) {
    orvtest::WriteBytes(dir / name, data);
    corrupt.push_back(dir / name);
  }
  for (const fs::path& file : corrupt) {
    SCOPED_TRACE(file.filename().string());
    TPixelBuffer buffer;
    EXPECT_FALSE(Load(file, buffer));
    EXPECT_EQ(LastPictureInfo().Error, TLoadError::Undecodable);
    FreePixelBuffer(buffer);
  }
}

TEST_F(FormatsPlugin, PalettePicturesKeepTheirDepth) {
  ORV_REQUIRE_CORPUS("png/pngsuite");
  const struct {
    const char* file;
    int depth;
  } cases[] = {{"basn3p01.png", 1},
               {"basn3p04.png", 4},
               {"basn3p08.png", 8},
               {"basn2c08.png", 24},
               {"basn6a08.png", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TPixelBuffer buffer;
    ASSERT_TRUE(Load(orvtest::CorporaDir() / "png/pngsuite" / c.file, buffer));
    EXPECT_EQ(LastPictureInfo().Depth, c.depth);
    FreePixelBuffer(buffer);
  }
}

struct TRoundTrip {
  const char* ext;
  int tolerance;  // per channel (lossy formats are given the smooth picture)
  bool grey;      // the format keeps grey levels only
  bool mono;      // black and white only
};

TEST_F(FormatsPlugin, EveryWritableFormatRoundTrips) {
  orvtest::TempDir dir;
  const TRoundTrip cases[] = {{"png", 0, false, false}, {"tif", 0, false, false}, {"webp", 12, false, false},
                              {"ppm", 0, false, false}, {"pgm", 1, true, false},  {"pbm", 0, false, true},
                              {"ico", 0, false, false}, {"xpm", 0, false, false}};
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.ext);
    const QImage picture = TestPicture(c.tolerance > 1);
    TPixelBuffer source = ToBuffer(picture);
    const fs::path file = dir / (std::string("round.") + c.ext);
    ASSERT_EQ(SavePicture(file.string(), source, SaveTypeIndex(file.string()), false), 0);
    TPixelBuffer back;
    ASSERT_TRUE(Load(file, back));
    ASSERT_EQ(back.Width, 40u);
    ASSERT_EQ(back.Height, 30u);
    QImage expected = picture;
    if (c.grey) expected = picture.convertToFormat(QImage::Format_Grayscale8);
    if (c.mono) expected = picture.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    EXPECT_LE(Distance(back, expected), c.tolerance);
    FreePixelBuffer(back);
    FreePixelBuffer(source);
  }
}

TEST_F(FormatsPlugin, AFailedSaveLeavesTheExistingFileAlone) {
  orvtest::TempDir dir;
  const fs::path file = dir / "kept.ico";
  orvtest::WriteBytes(file, {1, 2, 3});
  QImage big(300, 20, QImage::Format_RGB32);  // more than an icon can hold
  big.fill(Qt::red);
  TPixelBuffer buffer = ToBuffer(big);
  EXPECT_NE(SavePicture(file.string(), buffer, SaveTypeIndex(file.string()), false), 0);
  EXPECT_EQ(orvtest::ReadBytes(file), (std::vector<uint8_t>{1, 2, 3}));
  // A folder that does not exist.
  EXPECT_NE(SavePicture((dir / "no/such.png").string(), buffer, SaveTypeIndex("x.png"), false), 0);
  FreePixelBuffer(buffer);
}

TEST_F(FormatsPlugin, PngCompressionIsChosenThroughConfigureWithTheExtension) {
  const dllrec& plugin = Plugin(FindPluginByFileName("ORV_FORMATS.SO"));
  ASSERT_NE(plugin.Configure, nullptr);
  orvtest::TempDir dir;
  TPixelBuffer source = ToBuffer(TestPicture());
  // The user types the level into the dialog's box and presses Enter.
  auto saveWithLevel = [&](const char* level, const std::string& name) {
    bool seen = false;
    orvtest::WhenModal([&](QWidget* dialog) {
      auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("PngCompression"));
      ASSERT_NE(spin, nullptr);
      seen = true;
      spin->setFocus();
      spin->selectAll();
      QTest::keyClicks(spin, QString::fromLatin1(level));
      QTest::keyClick(spin, Qt::Key_Return);
    });
    plugin.Configure(TShortString(".png").Data());
    EXPECT_TRUE(seen);
    const fs::path file = dir / name;
    EXPECT_EQ(SavePicture(file.string(), source, SaveTypeIndex(file.string()), false), 0);
    return fs::file_size(file);
  };
  const auto stored = saveWithLevel("0", "level0.png");
  const auto packed = saveWithLevel("9", "level9.png");
  EXPECT_GT(stored, 40u * 30u * 3u);  // no compression: at least the raw pixels
  EXPECT_LT(packed, stored / 2);
  FreePixelBuffer(source);
}

// Files written by outside tools: each must load with the tool's own pixels (lossless settings).
struct TToolCase {
  const char* tool;
  const char* command;  // %s the source PNG, %d the target
  const char* ext;
  int tolerance;
};

TEST_F(FormatsPlugin, FilesWrittenByOtherToolsLoad) {
  orvtest::TempDir dir;
  const QImage picture = TestPicture(true);
  const fs::path png = dir / "source.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
  // ImageMagick 6 writes TGA rows top first even when the header says bottom-up (read back by its
  // own -auto-orient); the decoder's tests cover that layout, here the header says top-down.
  const TToolCase cases[] = {
      {"convert", "convert %s -orient TopLeft %d", "tga", 0},
      {"convert", "convert %s -orient TopLeft -compress RLE %d", "tga", 0},
      {"convert", "convert %s %d", "pcx", 0},
      {"convert", "convert %s %d", "gif", 0},
      {"heif-enc", "heif-enc -q 95 -o %d %s", "heic", 12},
      {"heif-enc", "heif-enc -A -q 95 -o %d %s", "avif", 12},
      {"cjxl", "cjxl -d 0 %s %d", "jxl", 0},
  };
  int n = 0;
  for (const TToolCase& c : cases) {
    SCOPED_TRACE(c.command);
    if (!HaveTool(c.tool)) {
      std::cerr << "skipped (no " << c.tool << "): " << c.command << "\n";
      continue;
    }
    const fs::path target = dir / ("out" + std::to_string(++n) + "." + c.ext);
    std::string command = c.command;
    command.replace(command.find("%s"), 2, "'" + png.string() + "'");
    command.replace(command.find("%d"), 2, "'" + target.string() + "'");
    ASSERT_TRUE(Shell(command));
    TPixelBuffer buffer;
    ASSERT_TRUE(Load(target, buffer));
    ASSERT_EQ(buffer.Width, 40u);
    ASSERT_EQ(buffer.Height, 30u);
    // GIF keeps at most 256 colours: compare with what the tool wrote, read by Qt.
    const QImage expected =
        std::string(c.ext) == "gif" ? QImage(QString::fromStdString(target.string())) : picture;
    EXPECT_LE(Distance(buffer, expected), c.tolerance);
    FreePixelBuffer(buffer);
  }
}

}  // namespace
