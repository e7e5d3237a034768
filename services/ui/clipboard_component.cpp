/*
 * Passes each clipboard change on to OnChange, when it is set, and then to the Changed signal.
 */
#include "services/ui/clipboard_component.h"

TPBClipBoard::TPBClipBoard(QObject* parent) : platform::ClipboardWatcher(parent) {}

void TPBClipBoard::ClipboardChanged() {
  if (OnChange) OnChange();
  emit Changed();
}
