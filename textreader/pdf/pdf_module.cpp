// orv_mod_pdf: the reader's PDF export (textreader/pdf_module.h).
#include "textreader/pdf_module.h"

namespace {

TPdfError Write(const std::string& path, const TTextDoc& doc, size_t first, size_t last,
                const TPdfSettings& settings, const TPdfProgress& progress, std::string* error) {
  return WritePdf(path, doc, first, last, settings, progress, error);
}

// Kept as a static object, so the pointer that orv_pdf_module returns stays valid for as long as
// the module is loaded.
const TPdfModule kTable = {kPdfModuleVersion, Write};

}  // namespace

// extern "C" with default visibility exports the name unmangled, so it can be found under
// kPdfModuleEntry.
extern "C" __attribute__((visibility("default"))) const TPdfModule* orv_pdf_module() { return &kTable; }
