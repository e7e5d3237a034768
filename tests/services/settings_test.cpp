/*
 * Tests the settings storage: the Config2 record for TSettings, the window position record, and
 * the helpers for off-screen checks, centring, snapping to edges, the open path, the chosen
 * language and texture tinting. Words and WordAt build and read records as little-endian 32-bit
 * words, so each expected layout is written as plain numbers. MemoryRegistry plays the registry,
 * and tests seed or read its maps directly around LoadSettings, SaveSettings and the read and
 * write calls.
 */
#include "services/settings.h"

#include <gtest/gtest.h>

#include "tests/services/memory_registry.h"
#include "tests/common/test_support.h"

namespace {

// Each word becomes four bytes, low byte first: 0x00112233 gives 33 22 11 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

uint32_t WordAt(const std::vector<uint8_t>& d, size_t at) {
  // The last byte is widened before the 24-bit shift so a byte of 0x80 or more cannot land in
  // int's sign bit.
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

TSettings Defaults() {
  TSettings s;
  SetDefaults(s);
  return s;
}

TEST(Config2, DefaultsEncodeToTheDocumentedLayout) {
  // The system background source is replaced so the default colour is a known value; it is reset
  // before encoding. The value shows up at offset 80.
  SetSystemBackgroundSource([] { return 0x00112233u; });
  TSettings s = Defaults();
  SetSystemBackgroundSource(nullptr);
  auto d = EncodeConfig2(s);
  ASSERT_EQ(d.size(), kConfig2Size);
  // Layout: a count of 10, then ten integers at 4 to 40, a choice count of 5 at 44, five choices
  // at 48 to 64, then words at 68, 72 (flags), 76 and 80 (colour), and zeros to 104.
  EXPECT_EQ(WordAt(d, 0), 10u);
  const uint32_t ints[] = {80, 60, 5, 5, 300, 300, 1000, 75, 2, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(WordAt(d, 4 + 4 * i), ints[i]) << i;
  EXPECT_EQ(WordAt(d, 44), 5u);
  const uint32_t choices[] = {0, 1, 0, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WordAt(d, 48 + 4 * i), choices[i]) << i;
  EXPECT_EQ(WordAt(d, 68), 1u);
  // Defaults on: bits 2, 3, 4, 5, 8, 10, 11, 13, 14, 15.
  EXPECT_EQ(WordAt(d, 72), 0b1110110100111100u);
  EXPECT_EQ(WordAt(d, 76), 1u);
  EXPECT_EQ(WordAt(d, 80), 0x00112233u);
  for (size_t at = 84; at < 104; at += 4) EXPECT_EQ(WordAt(d, at), 0u);
}

TEST(Config2, RoundTripReproducesEveryField) {
  TSettings s;
  int k = 1;
  // Every field gets a distinct value (993, 1993 and so on), so two swapped fields would show up.
  for (int32_t* v : s.Integers()) *v = 1000 * k++ - 7;
  for (int32_t* v : s.Choices()) *v = k++ % 4;
  auto flags = s.Flags();
  // (7n + 3) mod 3 equals n mod 3, so flags 0, 3, 6 and so on are on and the rest off.
  for (size_t n = 0; n < flags.size(); ++n) *flags[n] = (n * 7 + 3) % 3 == 0;
  s.BackColour = 0x00ABCDEF;
  // A negative value checks that integers come back signed.
  s.PanDelay = -5;
  TSettings back = Defaults();
  ASSERT_TRUE(DecodeConfig2(EncodeConfig2(s), back));
  EXPECT_EQ(back, s);
}

TEST(Config2, TolerantReader) {
  // Twelve integers: the first ten are taken and the choices that follow are still found.
  TSettings s = Defaults();
  ASSERT_TRUE(DecodeConfig2(
      Words({12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 5, 2, 0, 1, 1, 2, 1, 0x9, 1, 0xFF}), s));
  EXPECT_EQ(s.ThumbWidth, 1);
  EXPECT_EQ(s.PanDelay, 10);
  EXPECT_EQ(s.SlideOrder, 2);
  EXPECT_EQ(s.BackdropStyle, 2);
  EXPECT_EQ(s.SlideLoop, 1);
  EXPECT_EQ(s.EnlargeSmall, 1);
  EXPECT_EQ(s.MarkPictures, 0);
  EXPECT_EQ(s.BackColour, 0xFFu);

  // A record that ends after the choices: all flags 0 and the colour black.
  s = Defaults();
  // When the record stops after the choices, the flags and colour read as 0 instead of keeping
  // their defaults.
  ASSERT_TRUE(DecodeConfig2(Words({10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 1, 1, 1, 1, 1}), s));
  EXPECT_EQ(s.SortDescending, 1);
  for (uint8_t* f : s.Flags()) EXPECT_EQ(*f, 0);
  EXPECT_EQ(s.BackColour, 0u);

  // Cut in the middle of the integers: the rest reads as 0, counts as no elements.
  s = Defaults();
  auto cut = Words({10, 11, 22, 33});
  cut.push_back(0x44);  // a partial word reads as 0
  // The data ends inside the integers, so the lone byte 0x44 and every integer after it read as 0.
  // No choice count is left, so the choices keep their values.
  ASSERT_TRUE(DecodeConfig2(cut, s));
  EXPECT_EQ(s.ThumbHeight, 22);
  EXPECT_EQ(s.ThumbRows, 0);
  EXPECT_EQ(s.SortKey, 1);  // no choice count in the data: choices untouched
  EXPECT_EQ(s.ViewStyle, 3);

  // Fewer than ten bytes is no record at all.
  s = Defaults();
  // Nine bytes are rejected, and the settings stay untouched.
  EXPECT_FALSE(DecodeConfig2({1, 2, 3, 4, 5, 6, 7, 8, 9}, s));
  EXPECT_EQ(s, Defaults());

  // Huge counts cannot make the reader loop or read outside the data.
  s = Defaults();
  // A count of 0xFFFFFFFF still keeps only ten integers, and reading stops at the end of the data.
  EXPECT_TRUE(DecodeConfig2(Words({0xFFFFFFFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), s));
  EXPECT_EQ(s.PanDelay, 10);
  EXPECT_EQ(s.SlideOrder, 0);
}

TEST(Config2, LoadWritesDefaultsWhenMissingOrShort) {
  for (bool present : {false, true}) {
    MemoryRegistry reg;
    // A three-byte record is treated like a missing one: the defaults stay, and the full 104-byte
    // default record is written back.
    if (present) reg.binaries[{kOrvaneKey, kConfigValue}] = {1, 2, 3};
    TSettings s = Defaults();
    LoadSettings(reg, s);
    EXPECT_EQ(s, Defaults());
    auto stored = reg.binaries.at({kOrvaneKey, kConfigValue});
    EXPECT_EQ(stored, EncodeConfig2(Defaults()));
    EXPECT_EQ(stored.size(), 104u);
  }
  MemoryRegistry reg;
  TSettings custom = Defaults();
  custom.JpegQuality = 33;
  // Save followed by Load carries the changed quality through the registry.
  SaveSettings(reg, custom);
  TSettings s = Defaults();
  LoadSettings(reg, s);
  EXPECT_EQ(s.JpegQuality, 33);
}

TEST(Winpos, EncodesTwelveBytesAndRejectsOtherSizes) {
  // The fifth value of 1 is what Maximised reports.
  TWinpos p{-20, 30, 700, 32000, 1};
  auto d = EncodeWinpos(p);
  ASSERT_EQ(d.size(), 12u);
  // -20 is 0xFFEC in 16 bits, stored low byte first as EC FF.
  EXPECT_EQ(d[0], 0xEC);
  EXPECT_EQ(d[1], 0xFF);
  auto back = DecodeWinpos(d);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Left, -20);
  EXPECT_EQ(back->Bottom, 32000);
  EXPECT_TRUE(back->Maximised());
  d.pop_back();
  // Eleven bytes are rejected; only exactly twelve decode.
  EXPECT_FALSE(DecodeWinpos(d));
  MemoryRegistry reg;
  // An empty registry has no position.
  EXPECT_FALSE(ReadWinpos(reg));
  WriteWinpos(reg, p);
  EXPECT_EQ(ReadWinpos(reg)->Right, 700);
}

TEST(Winpos, OffScreenRule) {
  struct Case {
    int left, top, width, height;
    bool offScreen;
  } cases[] = {
      {100, 100, 676, 391, false}, {1014, 100, 300, 300, true},  {1013, 100, 300, 300, false},
      {100, 758, 300, 300, true},  {-300, 100, 309, 300, true},  {-300, 100, 310, 300, false},
      {100, -300, 300, 309, true}, {2000, 2000, 100, 100, true}, {0, 0, 10, 10, false},
  };
  // On a 1024 by 768 screen: left 1014 with width 300 is off screen but 1013 is not. Left -300
  // with width 309 is off screen but 310 is not. Top 758 with height 300 is off screen.
  for (const Case& c : cases)
    EXPECT_EQ(WindowOffScreen(c.left, c.top, c.width, c.height, 1024, 768), c.offScreen)
        << c.left << "," << c.top << " " << c.width << "x" << c.height;
  // (1024 - 677) / 2 = 347 / 2, which gives 173. A window wider than the screen gets a negative
  // offset: (100 - 300) / 2 = -100.
  EXPECT_EQ(CentredOffset(1024, 677), 173);
  EXPECT_EQ(CentredOffset(100, 300), -100);
}

TEST(WindowSnap, SnapsWithinTenPixelsOfTheWorkArea) {
  // A value within 10 pixels of the edge snaps to it, and 11 away does not. -50 lies past the edge
  // and snaps back to it. With the edge at 28, 35 is 7 away and snaps, while 39 is 11 away and
  // stays.
  EXPECT_EQ(SnapToEdge(8, 0), 0);
  EXPECT_EQ(SnapToEdge(10, 0), 0);
  EXPECT_EQ(SnapToEdge(11, 0), 11);
  EXPECT_EQ(SnapToEdge(-50, 0), 0);
  EXPECT_EQ(SnapToEdge(35, 28), 28);
  EXPECT_EQ(SnapToEdge(39, 28), 39);
}

TEST(OpenPath, NotWrittenForRemovableVolumesAndDroppedWhenGone) {
  orvtest::TempDir dir;
  MemoryRegistry reg;
  const std::string fixed = dir.path().string() + "/";
  // The callback says whether a path is on a removable volume. A removable path is not written and
  // does not replace the stored fixed path.
  EXPECT_TRUE(SaveOpenPath(reg, fixed, [](const std::string&) { return false; }));
  EXPECT_FALSE(SaveOpenPath(reg, "/media/stick/", [](const std::string&) { return true; }));
  EXPECT_EQ(reg.strings.at({kOrvaneKey, kOpenPathValue}), fixed);
  EXPECT_EQ(ReadOpenPath(reg), fixed);
  reg.strings[{kOrvaneKey, kOpenPathValue}] = fixed + "gone/";
  // A stored folder that no longer exists reads as empty.
  EXPECT_EQ(ReadOpenPath(reg), "");
}

TEST(ChosenLanguage, OnlyAnExistingFileCounts) {
  orvtest::TempDir dir;
  MemoryRegistry reg;
  EXPECT_EQ(ReadChosenLanguage(reg), "");
  const std::string file = (dir / "ORV_English.lng").string();
  WriteChosenLanguage(reg, file);
  // The name is stored, but the file does not exist yet, so it reads as empty.
  EXPECT_EQ(ReadChosenLanguage(reg), "");
  orvtest::WriteBytes(file, {'#', '1', '=', 'x'});
  EXPECT_EQ(ReadChosenLanguage(reg), file);
  // The choice is stored under the value name "Langv070" of the program key.
  EXPECT_EQ(reg.strings.at({kOrvaneKey, "Langv070"}), file);
}

}  // namespace

#include "services/texture_tint.h"

namespace {

TEST(TextureTint, ShiftsChannelsByTheButtonColourAndSaturates) {
  uint32_t px[] = {0xFF102030u, 0x00F0F0F0u, 0x12C2C2C2u};
  // Button colour (red 200, green 194, blue 100): red +6, green 0, blue −94.
  TintPixels(px, 3, 200, 194, 100);
  EXPECT_EQ(px[0], 0xFF162000u);
  EXPECT_EQ(px[1], 0x00F6F092u);
  EXPECT_EQ(px[2], 0x12C8C264u);
  uint32_t bright[] = {0x00FAFAFAu};
  // 0xFA plus the shift passes 255 and clamps at 0xFF in each channel.
  TintPixels(bright, 1, 255, 255, 255);
  EXPECT_EQ(bright[0], 0x00FFFFFFu);
}

}  // namespace
