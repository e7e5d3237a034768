/*
 * Tests the PDF export of the text reader in two layers. The pure helpers for page layout,
 * permission bits, character sets, link splitting and font lookup are checked against worked
 * numbers. Whole documents are written with WritePdf and inspected through a shell with the
 * poppler-utils tools and qpdf. Each file test skips itself when those tools are missing and
 * writes into its own temporary directory. Documents are built from UTF-8 lines converted to
 * Windows-1251, so Cyrillic text has to survive the trip into the PDF and back out through
 * pdftotext.
 */
#include "textreader/pdf_export.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/common/test_support.h"
#include "textreader/code_pages.h"

namespace {

// A4 size in points; the layout cases derive their expected margins from the width, for example W
// / 4 = 148.75, W / 6 ≈ 99.17 and W / 15 ≈ 39.67.
constexpr double kA4Width = 595, kA4Height = 842;

// Runs a shell command; its standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  // Standard error is discarded so that tool diagnostics never mix into the text the tests search.
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  // When the pipe cannot be opened, `status` is left as the caller set it and the output is empty.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  // pclose gives a wait status; a command that did not exit normally, such as one killed by a
  // signal, reports -1 instead of an exit code.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveTools() {
  // Both start at 1, so a pipe that fails to open leaves them non-zero and counts as missing
  // tools; `command -v` exits non-zero when any listed name is not found.
  int a = 1, b = 1;
  Shell("command -v pdfinfo pdftotext pdffonts", &a);
  Shell("command -v qpdf", &b);
  return a == 0 && b == 0;
}

// Single quotes keep a temporary path with spaces as one shell argument.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A document of UTF-8 lines, held as the reader holds it (Windows-1251).
TTextDoc Doc(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, gets a CRLF ending before SplitLines divides the text.
  for (const std::string& l : lines) text += Utf8ToCp1251(l) + "\r\n";
  TTextDoc doc = MakeTextDoc(text);
  SplitLines(doc, 0);
  return doc;
}

