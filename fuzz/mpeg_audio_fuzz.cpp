// libFuzzer target: the MPEG audio reader (frame search, confirmation, Xing block, ID3v1 tag) over
// arbitrary bytes, read whole and from an offset with a range taken from the input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tools/media/mpeg_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream s(std::string(reinterpret_cast<const char*>(data), size));
  TAudioInfo info;
  info.ReadAudioStream(s, static_cast<int64_t>(size));
  if (info.Header.Valid && (info.FirstFrameOffset < 0 || info.FirstFrameOffset >= static_cast<int64_t>(size)))
    __builtin_trap();
  (void)AudioDetailsText(info, "x.mp3");
  if (size > 3) {
    s.clear();
    s.seekg(data[0] % size);
    info.ReadAudioStream(s, (data[1] << 8) | data[2]);
  }
  return 0;
}
