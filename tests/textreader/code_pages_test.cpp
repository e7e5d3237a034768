#include "textreader/code_pages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// "Привет, мир" in the three pages (as iconv writes them) and in UTF-8.
const std::string kWin = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const std::string kDos = "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0";
const std::string kKoi = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2";
const std::string kUtf8 = "Привет, мир";

TEST(CodePages, EveryRowIsAPermutationOfTheUpperHalf) {
  for (const auto& row : kCodePageTable) {
    std::set<int> seen(row.begin(), row.end());
    EXPECT_EQ(seen.size(), 128u);
    EXPECT_EQ(*seen.begin(), 0x80);
    EXPECT_EQ(*seen.rbegin(), 0xFF);
  }
  // Ё / ё and the slots around them in the Windows row.
  EXPECT_EQ(kCodePageTable[0][112], 0xA8);
  EXPECT_EQ(kCodePageTable[0][113], 0xB8);
  EXPECT_EQ(kCodePageTable[0][48], 0x80);
  EXPECT_EQ(kCodePageTable[0][88], 0xA9);  // 0xA8 skipped
  EXPECT_EQ(kCodePageTable[0][95], 0xB0);
  EXPECT_EQ(kCodePageTable[0][114], 0xB1);
  EXPECT_EQ(kCodePageTable[0][127], 0xBF);
}

TEST(CodePages, TranslationBetweenAllPages) {
  const std::string texts[3] = {kWin, kDos, kKoi};
  for (int from = 1; from <= 3; ++from) {
    for (int to = 1; to <= 3; ++to) {
      std::string s = texts[from - 1];
      ApplyTranslation(BuildTranslation(from, to), s);
      EXPECT_EQ(s, texts[to - 1]) << from << "->" << to;
    }
  }
  // Box drawing survives 866 → KOI8-R (─ is 0xC4 in 866 and 0x80 in KOI8-R).
  EXPECT_EQ(BuildTranslation(kCpDos866, kCpKoi8r)[0xC4], 0x80);
  // Bytes below 0x80 never change; an invalid page gives the identity.
  EXPECT_EQ(BuildTranslation(1, 3)['A'], 'A');
  EXPECT_EQ(BuildTranslation(0, 3), IdentityTranslation());
}

TEST(CodePages, UnicodeConversions) {
  EXPECT_EQ(Cp1251ToUtf8(kWin), kUtf8);
  EXPECT_EQ(Cp1251ToUnicode(kWin), u"Привет, мир");
  EXPECT_EQ(Cp1251ToUnicode(uint8_t{0xA8}), u'Ё');
  EXPECT_EQ(Cp1251ToUnicode(uint8_t{0xB9}), u'№');
  EXPECT_EQ(Cp1251ToUtf8(uint8_t{0x88}), "€");
  EXPECT_EQ(UnicodeToCp1251(std::u16string_view(u"Привет, мир")), kWin);
  EXPECT_EQ(Utf8ToCp1251(kUtf8), kWin);
  // Every byte survives the round trip through Unicode.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<uint8_t>(UnicodeToCp1251(Cp1251ToUnicode(static_cast<uint8_t>(b)))), b);
  // Outside Windows-1251: '?' per character, surrogate pairs and bad UTF-8 included.
  EXPECT_EQ(UnicodeToCp1251(U'ß'), '?');
  EXPECT_EQ(UnicodeToCp1251(std::u16string_view(u"a\U0001F600b")), "a?b");
  EXPECT_EQ(UnicodeToCp1251(std::u16string(1, char16_t(0xD800))), "?");
  EXPECT_EQ(Utf8ToCp1251("x\xE4\xB8\xAD\xFFy\xD0"), "x??y?");
}

}  // namespace
