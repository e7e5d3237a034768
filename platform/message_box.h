// Message boxes with the system's type word: an icon (MB_ICON…) or'ed with a button set (MB_OK…).
// The answer is one of the ID… values. Tests install a handler so that no box ever blocks.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = std::function<int(const QString& caption, const QString& text, unsigned type)>;

// Shows a modal box owned by `parent` (or the active window) and returns the button pressed.
// Closing the box without a button gives IDCANCEL, or IDNO / IDOK when there is no Cancel.
int MessageBox(QWidget* parent, const QString& caption, const QString& text, unsigned type);

// Replaces the real box (tests); an empty handler restores it.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
