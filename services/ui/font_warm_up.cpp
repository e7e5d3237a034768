#include "services/ui/font_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

TFontWarmUp::TFontWarmUp() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread: the first window initialises fontconfig itself.
  }
}

TFontWarmUp::~TFontWarmUp() {
  if (thread_.joinable()) thread_.join();
}
