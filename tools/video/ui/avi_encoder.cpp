#include "tools/video/ui/avi_encoder.h"

#include "platform/message_box.h"
#include "services/ui/program_module.h"
#include "services/ui/window_services.h"

const TAviModule* AviEncoder() {
  static const TAviModule* loaded = nullptr;
  if (loaded) return loaded;
  const auto entry = reinterpret_cast<TAviModuleEntry>(ProgramModuleEntry(kAviModuleFile, kAviModuleEntry));
  if (!entry) return nullptr;
  const TAviModule* table = entry();
  if (!table || table->Version != kAviModuleVersion) {
    ShowMessageBox(LangQ(15), LangQ(26) + QString::fromUtf8(kAviModuleFile),
                   platform::MB_OK | platform::MB_ICONWARNING);
    return nullptr;
  }
  loaded = table;
  return loaded;
}
