// The decoders that bring large libraries with them (libheif with its HEVC and AV1 decoders,
// libjxl with highway and brotli) live in the module orv_mod_formats.so beside the program, not in
// the orv_formats plug-in: the plug-in registers its formats without them and loads the module on
// the first HEIF/AVIF or JPEG XL picture it reads. The module's entry `orv_formats_module` returns
// this table; a reader the module was built without is null.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

struct TFormatsModule {
  int Version;  // kFormatsModuleVersion
  // The picture of `path` as ARGB32 (with alpha) or RGB32, null when it cannot be read or has more
  // than `maxPixels` pixels or a side above 65535; `depth` receives 32 or 24.
  QImage (*ReadHeif)(const QString& path, uint64_t maxPixels, int& depth);
  QImage (*ReadJxl)(const QString& path, uint64_t maxPixels, int& depth);
};
constexpr int kFormatsModuleVersion = 1;
constexpr const char* kFormatsModuleFile = "orv_mod_formats.so";
constexpr const char* kFormatsModuleEntry = "orv_formats_module";
using TFormatsModuleEntry = const TFormatsModule* (*)();
