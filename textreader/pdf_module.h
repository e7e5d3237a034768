// The PDF export as a program module: WritePdf (textreader/pdf_export.h) brings PoDoFo, libqpdf
// and their libraries (gnutls, libjpeg, …) with it, so it lives in orv_mod_pdf.so beside the
// program and the text reader loads it on the first export. The module's entry `orv_pdf_module`
// returns this table.
#pragma once

#include <cstddef>
#include <string>

#include "textreader/pdf_export.h"

struct TPdfModule {
  int Version;  // kPdfModuleVersion
  TPdfError (*WritePdf)(const std::string& path, const TTextDoc& doc, size_t first, size_t last,
                        const TPdfSettings& settings, const TPdfProgress& progress, std::string* error);
};
constexpr int kPdfModuleVersion = 1;
constexpr const char* kPdfModuleFile = "orv_mod_pdf.so";
constexpr const char* kPdfModuleEntry = "orv_pdf_module";
using TPdfModuleEntry = const TPdfModule* (*)();
