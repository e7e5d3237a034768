/*
 * Keeps the printing calls in one function-local record that SetPrintAccess replaces; each call
 * checks that its function is set and that printing is not busy.
 */
#include "services/ui/print_access.h"

namespace {
TPrintAccess& Access() {
  static TPrintAccess access;
  return access;
}
}  // namespace

void SetPrintAccess(const TPrintAccess& access) { Access() = access; }

bool PrintingInstalled() { return static_cast<bool>(Access().PrintFile); }

// An unset Busy counts as not busy.
bool PrintingBusy() { return Access().Busy && Access().Busy(); }

void PrintPictureFile(QWidget* caller, const QString& file) {
  if (Access().PrintFile && !PrintingBusy()) Access().PrintFile(caller, file);
}

void PrintPictureBuffer(QWidget* caller, const TPixelBuffer& picture, const QString& name) {
  if (Access().PrintPicture && !PrintingBusy()) Access().PrintPicture(caller, picture, name);
}