std::string FileText(const std::filesystem::path& p) {
  const auto b = orvtest::ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// Baseline settings for every test: a font expected to be installed, at 12 points. Each test
// changes only the fields it examines.
TPdfSettings Plain() {
  TPdfSettings s;
  s.FontFamily = "DejaVu Sans";
  s.FontSize = 12;
  return s;
}

TEST(PdfExport, LayoutCentresFallsBackAndCountsPages) {
  struct Case {
    double test;
    size_t lines;
    double margin;
    long perPage, pages;
  } cases[] = {
      {310, 1, 142.5, 63, 1},            // centred: (595 - 310) / 2
      {295, 1, kA4Width / 6, 63, 1},     // centred would be 150, more than W / 4: W / 6
      {300, 63, 147.5, 63, 1},           // exactly one full page
      {300, 64, 147.5, 63, 2},           // one more line starts a page
      {5000, 10, kA4Width / 15, 63, 1},  // wider than the page: W / 15
      {10, 0, kA4Width / 6, 63, 0},      // (595 - 10) / 2 exceeds W / 4: W / 6
  };
  for (const Case& c : cases) {
    // The size is passed as -12, yet FontSize and FirstLine are the same in every case, so the
    // sign is dropped. Lines per page: (842 - 84) / 12 = 63.17, kept as 63. The 310 case keeps the
    // centred 142.5 because it is below W / 4 = 148.75.
    const TPdfLayout l = PdfPageLayout(kA4Width, kA4Height, -12, c.test, c.lines);
    EXPECT_DOUBLE_EQ(l.LeftMargin, c.margin) << c.test;
    EXPECT_EQ(l.LinesPerPage, c.perPage);  // (842 - 84) div 12
    // Pages are rounded up: 64 lines at 63 a page give 2, and 0 lines give 0 pages, not 1.
    EXPECT_EQ(l.PageCount, c.pages) << c.lines;
    EXPECT_DOUBLE_EQ(l.FirstLine, 42);
    EXPECT_DOUBLE_EQ(l.FontSize, 12);
  }
}

TEST(PdfExport, PermissionsValue) {
  // The base is -64, and the four arguments add 4, 8, 16 and 32 in that order; with all four set,
  // -64 + 60 = -4.
  EXPECT_EQ(PdfPermissions(false, false, false, false), -64);
  EXPECT_EQ(PdfPermissions(true, false, true, false), -64 + 4 + 16);
  EXPECT_EQ(PdfPermissions(false, true, false, true), -64 + 8 + 32);
  EXPECT_EQ(PdfPermissions(true, true, true, true), -4);
}

TEST(PdfExport, CharacterSetsAndTheirCodePages) {
  // Languages without a mapping of their own, here 1060, 1064 and 1033, give character set 0.
  const std::pair<int, int> byLanguage[] = {{1032, 161}, {1049, 204}, {1055, 162}, {1060, 0},
                                            {1061, 186}, {1063, 186}, {1064, 0},   {1033, 0}};
  for (auto [id, set] : byLanguage) EXPECT_EQ(CharSetOfLanguage(id), set) << id;
  // Character set 0 shares code page 1251 with 204, and a set missing from the table, such as 77,
  // gives code page 0.
  const std::pair<int, int> pages[] = {{0, 1251},   {204, 1251}, {238, 1250}, {161, 1253},
                                       {162, 1254}, {186, 1257}, {77, 0}};
  for (auto [set, cp] : pages) EXPECT_EQ(CodePageOfCharSet(set), cp) << set;
}

TEST(PdfExport, LinksInALine) {
  struct Part {
    std::string text, target;
  };
  struct Case {
    std::string line;
    std::vector<Part> parts;
  } cases[] = {
      {"no links here", {{"no links here", ""}}},
      {"see www.example.com/a/b.html now",
       {{"see ", ""}, {"www.example.com/a/b.html", "http://www.example.com/a/b.html"}, {" now", ""}}},
      {"HTTP://Host.ru:8080/x?a=1&b=2#top",
       {{"HTTP://Host.ru:8080/x?a=1&b=2#top", "HTTP://Host.ru:8080/x?a=1&b=2#top"}}},
      {"write to ivan.petrov@mail.ru.",
       {{"write to ", ""}, {"ivan.petrov@mail.ru", "mailto:ivan.petrov@mail.ru"}, {".", ""}}},
      // Matched by both patterns: the URL wins, the address is not a link of its own.
      {"x@www.host.ru", {{"x@", ""}, {"www.host.ru", "http://www.host.ru"}}},
      {"ftp://a.b and c@d.e", {{"ftp://a.b", "ftp://a.b"}, {" and ", ""}, {"c@d.e", "mailto:c@d.e"}}},
      {"www.nohost", {{"www.nohost", ""}}},
  };
  for (const Case& c : cases) {
    const auto parts = SplitLinks(c.line);
    // ASSERT, so that the index loop below never reads past the shorter of the two lists.
    ASSERT_EQ(parts.size(), c.parts.size()) << c.line;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(c.line.substr(parts[i].Start, parts[i].Length), c.parts[i].text) << c.line;
      EXPECT_EQ(parts[i].Target, c.parts[i].target) << c.line;
    }
  }
  // A long line without links is handled without trouble.
  EXPECT_EQ(SplitLinks(std::string(200000, 'a')).size(), 1u);
}

TEST(PdfExport, FontsAreFoundOnlyAsInstalledTrueType) {
  // Family names match regardless of case, and the bold flag selects a file with "Bold" in its
  // path. An unknown or empty family gives an empty path; the same unknown family makes WritePdf
  // fail with kNoFont in the last test.
  EXPECT_NE(FindTrueTypeFont("DejaVu Sans", false, false).find(".ttf"), std::string::npos);
  EXPECT_NE(FindTrueTypeFont("dejavu sans", true, false).find("Bold"), std::string::npos);
  EXPECT_EQ(FindTrueTypeFont("No Such Family Anywhere", false, false), "");
  EXPECT_EQ(FindTrueTypeFont("", false, false), "");
}

