/*
 * Connects to the application clipboard's change signal for this object's lifetime and passes
 * ordinary clipboard changes to ClipboardChanged.
 */
#include "platform/clipboard_watcher.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

ClipboardWatcher::ClipboardWatcher(QObject* parent) : QObject(parent) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connection_ = connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
      // Selection and find-buffer changes are ignored.
      if (mode == QClipboard::Clipboard) ClipboardChanged();
    });
  }
}

ClipboardWatcher::~ClipboardWatcher() { disconnect(connection_); }

}  // namespace platform
