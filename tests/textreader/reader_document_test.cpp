/*
 * Checks the reader document without a window: the file type chosen from a name, opening empty,
 * KOI8-R and RTF files and switching their code page, appending a second file or clipboard text,
 * and the cleanup options applied on load or when ticked later. Each test writes its input to a
 * temporary directory or reads shared test data, opens it through TReaderDocument, and compares
 * the lines read back in order.
 */
#include "textreader/reader_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace {

// Line numbers run from 1 to Count(), so the vector holds every line in order and is empty only
// when Count() is 0.
std::vector<std::string> Lines(const TTextDoc& doc) {
  std::vector<std::string> out;
  for (size_t l = 1; l <= doc.Count(); ++l) out.push_back(GetLine(doc, l));
  return out;
}

using L = std::vector<std::string>;

// Each char of s becomes one byte, so the \r\n and \n endings the tests build reach the file
// unchanged.
void Write(const std::filesystem::path& p, const std::string& s) {
  orvtest::WriteBytes(p, std::vector<uint8_t>(s.begin(), s.end()));
}

TEST(ReaderDocument, FileTypesByExtension) {
  // The match ignores letter case, so "RtF" counts as RTF.
  EXPECT_EQ(TextFileTypeOf("/b/Book.RtF"), TTextFileType::kRtf);
  EXPECT_EQ(TextFileTypeOf("book.lztxt"), TTextFileType::kLztxt);
  // Only the last name's extension counts: "README" has none, and ".rtf" on a directory
  // ("dir.rtf/file") does not make the file RTF.
  for (const char* name : {"a.txt", "a.asc", "a.ans", "README", "a.nfo", "dir.rtf/file"})
    EXPECT_EQ(TextFileTypeOf(name), TTextFileType::kPlain) << name;
}

TEST(ReaderDocument, OpensEachKindOfFile) {
  orvtest::TempDir dir;
  TReaderDocument r;

  Write(dir / "empty.txt", "");
  r.FileName = (dir / "empty.txt").string();
  ASSERT_EQ(r.Open(false), TOpenResult::kOk);
  // An empty file still gives one line holding a single space, not zero lines.
  EXPECT_EQ(Lines(r.Doc), (L{" "}));

  // KOI8-R prose is detected, shown as Windows-1251, and can be re-read as DOS.
  r.FileName = (orvtest::TestDataDir() / "textreader" / "prose_koi8r.txt").string();
  ASSERT_EQ(r.Open(false), TOpenResult::kOk);
  EXPECT_EQ(r.CodePage, kCpKoi8r);
  const std::string first = GetLine(r.Doc, 1);
  // 15 bytes of UTF-8 are exactly "Отец мой": seven Cyrillic letters at two bytes each plus one
  // space.
  EXPECT_EQ(Cp1251ToUtf8(first).substr(0, 15), "Отец мой");
  r.ChangeCodePage(kCpDos866);
  EXPECT_EQ(r.CodePage, kCpDos866);
  EXPECT_NE(GetLine(r.Doc, 1), first);
  r.ChangeCodePage(kCpKoi8r);
  EXPECT_EQ(GetLine(r.Doc, 1), first);

  r.FileName = (orvtest::TestDataDir() / "textreader" / "wordpad_ru.rtf").string();
  ASSERT_EQ(r.Open(false), TOpenResult::kOk);
  EXPECT_EQ(r.CodePage, kCpWindows1251);
  EXPECT_EQ(Cp1251ToUtf8(GetLine(r.Doc, 1)), "Привет, мир!");

  // A missing file leaves the loaded document alone.
  r.FileName = (dir / "missing.txt").string();
  EXPECT_EQ(r.Open(false), TOpenResult::kCannotRead);
  EXPECT_EQ(Cp1251ToUtf8(GetLine(r.Doc, 1)), "Привет, мир!");
}

TEST(ReaderDocument, AppendFileAndClipboard) {
  orvtest::TempDir dir;
  Write(dir / "a.txt", "A1\r\nA2");
  Write(dir / "b.txt", "B1\nB2");
  TReaderDocument r;
  r.FileName = (dir / "a.txt").string();
  ASSERT_EQ(r.Open(true), TOpenResult::kOk);  // nothing loaded yet: an ordinary open
  r.FileName = (dir / "b.txt").string();
  ASSERT_EQ(r.Open(true), TOpenResult::kOk);
  // Appending puts one empty line between the old and the new text, and both \r\n and a bare \n
  // end lines.
  EXPECT_EQ(Lines(r.Doc), (L{"A1", "A2", "", "B1", "B2"}));

  // The explicit length of 19 keeps the NUL after "board" (11 bytes in) in the string; the text
  // after the NUL is dropped.
  r.OpenClipboardText(std::string("clip\r\nboard\0ignored", 19), true);
  EXPECT_EQ(Lines(r.Doc), (L{"A1", "A2", "", "B1", "B2", "", "clip", "board"}));
  // With false the clipboard text replaces the document instead of being appended.
  r.OpenClipboardText("fresh", false);
  EXPECT_EQ(Lines(r.Doc), (L{"fresh"}));
}

TEST(ReaderDocument, CleanupOptionsOnLoadAndWhenTicked) {
  orvtest::TempDir dir;
  // One line with '@', three empty lines, a page-number line "- 1 -", then a 111-character line:
  // 100 'w', a space, 10 'v'.
  const std::string book =
      "text@here\r\n\r\n\r\n\r\n- 1 -\r\n" + std::string(100, 'w') + " " + std::string(10, 'v');
  Write(dir / "book.txt", book);
  TReaderDocument r;
  r.RussianUser = false;
  r.FileName = (dir / "book.txt").string();
  r.Options.BlankSpecial = true;
  r.Options.SuppressEmptyLines = true;
  r.Options.SuppressPageNumbers = true;
  r.Options.SplitLongLines = true;
  ASSERT_EQ(r.Open(false), TOpenResult::kOk);
  // The '@' became a space, the empty lines are gone, the page-number line is five spaces, and the
  // long line is split at its only space.
  EXPECT_EQ(Lines(r.Doc), (L{"text here", "     ", std::string(100, 'w'), std::string(10, 'v')}));

  // Unticking needs the file again; split long lines always does; a vanished file only beeps.
  EXPECT_EQ(r.ApplyCleanupOption(3), TCleanupAction::kAskReload);
  EXPECT_FALSE(r.Options.SuppressEmptyLines);
  // Option 4 unticks split long lines and also asks for a reload.
  EXPECT_EQ(r.ApplyCleanupOption(4), TCleanupAction::kAskReload);
  ASSERT_EQ(r.Open(false), TOpenResult::kOk);
  // With both options off, the reload keeps all 6 lines: the text, three empty lines, the
  // page-number line and the unsplit long line.
  EXPECT_EQ(r.Doc.Count(), 6u);

  // Ticking applies at once.
  EXPECT_EQ(r.ApplyCleanupOption(3), TCleanupAction::kApplied);
  // Only empty-line suppression is back on, so the long line stays whole.
  EXPECT_EQ(Lines(r.Doc), (L{"text here", "     ", std::string(100, 'w') + " " + std::string(10, 'v')}));
  std::filesystem::remove(dir / "book.txt");
  // With the file removed, ApplyCleanupOption returns kBeep instead of asking to reload.
  EXPECT_EQ(r.ApplyCleanupOption(1), TCleanupAction::kBeep);
}

}  // namespace