TEST(PdfExport, DocumentOpensWithItsPagesTextFontsLinksAndInformation) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf not installed";
  orvtest::TempDir dir;
  std::vector<std::string> lines;
  // 130 lines with edge cases set in place: Cyrillic after leading spaces, two links between a tab
  // and a trailing space, an empty line, and a URL with a Cyrillic query.
  for (int i = 1; i <= 130; ++i) lines.push_back("Line " + std::to_string(i) + " of the book");
  lines[4] = "    Глава первая, где всё начинается";
  lines[9] = "\tsee www.example.com/page.html and write to ivan@mail.ru ";
  lines[10] = "";
  lines[11] = "http://host.ru/search?q=книга";
  const TTextDoc doc = Doc(lines);
  TPdfSettings s = Plain();
  s.Title = "Анна";
  s.Author = "Author Name";
  s.Background = 0xE0FFFF;
  long lastPage = 0, pageCount = 0;
  const std::string path = (dir / "book.pdf").string();
  // The callback receives (page, count). After the last call both equal the count: 130 lines at 63
  // a page split as 63 + 63 + 4, which is 3 pages.
  ASSERT_EQ(WritePdf(path, doc, 1, doc.Count(), s, [&](long p, long n) { lastPage = p, pageCount = n; }),
            TPdfError::kNone);
  EXPECT_EQ(lastPage, 3);  // 63 lines a page
  EXPECT_EQ(pageCount, 3);

  const std::string info = Shell("pdfinfo " + Quoted(path));
  // pdfinfo pads each label to a fixed column, so the spaces are part of the match.
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Анна"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Author Name"), std::string::npos);
  // Keywords, Creator and Producer are fixed texts, because these settings never set them.
  EXPECT_NE(info.find("Keywords:        ORV Text Reader"), std::string::npos);
  EXPECT_NE(info.find("Creator:         ORV Text Reader"), std::string::npos);
  EXPECT_NE(info.find("Producer:        Text Reader"), std::string::npos);
  EXPECT_NE(info.find("Encrypted:       no"), std::string::npos);

  const std::string text = Shell("pdftotext -layout " + Quoted(path) + " -");
  // The heading can be found only if each Windows-1251 byte was drawn with the right glyph and
  // mapped back to the same UTF-8.
  EXPECT_NE(text.find("Глава первая, где всё начинается"), std::string::npos) << text;
  EXPECT_NE(text.find("Line 130 of the book"), std::string::npos);
  EXPECT_NE(text.find("www.example.com/page.html and write to ivan@mail.ru"), std::string::npos);

  const std::string fonts = Shell("pdffonts " + Quoted(path));
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;  // embedded

  const std::string urls = Shell("pdfinfo -url " + Quoted(path));
  EXPECT_NE(urls.find("http://www.example.com/page.html"), std::string::npos) << urls;
  EXPECT_NE(urls.find("mailto:ivan@mail.ru"), std::string::npos) << urls;
  // The Cyrillic query word must appear as percent-encoded UTF-8 bytes in the link target.
  EXPECT_NE(urls.find("http://host.ru/search?q=%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0"), std::string::npos) << urls;

  int status = -1;
  // qpdf --check exits 0 only when it finds neither errors nor warnings.
  Shell("qpdf --check " + Quoted(path), &status);
  EXPECT_EQ(status, 0);
  const std::string raw = FileText(path);
  // rfind with position 0 tests for a prefix: the file must begin with a version 1.3 header.
  EXPECT_EQ(raw.rfind("%PDF-1.3", 0), 0u);
  // The closing comment must come directly before the cross-reference keyword, separated by a
  // single newline.
  const size_t comment = raw.find(std::string(kPdfClosingComment) + "\nxref");
  EXPECT_NE(comment, std::string::npos);
  EXPECT_NE(raw.find("/PageMode /UseThumbs"), std::string::npos);
  EXPECT_NE(raw.find("/PageLayout /SinglePage"), std::string::npos);
  // Compression is on by default; the uncompressed test checks that this filter is then absent.
  EXPECT_NE(raw.find("/FlateDecode"), std::string::npos);
}

// The first pixel of page 1 rendered at a low resolution, as "R,G,B".
std::string FirstPixel(const std::string& pdf, const std::string& work) {
  // At 4 dpi the page is only a few pixels, and -singlefile names the output page.ppm with no
  // page-number suffix.
  Shell("pdftoppm -r 4 -f 1 -l 1 -singlefile " + Quoted(pdf) + " " + Quoted(work + "/page"));
  const std::string ppm = FileText(work + "/page.ppm");
  // "P6\nW H\n255\n" then the pixels.
  size_t at = 0;
  // Skips the four whitespace-separated header fields: the magic, the width, the height and the
  // maximum value.
  for (int fields = 0; fields < 4 && at < ppm.size(); ++fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
  }
  // A binary PPM has exactly one whitespace byte between the header and the pixels. Only that one
  // byte is skipped, because pixel bytes may themselves have whitespace values.
  ++at;
  // A missing or short render yields "none", so the comparison fails with a readable value.
  if (at + 3 > ppm.size()) return "none";
  return std::to_string(static_cast<uint8_t>(ppm[at])) + "," +
         std::to_string(static_cast<uint8_t>(ppm[at + 1])) + "," +
         std::to_string(static_cast<uint8_t>(ppm[at + 2]));
}

