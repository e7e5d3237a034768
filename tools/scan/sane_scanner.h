// Scanners and cameras through SANE: the list of devices, the options the program offers in its
// own dialog (resolution, mode, scan area, each where the device has it), and the acquisition of
// one picture into a TPixelBuffer.
//
// SANE is initialised on first use and stays so for the run; SANE_CONFIG_DIR chooses the
// configuration (the tests point it at a folder whose dll.conf lists the `test` backend).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

struct TScanDevice {
  std::string Name;  // what sane_open takes
  std::string Vendor, Model, Type;
};

// The devices SANE finds (local ones and, when configured, network ones). False with a message
// when SANE cannot be initialised.
bool ListScanDevices(std::vector<TScanDevice>& devices, std::string& error);

// A numeric option: either a list of values or a range (step 0: any value).
struct TScanNumber {
  bool Present = false;
  bool Fixed = false;        // SANE_TYPE_FIXED (a fraction) rather than SANE_TYPE_INT
  std::vector<double> List;  // empty: Min..Max
  double Min = 0, Max = 0, Step = 0;
  double Value = 0;
};

struct TScanOptions {
  TScanNumber Resolution;  // dots per inch
  bool HasMode = false;
  std::vector<std::string> Modes;
  std::string Mode;
  // The area: left, top, right, bottom in the device's unit (normally millimetres).
  TScanNumber Area[4];
  bool AreaInMillimetres = true;
};

class TScanSession {
 public:
  TScanSession() = default;
  ~TScanSession();
  TScanSession(const TScanSession&) = delete;
  TScanSession& operator=(const TScanSession&) = delete;

  bool Open(const std::string& deviceName, std::string& error);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // The current options of the open device.
  TScanOptions Options();
  // Sets the options that are present; values outside a range or list are brought to the nearest
  // allowed one by SANE. False with a message when the device refuses one.
  bool SetOptions(const TScanOptions& options, std::string& error);

  // Scans one picture into `picture`, a new buffer the caller owns (what it held before is
  // overwritten, not freed). `progress` (may be empty) is called with 0..100 while data arrives and
  // cancels the scan by returning false. On failure or cancel `picture` is left as it was and the
  // result is false (`error` empty after a cancel).
  bool Acquire(TPixelBuffer& picture, std::string& error, const std::function<bool(int)>& progress = {});

 private:
  void* handle_ = nullptr;
};
