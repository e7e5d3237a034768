// Scanning as a program module (services/ui/program_module.h): the scanning window reaches SANE
// only through this table, so the program itself never links SANE. The module file is
// orv_mod_scan.so; its entry `orv_scan_module` returns the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "tools/scan/sane_scanner.h"

// TScanSession of tools/scan/sane_scanner.h.
class TScanDeviceSession {
 public:
  virtual ~TScanDeviceSession() = default;
  virtual bool Open(const std::string& deviceName, std::string& error) = 0;
  virtual TScanOptions Options() = 0;
  virtual bool SetOptions(const TScanOptions& options, std::string& error) = 0;
  // As TScanSession::Acquire; the module allocates `picture`, so only Free below releases it.
  virtual bool Acquire(TPixelBuffer& picture, std::string& error,
                       const std::function<bool(int)>& progress) = 0;
  virtual void Free(TPixelBuffer& picture) = 0;
};

struct TScanModule {
  int Version;  // kScanModuleVersion
  bool (*ListDevices)(std::vector<TScanDevice>& devices, std::string& error);
  TScanDeviceSession* (*NewSession)();  // the caller deletes it
};
constexpr int kScanModuleVersion = 1;
constexpr const char* kScanModuleFile = "orv_mod_scan.so";
constexpr const char* kScanModuleEntry = "orv_scan_module";
using TScanModuleEntry = const TScanModule* (*)();
