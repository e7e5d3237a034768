// libFuzzer target: the LZTXT reader over arbitrary bytes, taken both as the compressed file and
// as the decompressed content (wrapped in a valid zlib stream), and the loader that follows.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/lztxt.h"
#include "textreader/reader_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  (void)DecodeLztxt(bytes, text);

  uLongf bound = compressBound(static_cast<uLong>(size));
  std::string packed(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &bound, data, static_cast<uLong>(size), 1) == Z_OK) {
    packed.resize(bound);
    if (DecodeLztxt(packed, text) == TLztxtError::kNone && text.size() > size) __builtin_trap();
    TReaderDocument reader;
    reader.Options.SuppressPageNumbers = reader.Options.SuppressEmptyLines = true;
    (void)reader.OpenBytes(packed, TTextFileType::kLztxt, false);
  }
  return 0;
}
