#include "textreader/rtf_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "textreader/code_pages.h"

namespace {

std::string Fixture(const std::filesystem::path& path) {
  const auto bytes = orvtest::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string Rtf(const std::string& body) { return ExtractRtfText("{\\rtf1\\ansi " + body + "}"); }

TEST(RtfExtract, WordPadCyrillicBytesAndFontCharsets) {
  const std::string text = ExtractRtfText(Fixture(orvtest::TestDataDir() / "textreader" / "wordpad_ru.rtf"));
  EXPECT_EQ(Cp1251ToUtf8(text), "Привет, мир!\r\nВторая строка\t№ 2\r\nLatin caf? line\r\n");
}

TEST(RtfExtract, WordUnicodeEscapesAndSkippedDestinations) {
  const std::string text =
      ExtractRtfText(Fixture(orvtest::TestDataDir() / "textreader" / "word_unicode.rtf"));
  EXPECT_EQ(Cp1251ToUtf8(text),
            "Глава первая\r\nстрока — “цитата”.\r\nGreek ? and € euro, Имя\r\nlink text\r\n"
            "Tab\tbold\u00A0nbsp\u00ADsoft-hard {braces} \\backslash");
}

TEST(RtfExtract, ControlWordsAndSymbols) {
  const struct {
    const char* body;
    const char* utf8;
  } cases[] = {
      {"a\\par b\\line c\\tab d", "a\r\nb\r\nc\td"},
      {"\\'e0\\'E0\\'zz\\'", "ааzz"},      // default code page 1251; a bad escape is dropped
      {"\\ansicpg1252 \\'e9\\'80", "?€"},  // é is not in Windows-1251
      {"\\ansicpg866 \\'a0\\'e0", "ар"},
      {"\\u1071?\\u-3913?x", "Я?x"},  // negative values count from 65536
      {"\\uc0\\u1071\\'3fz", "Я?z"},  // \uc0: nothing to skip
      {"\\uc3\\u1071abcd", "Яd"},
      {"{\\u1071\\'3f}\\'3f", "Я?"},     // a group end ends the fallback
      {"\\u-10179?\\u-8704? x", "? x"},  // a surrogate pair: one "?"
      {"{\\*\\unknown dest}{\\fonttbl x}{\\info y}{\\pict 00ff}z", "z"},
      {"\\bin5 {{{{ tail", "tail"},
      {"word\\fs24 next", "wordnext"},
      {"\\par\\par", "\r\n"},  // the last paragraph mark is dropped
      {"end}} after the document", "end"},
      {"\\uc0\\u1080\\u774 \\u1045\\u776 o\\u770 \\u769 x",
       "йЁo??x"},  // combining marks compose where they can
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(Rtf(c.body)), c.utf8) << c.body;
  EXPECT_EQ(ExtractRtfText("not rtf at all\r\n"), "not rtf at all\r\n");
}

TEST(RtfExtract, HostileInputStaysBoundedAndEnds) {
  const std::string deep =
      "{\\rtf1 " + std::string(2000000, '{') + "x" + std::string(2000000, '}') + "after}";
  EXPECT_EQ(ExtractRtfText(deep), "after");
  // Text below the depth limit is kept, a \* deep down does not leak out of its group.
  EXPECT_EQ(Rtf(std::string(50, '{') + "in{\\*x}" + std::string(50, '}')), "in");
  const std::string cases[] = {
      "{\\rtf1 \\u99999999999999999999999999 \\uc99999999999999 \\bin999999999999999999 x",
      "{\\rtf1 \\" + std::string(100000, 'a') + "123 y}",
      "{\\rtf1 \\ansicpg-5 \\'ff \\f-99999999999 \\'ff",
      "{\\rtf1 }}}}}}}} z",
      "{\\rtf1 \\",
      "{\\rtf1 \\u",
      "{\\rtf1 {\\fonttbl{\\f1\\fcharset204",
  };
  for (const std::string& c : cases) {
    const std::string out = ExtractRtfText(c);
    EXPECT_LE(out.size(), c.size()) << c.substr(0, 40);
  }
  EXPECT_EQ(ExtractRtfText("{\\rtf1 a}}}}}}}} z"), "a");
}

// Latin and Cyrillic letters and digits, in order.
std::vector<std::string> Words(const std::string& utf8) {
  std::vector<std::string> words;
  std::string cur;
  const std::u16string u = Cp1251ToUnicode(Utf8ToCp1251(utf8));
  for (char16_t c : u) {
    const bool word = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= 0x0400 && c <= 0x04FF);
    if (word) {
      std::string one;
      AppendCp1251AsUtf8(static_cast<uint8_t>(UnicodeToCp1251(c)), one);
      cur += one;
    } else if (!cur.empty()) {
      words.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

TEST(RtfExtract, CorpusAgreesWithAnotherExtractor) {
  ORV_REQUIRE_CORPUS("rtf/rtf");
  const auto dir = orvtest::CorporaDir() / "rtf";
  // Files whose differences lie in fields: the other extractor adds each hyperlink's target
  // (the field instruction) after its text.
  // encoding.rtf writes accented letters as a letter and a combining accent (\\u770 after "o"):
  // the other extractor composes them to "ô", which Windows-1251 lacks; we keep "o?".
  const std::vector<std::string> known = {"hyperlink.rtf", "hyperlinks.rtf", "mac_textedit_hyperlink.rtf",
                                          "encoding.rtf"};
  std::vector<std::string> differing;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "rtf")) {
    const std::string ours = Cp1251ToUtf8(ExtractRtfText(Fixture(entry.path())));
    const auto reference = dir / "text" / entry.path().filename().replace_extension(".txt");
    if (!std::filesystem::exists(reference)) continue;
    ++compared;
    if (Words(ours) != Words(Fixture(reference))) differing.push_back(entry.path().filename().string());
  }
  std::sort(differing.begin(), differing.end());
  for (const std::string& name : differing) std::cout << "differs: " << name << "\n";
  EXPECT_GT(compared, 20);
  for (const std::string& name : differing)
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end())
        << name << " differs outside tables and fields";
}

}  // namespace
