// orv_mod_scan.so: the SANE scanner access of tools/scan/sane_scanner.h behind the table of
// tools/scan/scan_module.h.
#include "tools/scan/scan_module.h"

namespace {

// Wraps TScanSession so that the program reaches it only through the abstract session of the
// module table.
class TSaneSession final : public TScanDeviceSession {
 public:
  bool Open(const std::string& deviceName, std::string& error) override {
    return session_.Open(deviceName, error);
  }
  TScanOptions Options() override { return session_.Options(); }
  bool SetOptions(const TScanOptions& options, std::string& error) override {
    return session_.SetOptions(options, error);
  }
  bool Acquire(TPixelBuffer& picture, std::string& error, const std::function<bool(int)>& progress) override {
    return session_.Acquire(picture, error, progress);
  }
  // Released with the module's own FreePixelBuffer, so buffers that Acquire allocated here are
  // also freed here.
  void Free(TPixelBuffer& picture) override { FreePixelBuffer(picture); }

 private:
  TScanSession session_;
};

const TScanModule kModule = {
    kScanModuleVersion,
    &ListScanDevices,
    []() -> TScanDeviceSession* { return new TSaneSession; },
};

}  // namespace

// Exported with C linkage and default visibility, so the loader can find it under its unmangled
// name.
extern "C" __attribute__((visibility("default"))) const TScanModule* orv_scan_module() { return &kModule; }
