// TFormReg: the registry-file comparison window of the reader's Tools menu. Three speed buttons
// choose the old export, the new export and the report file; the start button runs the
// comparison (textreader/reg_compare.h) with a progress bar and the running counts. While it runs
// the file choice and the start button do nothing, and a close request is refused and carried out
// when the run ends; a second close request stops the run (the report file is then left as it
// was).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class TFormReg : public QDialog {
  Q_OBJECT
 public:
  explicit TFormReg(QWidget* parent = nullptr);
  ~TFormReg() override;

  // The file dialogs, replaceable by tests: each returns the chosen file (empty when cancelled).
  std::function<QString(const QString& filter)> OpenDialog;
  std::function<QString(const QString& filter)> SaveDialog;
  // Called whenever the window is hidden (closed).
  std::function<void()> OnHidden;

  bool Busy() const { return busy_; }
  const QString& OldFile() const { return oldFile_; }
  const QString& NewFile() const { return newFile_; }
  const QString& ReportFile() const { return reportFile_; }

  // Texts from the language table (again after a language change).
  void ApplyTexts();

  QToolButton* SpB1;  // old export
  QToolButton* SpB2;  // new export
  QToolButton* SpB3;  // report file
  QLabel* Lab1;
  QLabel* Lab2;
  QLabel* Lab3;
  QLabel* Lab4;  // changed sections so far
  QLabel* Lab5;  // added sections so far
  QProgressBar* ProgressBar1;
  QPushButton* But1;  // start

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ChooseFile(int which);
  void Start();
  void RequestClose();
  void UpdateLabels();

  QString oldFile_;
  QString newFile_;
  QString reportFile_;
  bool busy_ = false;
  bool closeRequested_ = false;
  bool stop_ = false;
};
