// libFuzzer target: the reader's stored settings value "Config" (schemes and bookmarks). Whatever
// is read must stay within the limits and write back to bytes that read to the same settings.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "textreader/reader_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const TReaderConfig config = DecodeReaderConfig(bytes);
  if (config.Schemes.size() > kMaxSchemes || config.Bookmarks.size() > kMaxBookmarks) __builtin_trap();
  const TReaderConfig again = DecodeReaderConfig(EncodeReaderConfig(config));
  if (again.Schemes != config.Schemes || again.Bookmarks != config.Bookmarks) __builtin_trap();
  return 0;
}
