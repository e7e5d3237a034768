/*
 * Shows a Qt message box described by a system-style type word, or passes the call to an installed
 * handler instead. The low nibble of the type chooses the buttons, the next chooses the icon, and
 * MB_DEFBUTTON2 makes the second button the default; the button pressed maps back to an ID value.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

int MessageBox(QWidget* parent, const QString& caption, const QString& text, unsigned type) {
  // A handler answers without any box being built.
  if (Handler()) return Handler()(caption, text, type);

  QMessageBox box(parent ? parent : QApplication::activeWindow());
  box.setWindowTitle(caption);
  box.setText(text);
  switch (type & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    int id;
  };
  std::vector<Choice> choices;
  // Unknown button sets get a single Ok. Example: 0x124 is a Yes/No question box with No as the
  // default.
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_ABORTRETRYIGNORE:
      choices = {
          {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    case MB_RETRYCANCEL:
      choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default:
      choices = {{QMessageBox::Ok, IDOK}};
      break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.button;
  box.setStandardButtons(buttons);
  // With only one button MB_DEFBUTTON2 falls back to the first.
  size_t def = (type & MB_DEFBUTTON2) && choices.size() > 1 ? 1 : 0;
  box.setDefaultButton(choices[def].button);
  int answer = box.exec();
  for (const Choice& c : choices)
    if (answer == c.button) return c.id;
  // An answer matching no button gives IDCANCEL when it is offered, otherwise the last button's
  // ID, such as IDNO for Yes/No.
  for (const Choice& c : choices)
    if (c.id == IDCANCEL) return IDCANCEL;
  return choices.back().id;
}

}  // namespace platform