TEST(PdfExport, BackgroundColourAndCharacterSet) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf not installed";
  orvtest::TempDir dir;
  std::string greek = "\xE1\xE2\xE3 \xC4";  // alpha beta gamma, Delta in Windows-1253
  TTextDoc doc = MakeTextDoc(greek + "\r\n");
  SplitLines(doc, 0);
  TPdfSettings s = Plain();
  // Character set 161 goes with code page 1253 in the table test, so the bytes are read as Greek.
  s.CharSet = 161;
  s.Background = 0x0000FF;  // 0x00BBGGRR: red
  const std::string path = (dir / "greek.pdf").string();
  ASSERT_EQ(WritePdf(path, doc, 1, 1, s), TPdfError::kNone);
  EXPECT_NE(Shell("pdftotext " + Quoted(path) + " -").find("αβγ Δ"), std::string::npos);
  // The corner pixel lies outside the text, so it shows the page background.
  EXPECT_EQ(FirstPixel(path, dir.path().string()), "255,0,0");
}

TEST(PdfExport, UncompressedAndNotEmbedded) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf not installed";
  orvtest::TempDir dir;
  const TTextDoc doc = Doc({"Привет, мир", "second line"});
  TPdfSettings s = Plain();
  s.Compress = false;
  s.EmbedFont = false;
  const std::string path = (dir / "plain.pdf").string();
  ASSERT_EQ(WritePdf(path, doc, 1, 2, s), TPdfError::kNone);
  // With Compress off, no stream in the file may carry the Flate filter.
  EXPECT_EQ(FileText(path).find("/FlateDecode"), std::string::npos);
  const std::string fonts = Shell("pdffonts " + Quoted(path));
  // " no " is the embedded column of pdffonts for a font that is referenced but not embedded.
  EXPECT_NE(fonts.find(" no "), std::string::npos) << fonts;
  EXPECT_NE(Shell("pdftotext " + Quoted(path) + " -").find("Привет, мир"), std::string::npos);
}

TEST(PdfExport, EncryptionOpensOnlyWithTheUserPasswordAndKeepsThePermissions) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf not installed";
  orvtest::TempDir dir;
  const TTextDoc doc = Doc({"Secret text", "Тайна"});
  struct Case {
    bool old, user, owner, print, copy, change, annotations;
    const char* revision;
    const char* p;
  } cases[] = {
      {false, true, true, true, false, false, false, "R = 6", "P = -60"},
      // Without printing the high-quality printing bit (bit 12) goes too.
      {false, true, false, false, true, true, true, "R = 6", "P = -2056"},
      {true, true, true, true, true, false, false, "R = 2", "P = -44"},
      {true, true, false, false, false, true, false, "R = 2", "P = -56"},
  };
  // The P values follow from the -64 base plus 4 print, 8 change, 16 copy and 32 annotations.
  // Print only gives -60, and print with copy gives -44. Change only gives -56. Change, copy and
  // annotations give -8, and clearing bit 12 subtracts 2048 more: -2056.
  int i = 0;
  for (const Case& c : cases) {
    TPdfSettings s = Plain();
    s.Encrypt = true;
    s.OldEncryption = c.old;
    s.UseUserPassword = c.user;
    s.UserPassword = "reader";
    s.UseOwnerPassword = c.owner;
    s.OwnerPassword = "editor";
    s.AllowPrint = c.print;
    s.AllowCopy = c.copy;
    s.AllowChange = c.change;
    s.AllowAnnotations = c.annotations;
    const std::string path = (dir / ("secret" + std::to_string(++i) + ".pdf")).string();
    ASSERT_EQ(WritePdf(path, doc, 1, 2, s), TPdfError::kNone);
    int status = -1;
    Shell("pdfinfo " + Quoted(path), &status);
    // pdfinfo without a password must fail, which shows the user password is enforced.
    EXPECT_NE(status, 0) << "opened without its password: " << i;
    EXPECT_NE(Shell("pdftotext -upw reader " + Quoted(path) + " -").find("Тайна"), std::string::npos) << i;
    const std::string shown = Shell("qpdf --show-encryption --password=reader " + Quoted(path));
    EXPECT_NE(shown.find(c.revision), std::string::npos) << shown;
    // The newline makes the whole value match, so "P = -60" cannot match the start of a longer
    // number.
    EXPECT_NE(shown.find(c.p + std::string("\n")), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("print high resolution: ") + (c.print ? "allowed" : "not allowed")),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(std::string("extract for any purpose: ") + (c.copy ? "allowed" : "not allowed")),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(std::string("modify annotations: ") + (c.annotations ? "allowed" : "not allowed")),
              std::string::npos)
        << shown;
    if (!c.old) {
      // Only the newer revision-6 encryption is checked for the AESv3 method.
      EXPECT_NE(shown.find("AESv3"), std::string::npos) << shown;
    }
  }

  // Encrypted with neither password switched on: opens without asking, still encrypted.
  TPdfSettings s = Plain();
  // Neither password flag is set, so the UserPassword text plays no part; the file opens without a
  // prompt but is still encrypted.
  s.Encrypt = true;
  s.UserPassword = "unused";
  const std::string path = (dir / "open.pdf").string();
  ASSERT_EQ(WritePdf(path, doc, 1, 2, s), TPdfError::kNone);
  int status = -1;
  const std::string info = Shell("pdfinfo " + Quoted(path), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(info.find("Encrypted:       yes"), std::string::npos) << info;
  EXPECT_NE(Shell("pdftotext " + Quoted(path) + " -").find("Secret text"), std::string::npos);
}

