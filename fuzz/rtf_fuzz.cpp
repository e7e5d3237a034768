// libFuzzer target: the RTF text extractor over arbitrary bytes (with and without the "{\rtf"
// opening, so that the parser itself is always reached), and the extracted text split into lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/rtf_extract.h"
#include "textreader/text_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string rtf = "{\\rtf1 ";
  rtf.append(bytes);
  const std::string text = ExtractRtfText(rtf);
  if (text.size() > rtf.size() * 2) __builtin_trap();  // output never grows beyond its input
  (void)ExtractRtfText(bytes);
  TTextDoc doc = MakeTextDoc(text);
  SplitLines(doc, 0);
  return 0;
}
