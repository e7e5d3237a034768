// libFuzzer target: the HTML export's line rules (escaping, underscore emphasis, URL and e-mail
// links) over arbitrary Windows-1251 lines, and both page variants over the input as a document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/html_export.h"
#include "textreader/text_doc.h"

namespace {

size_t Count(std::string_view text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each rule on the whole input as one line.
  const std::string emphasis = ApplyEmphasisRule(bytes);
  // Emphasis only removes underscores and adds tags.
  if (Count(emphasis, '_') > Count(bytes, '_')) __builtin_trap();
  (void)ApplyUrlRule(bytes);
  (void)ApplyEmailRule(bytes);
  const std::string escaped = EscapeHtmlLine(bytes);
  // Markup characters of the text never reach the page raw outside the tags the rules add.
  if (Count(escaped, '<') != Count(escaped, '>')) __builtin_trap();

  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  for (int variant : {0, 1}) {
    const std::string page = ExportHtml(doc, 1, doc.Count(), variant, THtmlPage{});
    if (page.size() < 16 || page.compare(page.size() - 16, 16, "</BODY></HTML>\r\n") != 0) __builtin_trap();
  }
  return 0;
}
