/*
 * Loads the encoder module's table on the first call and keeps it; a failed load leaves it null,
 * so the next call tries again.
 */
#include "tools/video/ui/avi_encoder.h"

#include "services/ui/program_module.h"
#include "services/ui/window_services.h"

const TAviModule* AviEncoder() {
  static const TAviModule* loaded = nullptr;
  if (!loaded) loaded = ProgramModuleTable<TAviModule>(kAviModuleFile, kAviModuleEntry, kAviModuleVersion);
  return loaded;
}
