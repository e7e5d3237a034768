// libFuzzer target: line splitting (with and without the hard wrap), code-page detection and
// change, the clean-ups and the line operations over arbitrary bytes. Every line must lie inside
// the text block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/reader_document.h"
#include "textreader/text_cleanup.h"
#include "textreader/text_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TReaderDocument reader;
  reader.Options.BlankSpecial = flags & 1;
  reader.Options.SuppressPageNumbers = flags & 2;
  reader.Options.SuppressEmptyLines = flags & 4;
  reader.Options.SplitLongLines = flags & 8;
  reader.RussianUser = flags & 16;
  (void)reader.OpenBytes(bytes, TTextFileType::kPlain, false);
  if (flags & 32) (void)reader.OpenBytes(bytes, TTextFileType::kPlain, true);
  const TTextDoc& doc = reader.Doc;
  if (doc.Count() == 0) __builtin_trap();
  for (const TLineRef& ref : doc.Lines) {
    if (ref.Ptr < doc.Text.get() || ref.Ptr + ref.Length > doc.Text.get() + doc.Size) __builtin_trap();
  }
  reader.ChangeCodePage(1 + (flags >> 6) % 3);
  TTextDoc& d = reader.Doc;
  (void)JoinLines(d, 1, d.Count());
  (void)SetLine(d, 1 + (flags % d.Count()), bytes.substr(0, 100));
  DeleteLines(d, 2, 2);
  return 0;
}
