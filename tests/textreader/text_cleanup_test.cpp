/*
 * Tests the reader's text cleanup over documents split without wrapping: code page detection and
 * conversion, blanking of special characters, line classes, page-number removal driven by a
 * recogniser that remembers the last page number, collapsing runs of empty lines, and language
 * detection from the locale. Fixture loads raw bytes from the test data folder, and Split and
 * Lines build a document and read back its 1-based lines.
 */
#include "textreader/text_cleanup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace {

std::string Fixture(const char* name) {
  const auto bytes = orvtest::ReadBytes(orvtest::TestDataDir() / "textreader" / name);
  return std::string(bytes.begin(), bytes.end());
}

// Returns the detected code page as one of the kCp constants.
int Detect(const std::string& s) {
  return DetectCodePage(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A wrap of 0 means lines are split only at line breaks.
TTextDoc Split(const std::string& bytes) {
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  return doc;
}

std::vector<std::string> Lines(const TTextDoc& doc) {
  std::vector<std::string> out;
  for (size_t l = 1; l <= doc.Count(); ++l) out.push_back(GetLine(doc, l));
  return out;
}

TEST(CodePageDetection, RussianProseInEachPage) {
  const std::string win = Fixture("prose_cp1251.txt");
  // Makes sure the fixture is a long text, unlike the 90-byte cuts tested below.
  ASSERT_GT(win.size(), 2000u);
  EXPECT_EQ(Detect(win), kCpWindows1251);
  EXPECT_EQ(Detect(Fixture("prose_cp866.txt")), kCpDos866);
  EXPECT_EQ(Detect(Fixture("prose_koi8r.txt")), kCpKoi8r);

  // Short texts (no one-letter-word pass) fall back on the letter frequencies, then on counts.
  for (int page = 1; page <= 3; ++page) {
    // The first 90 bytes of the Windows-1251 prose are recoded into each of pages 1 to 3, and
    // Detect must name that same page.
    std::string s = win.substr(0, 90);
    TranslateCodePage(reinterpret_cast<uint8_t*>(s.data()), s.size(), kCpWindows1251, page);
    EXPECT_EQ(Detect(s), page) << page;
  }
  // Only the letter count decides: 0x80 0x81 are letters in 866 alone, 0xF0 is a letter in
  // Windows-1251 and KOI8-R (a tie the lower page wins).
  EXPECT_EQ(Detect("\x80\x81"), kCpDos866);
  EXPECT_EQ(Detect("\xF0\xF0"), kCpWindows1251);
  // No byte is a letter in any page, so the zero counts tie and Windows-1251 wins, for the empty
  // string as well.
  EXPECT_EQ(Detect("plain ASCII only"), kCpWindows1251);
  EXPECT_EQ(Detect(""), kCpWindows1251);
}

TEST(CodePageChange, KoiFileReadAgainAsDos) {
  // A KOI8-R file was read and translated to page 1; choosing DOS re-reads the file's bytes as 866.
  const std::string koi = Fixture("prose_koi8r.txt");
  TTextDoc doc = Split(koi);
  // Recodes the split document in place over all doc.Size bytes, so it then reads the same as the
  // Windows-1251 fixture.
  TranslateCodePage(reinterpret_cast<uint8_t*>(doc.Text.get()), doc.Size, kCpKoi8r, kCpWindows1251);
  TTextDoc win = Split(Fixture("prose_cp1251.txt"));
  const std::string win_text = JoinLines(win, 1, win.Count());
  EXPECT_EQ(JoinLines(doc, 1, doc.Count()), win_text);

  // The reference below recodes the untouched KOI8-R bytes as if they were 866, so ChangeCodePage
  // must start again from the file's own bytes and not from the text already recoded.
  ChangeCodePage(doc, kCpKoi8r, kCpDos866);
  std::string expected = koi;
  TranslateCodePage(reinterpret_cast<uint8_t*>(expected.data()), expected.size(), kCpDos866, kCpWindows1251);
  TTextDoc reference = Split(expected);
  EXPECT_EQ(JoinLines(doc, 1, doc.Count()), JoinLines(reference, 1, reference.Count()));
  // Back to KOI8-R restores the text exactly.
  ChangeCodePage(doc, kCpDos866, kCpKoi8r);
  EXPECT_EQ(JoinLines(doc, 1, doc.Count()), win_text);
}

TEST(Cleanup, BlankSpecialCharacters) {
  const std::string in = "a@b|c~d\x7F\x01\te\x80\x85\x98\xA8\xB9\xC0\xFF";
  TTextDoc plain = Split(in);
  BlankSpecialCharacters(plain, false);
  // Without the Russian flag, '@', '|', '~', DEL and 0x01 become blanks, the tab is kept and the
  // bytes above 0x7F are untouched. With the flag, some of those high bytes are blanked as well.
  EXPECT_EQ(GetLine(plain, 1), "a b c d  \te\x80\x85\x98\xA8\xB9\xC0\xFF");
  TTextDoc russian = Split(in);
  BlankSpecialCharacters(russian, true);
  EXPECT_EQ(GetLine(russian, 1), "a b c d  \te \x85 \xA8 \xC0\xFF");
}

TEST(Cleanup, UserLanguageFromLocale) {
  // The caller's LC_ALL is saved and then either restored or unset at the end, so later tests see
  // the locale they started with.
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_TRUE(UserLanguageIsRussian());
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_FALSE(UserLanguageIsRussian());
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST(Cleanup, LineClasses) {
  // Blank or whitespace-only lines give 0, lines of dashes and digits such as "- 5 -" or "--" give
  // 1, and a line with other text such as "page 5" gives 2.
  EXPECT_EQ(ClassifyLine(""), 0);
  EXPECT_EQ(ClassifyLine(" \t "), 0);
  EXPECT_EQ(ClassifyLine(" - 5 -"), 1);
  EXPECT_EQ(ClassifyLine("--"), 1);
  EXPECT_EQ(ClassifyLine("page 5"), 2);
}

TEST(Cleanup, PageNumberSequence) {
  // Every recognised line becomes blanks of its own byte length, for example "- 5 -" becomes five
  // blanks and "\t2" becomes two, so the offsets of the other lines do not move.
  TTextDoc doc = Split("- 4 -\r\ntext\r\n- 5 -\r\n6\r\n 7 \r\n1200\r\nChapter 8\r\n9\r\n5-6\r\n\t2");
  TPageNumberRecogniser rec;
  RemovePageNumbers(doc, rec);
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{"- 4 -", "text", "     ", " ", "   ", "1200", "Chapter 8",
                                                  " ", "5-6", "  "}));
  // "- 4 -" only starts the memory (4 is neither below 3 nor after 0); 9 follows 7 by two since
  // 1200 left the memory at 7; the tab line expanded still reads 2.
  EXPECT_EQ(rec.Memory(), 2);
}

TEST(Cleanup, RecogniserMemory) {
  // Each step checks both the answer and the memory that follows it. For example, 9 after 7 is
  // accepted; 12 after 9 is rejected but still becomes the memory; 1200 and the 20-digit number
  // are rejected and leave the memory as it was.
  TPageNumberRecogniser rec;
  const struct {
    const char* line;
    bool yes;
    int memory;
  } steps[] = {
      {"5", false, 5},    {"6", true, 6},      {"- 7 -", true, 7}, {"1200", false, 7},
      {"9", true, 9},     {"12", false, 12},   {"1", true, 1},     {"--", false, 1},
      {"- -3", false, 1}, {"3 - -", false, 1}, {"  3  ", true, 3}, {"99999999999999999999", false, 3},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(rec.Recognise(s.line), s.yes) << s.line;
    EXPECT_EQ(rec.Memory(), s.memory) << s.line;
  }
}

TEST(Cleanup, CollapseRunsOfEmptyLines) {
  // The lines are a, "", " ", "\t", b, "", c, "", "", "". The run of "", " " and "\t" keeps only
  // the tab line, the single empty line before c stays, and the three trailing empty lines become
  // one.
  TTextDoc doc = Split("a\r\n\r\n \r\n\t\r\nb\r\n\r\nc\r\n\r\n\r\n");
  CollapseEmptyLines(doc);
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{"a", "\t", "b", "", "c", ""}));
  TTextDoc blank = Split("\r\n\r\n");
  CollapseEmptyLines(blank);
  // "\r\n\r\n" splits into three empty lines, and collapsing leaves one, never zero.
  EXPECT_EQ(blank.Count(), 1u);
}

}  // namespace
