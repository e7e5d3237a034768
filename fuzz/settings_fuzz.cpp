// Stored settings of arbitrary bytes: the Config2 record and the Winpos value as they come from the
// settings files, and a command line split at zero bytes. A record read from any bytes must write
// back to bytes that read to the same record, and the window position likewise.
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "services/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  TSettings record;
  SetDefaults(record);
  if (DecodeConfig2(bytes, record)) {
    const std::vector<uint8_t> again = EncodeConfig2(record);
    TSettings reread;
    SetDefaults(reread);
    if (!DecodeConfig2(again, reread) || !(reread == record)) __builtin_trap();
  }

  if (const auto pos = DecodeWinpos(bytes)) {
    const auto reread = DecodeWinpos(EncodeWinpos(*pos));
    if (!reread || reread->Left != pos->Left || reread->Top != pos->Top || reread->Right != pos->Right ||
        reread->Bottom != pos->Bottom || reread->State != pos->State)
      __builtin_trap();
  }

  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() < 8; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[i]));
  }
  (void)ParseCommandLine(args);
  return 0;
}
