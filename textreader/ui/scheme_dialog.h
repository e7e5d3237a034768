// The reader's small dialogs: the scheme dialog TFormSk (add, delete or choose a display scheme)
// and the information window TFormInf. Both draw the dialog backdrop with the plug-in's own style
// value (0 textured, 1 plain, 2 none), which the reader window steps with Ctrl+Alt+, and Ctrl+Alt+.
#pragma once

#include <QDialog>
#include <vector>

#include "textreader/reader_config.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

int ReaderBackdropStyle();
void SetReaderBackdropStyle(int style);
// Set by OnCloseDll: nothing is drawn once the library is closing.
void SetReaderClosing(bool closing);
bool ReaderClosing();

class TFormSk : public QDialog {
  Q_OBJECT
 public:
  // mode 1 add, 2 delete, 3 choose; `schemes` is edited in place (renaming, reordering).
  TFormSk(QWidget* parent, int mode, std::vector<TScheme>& schemes);
  int SelectedRow() const;

  QListWidget* ListB1;
  QLabel* Lab1;  // preview
  QLineEdit* Edit1;
  QToolButton* SpB1;  // up
  QToolButton* SpB2;  // down
  QPushButton* But1;  // OK
  QPushButton* But2;  // Cancel

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowRow(int row);
  void Swap(int delta);
  std::vector<TScheme>& schemes_;
};

// TFormInf: "About program", the name line in bold and the build; any key closes it.
void ShowReaderInformation(QWidget* parent);
