// A language file of arbitrary bytes: loaded into a table (Windows-1251, UTF-8 or with a BOM),
// then every lookup the windows make: numbered texts with plural groups and number formatting,
// parts, the control lines of the forms, radio items and transliteration. The last four bytes
// of the input are the numbers handed to the plural and part lookups.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "services/language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int numbers[4] = {0, 1, 2, 3};
  if (size >= 4) {
    for (int k = 0; k < 4; ++k) numbers[k] = static_cast<int8_t>(data[size - 4 + k]) * 997;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TLanguageTable table;
  table.LoadBytes(bytes);
  if (table.Lines().size() > size + 1) __builtin_trap();  // at most one stored line per line read

  const int a = numbers[0], b = numbers[1], c = numbers[2];
  std::string raw;
  for (int n = -1; n <= 1000; ++n) (void)table.Raw(n, raw);
  for (int n = 0; n <= 1000; n += (n < 40 ? 1 : 37)) {
    (void)table.Text(n);
    (void)table.TextPlural(n, a, b, c);
    (void)table.TextPart(n, numbers[3] & 7);
  }
  for (const char* form : {"Form1", "FormPrev", "FormHelp", "FormPar", ""}) {
    for (const TLangControlLine& line : table.FormLines(form)) {
      std::vector<std::string> items;
      (void)SplitRadioItems(line.Value, static_cast<size_t>(numbers[3] & 3), items);
      (void)PipesToLineBreaks(line.Value);
    }
  }
  // The pure helpers straight on the decoded text: any directive, any plural group.
  const std::string text = LanguageBytesToUtf8(bytes);
  (void)FormatNumbers(text, a, b, c);
  (void)ResolvePluralGroups(text, a, b, c);
  (void)TransliterateText(text);
  table.Transliterate();
  return 0;
}
