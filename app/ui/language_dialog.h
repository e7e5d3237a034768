// TFormSLng: choosing the interface language among the *.lng files of the program folder. The
// choice is stored as Langv070 and applied at once: the table is reloaded (base file, then the
// chosen one) and the texts are applied to every window again. Its own texts are fixed English,
// so the dialog stays readable whatever language is loaded.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TFormSLng : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSLng(QWidget* parent = nullptr);

  // Makes the named file (without folder) the selected one; false when it is not listed.
  bool SelectFile(const QString& fileName);
  // Stores and applies the selected file, then closes the dialog. False without a selection.
  bool ChooseSelected();

  QListWidget* ListB1;
  QLabel* L1;
  QLabel* L2;
  QLabel* L3;
  QLabel* L4;
  QPushButton* But1;
  QPushButton* But2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListB1Click();
  void ListB1DblClk();
};
