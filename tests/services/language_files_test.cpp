// The delivered language files: encoding, the same numbers in both, and well-formed texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "services/language.h"

namespace {

// Reads in binary mode so the bytes reach the tests exactly as they are on disk. A path that
// cannot be opened gives an empty string, which the Russian case catches with ASSERT_FALSE.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Collects the numbers of the numbered entries from the stored lines. std::stoi stops at the first
// non-digit, so "#15=text" gives 15.
std::set<int> Numbers(const TLanguageTable& t) {
  std::set<int> out;
  for (const std::string& line : t.Lines())
    if (line.size() > 1 && line[0] == '#') out.insert(std::stoi(line.substr(1)));
  return out;
}

const std::string kLang = std::string(ORV_SOURCE_DIR) + "/lang/";

TEST(LanguageFiles, RussianIsWindows1251AndMatchesItsSource) {
  const std::string bytes = ReadFile(kLang + "ORV_Russian.lng");
  ASSERT_FALSE(bytes.empty());
  // The text changes when converted to UTF-8, and this is taken as the sign that the delivered
  // file is stored in Windows-1251.
  EXPECT_NE(LanguageBytesToUtf8(bytes), bytes) << "ORV_Russian.lng must be Windows-1251";
  TLanguageTable built, source;
  built.LoadBytes(bytes);
  source.LoadBytes(ReadFile(kLang + "src/ORV_Russian.utf8.lng"));
  // Once both files are decoded, the built file must hold exactly the lines of its UTF-8 source.
  // The message names the script to run again.
  EXPECT_EQ(built.Lines(), source.Lines()) << "run lang/src/convert.sh";
  EXPECT_EQ(built.Text(11), "Имя");
}

TEST(LanguageFiles, EnglishHoldsEveryRussianText) {
  TLanguageTable ru, en;
  ASSERT_TRUE(ru.LoadFile(kLang + "ORV_Russian.lng"));
  ASSERT_TRUE(en.LoadFile(kLang + "ORV_English.lng"));
  EXPECT_EQ(Numbers(ru), Numbers(en));
  // Guards against two empty or cut files, whose number sets would also compare equal.
  EXPECT_GT(Numbers(ru).size(), 150u);
  auto controls = [](const TLanguageTable& t) {
    std::set<std::string> out;
    for (const std::string& line : t.Lines())
      if (line[0] != '#') out.insert(line.substr(0, line.find('=')));
    return out;
  };
  EXPECT_EQ(controls(ru), controls(en));
}

TEST(LanguageFiles, TextsTheProgramFormats) {
  TLanguageTable ru;
  ASSERT_TRUE(ru.LoadFile(kLang + "ORV_Russian.lng"));
  // 3 takes the form used for 2 to 4, and 11 the form for many.
  EXPECT_EQ(ru.TextPlural(2016, 3), "3 файла не найдены: их переместили или удалили.");
  EXPECT_EQ(ru.TextPlural(524, 11), "Переименование: 11 файлов");
  EXPECT_EQ(ru.TextPlural(727, 2, 21), "2 файла из 21");
  EXPECT_EQ(ru.TextPlural(70, 5, 7), "   5 файлов из 7");
  EXPECT_EQ(ru.TextPlural(512, 1), " байт");
  EXPECT_EQ(ru.TextPlural(501, 640, 480), "Отсканированное изображение: 640 x 480");
  EXPECT_EQ(ru.TextPart(2650, 2), "Слайд-шоу");
  EXPECT_EQ(ru.TextPart(2719, 2), "60000");
  EXPECT_EQ(ru.Text(50), "Просмотр - ");
  // Mode texts: caption and description at least.
  for (int n : {746, 747, 748, 749, 751, 752, 753, 754, 755, 756, 757, 758,
                759, 760, 761, 762, 763, 764, 765, 766, 767, 768, 769})
    EXPECT_FALSE(ru.TextPart(n, 2).empty()) << n;
  // Slideshow descriptions fit their 16-character column.
  for (int k = 0; k <= 8; ++k) {
    std::u32string d;
    for (char ch : ru.TextPart(2650 + k, 1))
      if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80) d.push_back(U'x');
    EXPECT_LT(d.size(), 16u) << 2650 + k;
  }
}

// Every numbered text that a window of the program asks for by a literal number exists in both
// files, so no caption or button is left blank in either language. The plug-in's windows use their
// own files and are not scanned here.
TEST(LanguageFiles, EveryTextTheWindowsAskForExistsInBothFiles) {
  TLanguageTable ru, en;
  ASSERT_TRUE(ru.LoadFile(kLang + "ORV_Russian.lng"));
  ASSERT_TRUE(en.LoadFile(kLang + "ORV_English.lng"));
  const std::set<int> inRu = Numbers(ru), inEn = Numbers(en);
  // Only calls whose first argument is a literal number match. Numbers passed through variables or
  // constants are not checked here.
  const std::regex call(R"(\b(LangQ|LangPluralQ|LangText|LangTextPlural|LangTextPart)\((\d+))");
  namespace fs = std::filesystem;
  size_t asked = 0;
  for (const char* area : {"app", "browser", "services", "editor", "tools", "plugins"}) {
    const fs::path root = fs::path(ORV_SOURCE_DIR) / area;
    // Areas absent from the source tree are skipped.
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = ReadFile(entry.path().string());
      for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
        const int n = std::stoi((*m)[2].str());
        ++asked;
        EXPECT_TRUE(inRu.count(n)) << "text " << n << " of " << entry.path() << " is missing in ORV_Russian.lng";
        EXPECT_TRUE(inEn.count(n)) << "text " << n << " of " << entry.path() << " is missing in ORV_English.lng";
      }
    }
  }
  // Makes sure the scan found any calls at all, so a moved tree or renamed call functions cannot
  // pass by matching nothing.
  EXPECT_GT(asked, 10u);
}

}  // namespace
