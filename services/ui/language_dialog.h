// TFormSLng: choosing the interface language among the *.lng files of a folder. The program uses
// it for its own files beside the program (base ORV_Russian.lng, value Langv070); the reader
// plug-in for its files in Plugins/ (base RUV_Russian.lng, its own value). The caller stores and
// applies the choice. Its own texts are fixed English, so the dialog stays readable whatever
// language is loaded.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

struct TLanguageChoice {
  QString Folder;      // the folder of the *.lng files, ending in "/"
  QString Title;       // the dialog's caption
  QString BaseFile;    // selected when no other file is in use
  QString ChosenPath;  // the file in use, or empty
  int TitleText = 15;  // the numbered text that names the program a file is for
  // Stores and applies the chosen file (full path).
  std::function<void(const QString& path)> Choose;
};

class TFormSLng : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSLng(const TLanguageChoice& choice, QWidget* parent = nullptr);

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

  TLanguageChoice choice_;
};
