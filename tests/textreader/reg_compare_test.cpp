// Registry export comparison: line splitting of ANSI and UTF-16 exports, the report for identical,
// changed, added, deleted and reordered sections, the header search with repeated headers, and
// the report file (kept as it was when a run fails or is stopped).
#include "textreader/reg_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;
using orvtest::ReadBytes;
using orvtest::TempDir;
using orvtest::WriteBytes;

TRegReportTexts Texts() {
  TRegReportTexts t;
  t.LengthChangedOld = "<95>";
  t.LengthChangedNew = "<96>";
  t.ChangedOld = "<97>";
  t.ChangedNew = "<98>";
  t.Added = "<99>";
  t.Deleted = "<102>";
  return t;
}

// Lines joined with CR LF (each line ended by one).
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Lines joined with CR LF, the last one without a break (as a file ends).
std::string Join(const std::vector<std::string>& lines) {
  std::string out = Crlf(lines);
  return out.substr(0, out.size() - 2);
}

std::string Sep(int n) { return "---" + std::to_string(n) + std::string(100, '-'); }

std::string Report(std::string_view old_bytes, std::string_view new_bytes, TRegCounts* counts = nullptr) {
  const TRegExport o = ReadRegExport(old_bytes);
  const TRegExport n = ReadRegExport(new_bytes);
  std::string out;
  const TRegCompareStatus status = CompareRegExports(
      o, n, Texts(),
      [&out](std::string_view block) {
        out.append(block);
        return true;
      },
      {}, counts);
  EXPECT_EQ(status, TRegCompareStatus::kDone);
  return out;
}

