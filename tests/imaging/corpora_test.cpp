// The readers against the public corpora and the project's own hostile fixtures, without the Qt
// general reader: uncompressed 24-bit BMPs load here, every other BMP is refused cleanly (the
// widget test general_reader_uitest.cpp runs the same files with the Qt reader installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bmp_codec.h"
#include "imaging/jpeg_codec.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Loads the bytes with every reader; a result must be a whole, sane picture.
void LoadWithEveryReader(const fs::path& file) {
  const auto bytes = orvtest::ReadBytes(file);
  TPixelBuffer b;
  int depth = 0;
  if (LoadBmpFromMemory(bytes.data(), bytes.size(), b, &depth)) {
    EXPECT_GT(b.Width, 0u) << file;
    EXPECT_LE(static_cast<uint64_t>(b.Width) * b.Height * 4, std::max<uint64_t>(bytes.size() * 2, 1u << 20))
        << file;
    FreePixelBuffer(b);
  }
  if (ReadBmp24FromMemory(bytes.data(), bytes.size(), b)) FreePixelBuffer(b);
  for (bool best : {true, false})
    if (LoadJpegFromMemory(bytes.data(), bytes.size(), b, &depth, best)) FreePixelBuffer(b);
}

TEST(Corpora, Uncompressed24BitBmpsLoadWithoutTheGeneralReader) {
  ORV_REQUIRE_CORPUS("bmp/g");
  SetGeneralDecoder(nullptr);
  const fs::path g = orvtest::CorporaDir() / "bmp/g";
  TPixelBuffer b;
  int depth = 0;
  ASSERT_TRUE(LoadBmp((g / "rgb24.bmp").string(), b, &depth));
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(b.Width, 127u);
  EXPECT_EQ(b.Height, 64u);
  FreePixelBuffer(b);
  // Palette files need the general reader, which the Qt-free build lacks: refused, not misread.
  EXPECT_FALSE(LoadBmp((g / "pal8.bmp").string(), b, &depth));
  EXPECT_TRUE(b.Empty());
}

TEST(Corpora, EveryBadOrQuestionableFileIsLoadedOrRefused) {
  ORV_REQUIRE_CORPUS("bmp/b");
  SetGeneralDecoder(nullptr);
  for (const char* sub : {"bmp/b", "bmp/q", "bmp/g", "jpeg-bad"}) {
    const fs::path folder = orvtest::CorporaDir() / sub;
    if (!fs::is_directory(folder)) continue;
    for (const auto& file : FilesIn(folder)) LoadWithEveryReader(file);
  }
}

// tests/data/bad: every input that ever broke one of the readers (see its README.md).
TEST(BadFixtures, EveryFixtureIsLoadedOrRefused) {
  const fs::path folder = orvtest::TestDataDir() / "bad";
  ASSERT_TRUE(fs::is_directory(folder));
  SetGeneralDecoder(nullptr);
  size_t count = 0;
  for (const auto& file : FilesIn(folder)) {
    if (file.filename() == "README.md") continue;
    LoadWithEveryReader(file);
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
