// libFuzzer target: the registry export reader (ANSI bytes, and UTF-16 LE behind the byte-order
// mark when the first input byte is odd) and the comparison of two exports cut from the input.
// Every line must lie inside the export's text and hold no zero, CR or LF byte; the comparison
// must finish with a report that holds at least the deleted-lines heading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/reg_compare.h"

namespace {

void CheckLines(const TRegExport& e) {
  if (e.Lines.empty()) __builtin_trap();
  const char* begin = e.Text.data();
  const char* end = begin + e.Text.size();
  for (std::string_view line : e.Lines) {
    if (!line.empty() && (line.data() < begin || line.data() + line.size() > end)) __builtin_trap();
    for (char c : line)
      if (c == 0 || c == '\r' || c == '\n') __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf16 = data[0] & 1;
  std::string bytes = utf16 ? std::string("\xFF\xFE") : std::string();
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);

  const TRegExport whole = ReadRegExport(bytes);
  CheckLines(whole);
  if (whole.Utf16 != utf16 && utf16) __builtin_trap();

  // The old export is the input's second half, the new one the whole input.
  const size_t half = (size - 1) / 2;
  std::string old_bytes = utf16 ? std::string("\xFF\xFE") : std::string();
  old_bytes.append(reinterpret_cast<const char*>(data + 1 + half), size - 1 - half);
  const TRegExport old_export = ReadRegExport(old_bytes);
  CheckLines(old_export);

  TRegReportTexts texts;
  texts.Deleted = "<deleted>";
  texts.Added = "<added>";
  std::string report;
  const TRegCompareStatus status = CompareRegExports(old_export, whole, texts, [&report](std::string_view b) {
    report.append(b);
    return true;
  });
  if (status != TRegCompareStatus::kDone) __builtin_trap();
  if (report.find("<deleted>\r\n") == std::string::npos) __builtin_trap();
  return 0;
}
