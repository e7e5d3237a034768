// The AVI encoder as a program module (services/ui/program_module.h): the window reaches
// TAVICompressor and the codec list only through this table, so the program itself never links
// FFmpeg. The module file is orv_mod_avi.so; its entry `orv_avi_module` returns the table.
#pragma once

#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "tools/video/avi_compressor.h"

// One AVI file being written: TAVICompressor's Open, WriteFrame, Close and Abandon.
class TAviWriter {
 public:
  virtual ~TAviWriter() = default;
  virtual int Open(const std::string& fileName, const TAviSettings& settings,
                   const TAviOptionsDialog& dialog) = 0;
  virtual bool WriteFrame(const TPixelBuffer& frame) = 0;
  virtual int Close() = 0;
  virtual void Abandon() = 0;
};

struct TAviModule {
  // kAviModuleVersion of the module's build; a table of another version is not used.
  int Version;
  TAviWriter* (*NewWriter)();  // the caller deletes it
  std::vector<TAviCodec> (*Codecs)();
  bool (*EncoderOf)(const std::string& codec, std::string& encoder);
  std::string (*ErrorText)(int code);
};
constexpr int kAviModuleVersion = 1;

constexpr const char* kAviModuleFile = "orv_mod_avi.so";
constexpr const char* kAviModuleEntry = "orv_avi_module";
using TAviModuleEntry = const TAviModule* (*)();