TEST(PdfExport, VeryLongLineIsNotWrappedAndMovesTheMarginToAFifteenth) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf not installed";
  orvtest::TempDir dir;
  std::string longLine = "Start";
  // Forty numbered words after "Start" make a line wider than the page, which moves every line's
  // margin to W / 15 ≈ 39.67.
  for (int i = 0; i < 40; ++i) longLine += " word" + std::to_string(i);
  const TTextDoc doc = Doc({"Short", longLine, "   Indented"});
  const std::string path = (dir / "wide.pdf").string();
  ASSERT_EQ(WritePdf(path, doc, 1, 3, Plain()), TPdfError::kNone);
  const std::string bbox = Shell("pdftotext -bbox " + Quoted(path) + " -");
  auto xMinOf = [&](const std::string& word) {
    // pdftotext -bbox writes each word as an element whose xMin attribute comes before its text,
    // so the nearest preceding xMin belongs to this word.
    const size_t at = bbox.find(">" + word + "</word>");
    // -1 makes the NEAR checks fail for a missing word instead of throwing.
    if (at == std::string::npos) return -1.0;
    const size_t x = bbox.rfind("xMin=\"", at);
    // +6 skips `xMin="`; stod stops at the closing quote.
    return std::stod(bbox.substr(x + 6));
  };
  EXPECT_NEAR(xMinOf("Short"), kA4Width / 15, 1.5) << bbox;
  EXPECT_NEAR(xMinOf("Start"), kA4Width / 15, 1.5);
  // Leading spaces move the text right by their width, about a third of the size each.
  EXPECT_GT(xMinOf("Indented"), kA4Width / 15 + 3 * 12 * 0.25);
  // Still one page, one line: nothing was wrapped.
  EXPECT_NE(Shell("pdfinfo " + Quoted(path)).find("Pages:           1"), std::string::npos);
}

TEST(PdfExport, FailuresLeaveTheOldFile) {
  orvtest::TempDir dir;
  const TTextDoc doc = Doc({"text"});
  const std::filesystem::path old = dir / "old.pdf";
  // A three-byte file stands in the target's place, so any overwrite would change its content.
  orvtest::WriteBytes(old, {'o', 'l', 'd'});
  TPdfSettings s = Plain();
  s.FontFamily = "No Such Family Anywhere";
  // The font is looked up before anything is written, so the old content must remain intact.
  EXPECT_EQ(WritePdf(old.string(), doc, 1, 1, s), TPdfError::kNoFont);
  EXPECT_EQ(FileText(old), "old");
  // A parent folder that does not exist makes the write fail with kWrite.
  EXPECT_EQ(WritePdf((dir / "missing" / "x.pdf").string(), doc, 1, 1, Plain()), TPdfError::kWrite);
  // A folder in the file's place is refused and kept.
  std::filesystem::create_directory(dir / "folder.pdf");
  EXPECT_EQ(WritePdf((dir / "folder.pdf").string(), doc, 1, 1, Plain()), TPdfError::kWrite);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pdf"));
}

}  // namespace
