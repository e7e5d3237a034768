// The QApplication of a widget test executable: created on first use and never destroyed (a static
// QApplication crashes at process exit once QTest has sent input events).
#pragma once

#include <QApplication>

namespace orvtest {

inline QApplication& GuiApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "orv_uitest";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace orvtest
