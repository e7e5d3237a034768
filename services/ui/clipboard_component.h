// TPBClipBoard: a non-visual component that fires OnChange whenever the system clipboard's
// content changes (the editor uses it to enable its paste commands). Version is fixed.
#pragma once

#include <QString>
#include <functional>

#include "platform/clipboard_watcher.h"

class TPBClipBoard : public platform::ClipboardWatcher {
  Q_OBJECT
 public:
  explicit TPBClipBoard(QObject* parent = nullptr);

  QString Version() const { return QStringLiteral("1.10.00.00"); }
  std::function<void()> OnChange;

 signals:
  void Changed();

 protected:
  void ClipboardChanged() override;
};
