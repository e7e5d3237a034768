// orv_mod_avi.so: TAVICompressor behind the table of tools/video/avi_module.h.
#include "tools/video/avi_module.h"

namespace {

// Forwards each TAviWriter call unchanged to its own TAVICompressor, which lives as long as the
// writer.
class TCompressorWriter final : public TAviWriter {
 public:
  int Open(const std::string& fileName, const TAviSettings& settings,
           const TAviOptionsDialog& dialog) override {
    return avi_.Open(fileName, settings, dialog);
  }
  bool WriteFrame(const TPixelBuffer& frame) override { return avi_.WriteFrame(frame); }
  int Close() override { return avi_.Close(); }
  void Abandon() override { avi_.Abandon(); }

 private:
  TAVICompressor avi_;
};

// NewWriter allocates with new; the caller owns the writer and deletes it.
const TAviModule kModule = {
    kAviModuleVersion, []() -> TAviWriter* { return new TCompressorWriter; }, &AviCodecs, &AviEncoderOf,
    &AviErrorText,
};

}  // namespace

// extern "C" and default visibility export the entry under its plain name, kAviModuleEntry, so the
// loader can look it up.
extern "C" __attribute__((visibility("default"))) const TAviModule* orv_avi_module() { return &kModule; }