// UTF-16 LE with the byte-order mark, from UTF-8 text (ASCII and two-byte sequences only).
std::string Utf16(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned cp = static_cast<unsigned char>(utf8[i]);
    if (cp >= 0xC0) cp = ((cp & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out.push_back(static_cast<char>(cp & 0xFF));
    out.push_back(static_cast<char>(cp >> 8));
  }
  return out;
}

const std::string kOld = Join({"REGEDIT4", "", "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"2\"", "",
                               "[HKEY_CURRENT_USER\\B]", "\"z\"=dword:00000001", ""});

TEST(RegCompareLines, SplitsAsTheReaderDoesAndDropsZeroBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {std::string("a\nb\n\rc"), {"a", "b", "c"}},
      {std::string("a\r\nb\r\n"), {"a", "b", ""}},
      {std::string("a\r"), {"a", ""}},
      {std::string("a\n\r\nb"), {"a", "", "b"}},
      {std::string("a\r\n\rb"), {"a", "", "b"}},
      {std::string("a\0b\r\n\0", 7), {"ab", ""}},
      {std::string("\n"), {""}},
      {std::string(), {""}},
      // UTF-16: CR LF pairs end lines once; U+040A (low byte 0x0A) and U+0D0D stay inside their
      // line; an unpaired surrogate becomes U+FFFD.
      {Utf16("a\r\nЊ\r\n"), {"a", "Њ", ""}},
      {std::string("\xFF\xFE\x0D\x0D\x00\xD8x\x00", 8), {"\xE0\xB4\x8D\xEF\xBF\xBDx"}},
  };
  for (const Case& c : cases) {
    const TRegExport e = ReadRegExport(c.bytes);
    std::vector<std::string> got(e.Lines.begin(), e.Lines.end());
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(RegCompare, IdenticalExportsGiveOnlyTheDeletedHeading) {
  TRegCounts counts{7, 7};
  EXPECT_EQ(Report(kOld, kOld, &counts), "<102>\r\n");
  EXPECT_EQ(counts.Changed, 0u);
  EXPECT_EQ(counts.Added, 0u);
}

TEST(RegCompare, ChangedValueMarksExactlyTheTwoLines) {
  const std::string changed = Join({"REGEDIT4", "", "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"3\"",
                                    "", "[HKEY_CURRENT_USER\\B]", "\"z\"=dword:00000001", ""});
  TRegCounts counts;
  EXPECT_EQ(Report(kOld, changed, &counts),
            Crlf({"<97>", "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"2\"   ->", "", "<98>",
                  "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"3\"   <-", "", Sep(1), "<102>"}));
  EXPECT_EQ(counts.Changed, 1u);
  EXPECT_EQ(counts.Added, 0u);
}

TEST(RegCompare, AddedDeletedAndLengthChangedSections) {
  // B loses its value line, C is new, A is gone.
  const std::string news =
      Join({"REGEDIT4", "", "[HKEY_CURRENT_USER\\C]", "\"n\"=\"new\"", "", "[HKEY_CURRENT_USER\\B]", ""});
  TRegCounts counts;
  EXPECT_EQ(Report(kOld, news, &counts),
            Crlf({"<99>", "[HKEY_CURRENT_USER\\C]", "\"n\"=\"new\"", "", Sep(1), "<95>",
                  "[HKEY_CURRENT_USER\\B]", "\"z\"=dword:00000001", "", "<96>", "[HKEY_CURRENT_USER\\B]", "",
                  Sep(2), "<102>", "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"2\"", ""}));
  EXPECT_EQ(counts.Changed, 1u);
  EXPECT_EQ(counts.Added, 1u);
}

TEST(RegCompare, SectionsInAnotherOrderStillMatch) {
  const std::string swapped =
      Join({"Windows Registry Editor Version 5.00", "", "[HKEY_CURRENT_USER\\B]", "\"z\"=dword:00000001", "",
            "[HKEY_CURRENT_USER\\A]", "\"x\"=\"1\"", "\"y\"=\"2\"", ""});
  EXPECT_EQ(Report(kOld, swapped), "<102>\r\n");
}

TEST(RegCompare, HeaderSearchGoesOnFromTheLastMatchAndWrapsAround) {
  // The old export has [A] twice. The new [B] matches, then [A] x=2 is found after B (the second
  // [A]), and the following [A] x=1 is searched from there: the second [A] again, so it is a
  // changed section, and the first [A] is left over as deleted. The second [A]'s header, handled
  // once already, is written without a marker.
  const std::string olds = Join({"[A]", "x=1", "[B]", "y=1", "[A]", "x=2"});
  const std::string news = Join({"[B]", "y=1", "[A]", "x=2", "[A]", "x=1"});
  EXPECT_EQ(Report(olds, news),
            Crlf({"<97>", "[A]", "x=2   ->", "<98>", "[A]", "x=1   <-", Sep(1), "<102>", "[A]", "x=1"}));
  // A header found only before the last match is found by wrapping around to the start.
  const std::string olds2 = Join({"[A]", "a", "[B]", "b"});
  const std::string news2 = Join({"[B]", "b", "[A]", "a", "[C]"});
  EXPECT_EQ(Report(olds2, news2), Crlf({"<99>", "[C]", Sep(1), "<102>"}));
}

TEST(RegCompare, Utf16ExportsGiveTheSameReportAsAnsi) {
  const std::string olds = "[HKEY_CURRENT_USER\\Њ]\r\n\"v\"=\"1\"\r\n\"w\"=\"Ѝ\"\r\n";
  const std::string news = "[HKEY_CURRENT_USER\\Њ]\r\n\"v\"=\"2\"\r\n\"w\"=\"Ѝ\"\r\n";
  const std::string expected =
      Crlf({"<97>", "[HKEY_CURRENT_USER\\Њ]", "\"v\"=\"1\"   ->", "\"w\"=\"Ѝ\"", "", "<98>",
            "[HKEY_CURRENT_USER\\Њ]", "\"v\"=\"2\"   <-", "\"w\"=\"Ѝ\"", "", Sep(1), "<102>"});
  EXPECT_EQ(Report(Utf16(olds), Utf16(news)), expected);
  // One UTF-16 export against the same text in UTF-8 without a mark: the same lines.
  EXPECT_EQ(Report(Utf16(olds), news), expected);
}

TEST(RegCompare, HeadingsAreWindows1251ForAnsiExports) {
  TRegReportTexts t = Texts();
  t.Deleted = "Удалено\nx";
  const TRegExport e = ReadRegExport(kOld);
  std::string out;
  CompareRegExports(e, e, t, [&out](std::string_view b) {
    out.append(b);
    return true;
  });
  EXPECT_EQ(out, "\xD3\xE4\xE0\xEB\xE5\xED\xEE\r\nx\r\n");
}

TEST(RegCompareFiles, WritesTheReportAndKeepsAnExistingOneWhenARunFails) {
  TempDir dir;
  const fs::path olds = dir / "old.reg";
  const fs::path news = dir / "new.reg";
  const fs::path report = dir / "report.txt";
  WriteBytes(olds, std::vector<uint8_t>(kOld.begin(), kOld.end()));
  std::string many = "REGEDIT4\r\n";
  for (int i = 0; i < 2500; ++i) many += "[K" + std::to_string(i) + "]\r\n";
  WriteBytes(news, std::vector<uint8_t>(many.begin(), many.end()));
  const std::vector<uint8_t> before = {'k', 'e', 'e', 'p'};
  WriteBytes(report, before);

  EXPECT_EQ(CompareRegFiles(dir / "missing.reg", news, report, Texts()), TRegCompareStatus::kCannotReadOld);
  EXPECT_EQ(CompareRegFiles(olds, dir.path(), report, Texts()), TRegCompareStatus::kCannotReadNew);
  EXPECT_EQ(CompareRegFiles(olds, news, dir / "no" / "report.txt", Texts()),
            TRegCompareStatus::kCannotCreate);

  // Progress every 1000 lines with the counts so far; stopping leaves the old report.
  std::vector<size_t> seen;
  const auto stop_at_2000 = [&seen](const TRegProgress& p) {
    EXPECT_EQ(p.Lines, 2502u);
    EXPECT_EQ(p.Added, p.Line - 1);
    seen.push_back(p.Line);
    return p.Line < 2000;
  };
  EXPECT_EQ(CompareRegFiles(olds, news, report, Texts(), stop_at_2000), TRegCompareStatus::kStopped);
  EXPECT_EQ(seen, (std::vector<size_t>{1000, 2000}));
  EXPECT_EQ(ReadBytes(report), before);

  TRegCounts counts;
  EXPECT_EQ(CompareRegFiles(olds, news, report, Texts(), {}, &counts), TRegCompareStatus::kDone);
  EXPECT_EQ(counts.Added, 2500u);
  const std::vector<uint8_t> written = ReadBytes(report);
  const std::string text(written.begin(), written.end());
  EXPECT_EQ(text.substr(0, 14), "<99>\r\n[K0]\r\n--");
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n"), std::string::npos);
  EXPECT_EQ(text.find("---2501-"), std::string::npos);
  EXPECT_NE(text.find("---2500-"), std::string::npos);
}

}  // namespace
