/*
 * Keeps the screen saver off with a nesting count. Only the first inhibition calls the freedesktop
 * ScreenSaver service on the session bus and keeps the cookie it returns. Only the release that
 * brings the count back to zero hands that cookie back.
 */
#include "platform/screen_saver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace platform {

namespace {
int g_depth = 0;
uint g_cookie = 0;
bool g_haveCookie = false;

QDBusInterface* Service() {
  if (!QCoreApplication::instance()) return nullptr;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return nullptr;
  static QDBusInterface* iface = nullptr;
  if (!iface)
    iface = new QDBusInterface("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", bus, QCoreApplication::instance());
  return iface->isValid() ? iface : nullptr;
}
}  // namespace

void InhibitScreenSaver(bool on) {
  if (on) {
    // Post-increment: only the call that moves the count from 0 to 1 reaches the service.
    if (g_depth++ > 0) return;
    if (QDBusInterface* s = Service()) {
      QDBusReply<uint> reply = s->call("Inhibit", QCoreApplication::applicationName(), "Showing pictures");
      g_haveCookie = reply.isValid();
      if (g_haveCookie) g_cookie = reply.value();
    }
  } else {
    // A release at depth zero is ignored, so the count never goes negative.
    if (g_depth == 0 || --g_depth > 0) return;
    if (g_haveCookie) {
      if (QDBusInterface* s = Service()) s->call("UnInhibit", g_cookie);
      g_haveCookie = false;
    }
  }
}

int ScreenSaverInhibitions() { return g_depth; }

}  // namespace platform
