/*
 * Checks the reader's binary settings codec and a few small helpers. The default resource and
 * hand-built byte values go through DecodeReaderConfig, and EncodeReaderConfig output is fed back
 * to it. Together they pin down the layout: a little-endian 32-bit version tag, a scheme count and
 * the schemes, then a bookmark count and the bookmarks. Refused or damaged input must yield empty
 * or partly filled results. The remaining tests cover the position text, the run extension list,
 * and rules for locales, memory and file names.
 */
#include "textreader/reader_config.h"

#include <gtest/gtest.h>

namespace {

// Least significant byte first, the order the config format uses.
std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST(ReaderConfig, DefaultsAreTenSchemesAndNoBookmarks) {
  const std::vector<uint8_t>& bytes = DefaultConfigResource();
  ASSERT_GE(bytes.size(), 4u);
  // The default resource must start with the version tag the decoder accepts.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), U32(20020201));
  const TReaderConfig c = DecodeReaderConfig(bytes);
  ASSERT_EQ(c.Schemes.size(), 10u);
  EXPECT_TRUE(c.Bookmarks.empty());
  EXPECT_EQ(c.Schemes[0].Name, "Standard scheme");
  EXPECT_EQ(c.Schemes[0].TextColour, 0x80000008u);
  EXPECT_EQ(c.Schemes[5].Name, "Gjel");
  EXPECT_EQ(c.Schemes[5].Background, 0xC90101u);
  EXPECT_EQ(c.Schemes[6].Style, 2u);
  EXPECT_EQ(c.Schemes[8].Style, 1u);
  for (const TScheme& s : c.Schemes) {
    EXPECT_EQ(s.FontName, "Courier New");
    EXPECT_EQ(s.CharSet, 204);
  }
}

TEST(ReaderConfig, RoundTripWithBookmarks) {
  TReaderConfig c = DecodeReaderConfig(DefaultConfigResource());
  TBookmark b;
  b.Scheme = c.Schemes[3];
  b.FileName = "/home/u/книга.txt";
  b.Position = "12.5%";
  b.Interval = 250;
  b.TopLine = 1234;
  b.Flags = 16 | 2;
  b.CodePage = 3;
  b.Left = -5, b.Top = 7, b.Width = 800, b.Height = 600;
  c.Bookmarks = {b, b};
  const TReaderConfig again = DecodeReaderConfig(EncodeReaderConfig(c));
  EXPECT_EQ(again.Schemes, c.Schemes);
  EXPECT_EQ(again.Bookmarks, c.Bookmarks);
}

TEST(ReaderConfig, RefusedValues) {
  std::vector<uint8_t> newer = DefaultConfigResource();
  const auto v = U32(20020202);
  std::copy(v.begin(), v.end(), newer.begin());
  // A value with a different version tag is refused as a whole.
  EXPECT_TRUE(DecodeReaderConfig(newer).Schemes.empty());
  // Eleven bytes end three bytes into the first scheme, after the tag and the count.
  std::vector<uint8_t> shortValue(DefaultConfigResource().begin(), DefaultConfigResource().begin() + 11);
  EXPECT_TRUE(DecodeReaderConfig(shortValue).Schemes.empty());
  EXPECT_TRUE(DecodeReaderConfig({}).Schemes.empty());
}

TEST(ReaderConfig, OversizedCountsAndTruncationAreCutCleanly) {
  TReaderConfig many;
  for (int i = 0; i < 60; ++i) many.Schemes.push_back({"s" + std::to_string(i)});
  TBookmark b;
  b.FileName = "/a.txt";
  for (int i = 0; i < 3; ++i) many.Bookmarks.push_back(b);
  // The writer keeps at most 50; build a value that declares 60 by hand.
  std::vector<uint8_t> bytes = U32(20020201);
  const auto count = U32(60);
  bytes.insert(bytes.end(), count.begin(), count.end());
  TReaderConfig one;
  for (int i = 0; i < 60; ++i) {
    one.Schemes = {many.Schemes[static_cast<size_t>(i)]};
    const std::vector<uint8_t> item = EncodeReaderConfig(one);
    // item = version, count 1, the scheme, bookmark count 0: take the scheme only.
    bytes.insert(bytes.end(), item.begin() + 8, item.end() - 4);
  }
  const auto bookmarks = U32(1);
  bytes.insert(bytes.end(), bookmarks.begin(), bookmarks.end());
  TReaderConfig withBookmark;
  withBookmark.Bookmarks = {b};
  const std::vector<uint8_t> bm = EncodeReaderConfig(withBookmark);
  // This encoding holds the tag, a scheme count of 0 and a bookmark count of 1. +12 skips all
  // three, because the count of 1 was already appended.
  bytes.insert(bytes.end(), bm.begin() + 12, bm.end());

  TReaderConfig got = DecodeReaderConfig(bytes);
  ASSERT_EQ(got.Schemes.size(), 50u);
  EXPECT_EQ(got.Schemes[49].Name, "s49");
  ASSERT_EQ(got.Bookmarks.size(), 1u);  // the ten extra schemes were read past
  EXPECT_EQ(got.Bookmarks[0].FileName, "/a.txt");

  // Cut inside the bookmark: the schemes stay, the half bookmark goes.
  bytes.resize(bytes.size() - 3);
  got = DecodeReaderConfig(bytes);
  EXPECT_EQ(got.Schemes.size(), 50u);
  EXPECT_TRUE(got.Bookmarks.empty());
  // A string length running past the end.
  std::vector<uint8_t> lying = U32(20020201);
  const auto c1 = U32(1);
  lying.insert(lying.end(), c1.begin(), c1.end());
  // The declared string length is larger than the bytes that follow it.
  lying.insert(lying.end(), {0xFF, 0xFF, 'a', 'b'});
  EXPECT_TRUE(DecodeReaderConfig(lying).Schemes.empty());
}

TEST(ReaderConfig, TitleTexts) {
  struct Case {
    long long pos, max;
    const char* text;
  } cases[] = {{0, 0, "100%"},     {5, -1, "100%"},     {0, 800, "0.0%"}, {100, 800, "12.5%"},
               {800, 800, "100%"}, {799, 800, "99.8%"}, {1, 3, "33.3%"}};
  for (const Case& c : cases) EXPECT_EQ(ReadingPosition(c.pos, c.max), c.text) << c.pos << "/" << c.max;
}

TEST(ReaderConfig, RunExtensionList) {
  // Ten extensions go with the first description and LZTXT with the second, all joined by bars.
  EXPECT_EQ(RunExtensionList("a", "b"),
            "TXT|a|ASC|a|ANS|a|RTF|a|DIZ|a|NFO|a|RUS|a|ENG|a|INI|a|LOG|a|LZTXT|b");
  const std::string longText = RunExtensionList(std::string(40, 'x'), "y");
  // Ten copies of a 40-character description exceed 255, so the list is cut to exactly 255 bytes.
  EXPECT_EQ(longText.size(), 255u);
  EXPECT_EQ(longText.substr(0, 8), "TXT|xxxx");
  // A Cyrillic description is cut before a whole character.
  const std::string cyr = RunExtensionList("Текстовый документ с длинным описанием", "е");
  EXPECT_LE(cyr.size(), 255u);
  // A UTF-8 lead byte has 11 as its top two bits, so the last byte must not be one.
  EXPECT_NE(static_cast<uint8_t>(cyr.back()) & 0xC0, 0xC0);
}

TEST(ReaderConfig, SmallRules) {
  // True when either of the two ids is accepted; the pair with neither accepted gives false.
  EXPECT_TRUE(CyrillicArea(0x0409, 0x0419));
  EXPECT_TRUE(CyrillicArea(0x0422, 0x0409));
  EXPECT_TRUE(CyrillicArea(0x0423, 0));
  EXPECT_FALSE(CyrillicArea(0x0409, 0x0407));
  // Changing the third argument by one flips the answer, so the boundary is exact.
  EXPECT_TRUE(EnoughMemoryFor(100, 150, 50));
  EXPECT_FALSE(EnoughMemoryFor(100, 150, 49));
  // With UINT64_MAX arguments the arithmetic must not wrap around.
  EXPECT_TRUE(EnoughMemoryFor(100, UINT64_MAX, UINT64_MAX));  // no overflow
  EXPECT_FALSE(EnoughMemoryFor(UINT64_MAX, UINT64_MAX, 0));
  // An extension is added only when the name has none: 6 gives .pdf and 7 gives .lztxt. A dot in a
  // folder name does not count, and true leaves the name unchanged.
  EXPECT_EQ(SaveAsFileName("/t/book", 6, false), "/t/book.pdf");
  EXPECT_EQ(SaveAsFileName("/t/book.txt", 6, false), "/t/book.txt");
  EXPECT_EQ(SaveAsFileName("/t.d/book", 7, false), "/t.d/book.lztxt");
  EXPECT_EQ(SaveAsFileName("/t/book", 2, true), "/t/book");
}

}  // namespace
