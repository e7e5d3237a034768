// Tells when the content of the system clipboard changes. The base of the editor's clipboard
// component: it follows QClipboard's change signal for the ordinary clipboard (not the X11
// selection) and calls ClipboardChanged(), which subclasses override.
#pragma once

#include <QObject>

namespace platform {

class ClipboardWatcher : public QObject {
  Q_OBJECT
 public:
  explicit ClipboardWatcher(QObject* parent = nullptr);
  ~ClipboardWatcher() override;

 protected:
  virtual void ClipboardChanged() = 0;

 private:
  QMetaObject::Connection connection_;
};

}  // namespace platform
