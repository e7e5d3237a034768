// TFormPDF: the settings of the reader's PDF export on three pages (properties, design,
// security), its checks before writing and the progress while the pages are written. The window
// is made on the first export and kept with the reader window, so its settings stay from one
// export to the next.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <functional>

#include "textreader/pdf_export.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TFormPDF : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPDF(QWidget* parent = nullptr);

  // The font and colours the design page starts from (the reader's, on first use and on request).
  void TakeLook(const QFont& font, const QColor& text, const QColor& background);
  // The lines to write and the file; refreshes the font labels.
  void Prepare(const TTextDoc* doc, const QString& path, long first, long last);
  // The settings as the controls show them.
  TPdfSettings Settings() const;
  // True once Save has written the file.
  bool Written() const { return written_; }

  // Replaceable by tests: the font dialog (limited to scalable fonts) and the viewer opening the
  // written file.
  std::function<bool(QFont& font)> ChooseFont;
  std::function<void(const QString& path)> ViewFile;
  // The reader's current look, for the button that copies it.
  std::function<void()> CopyReaderLook;

  // Controls, by their names.
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3;
  QLineEdit *EditTitle, *EditSubject, *EditAuthor, *EditKeywords;
  QCheckBox *CheckCompress, *CheckView;
  QLabel *LabFont, *LabSize, *Preview;
  QPushButton *ButFont, *ButTextColour, *ButBackColour, *ButReader;
  QComboBox* ComboCharSet;
  QCheckBox* CheckEmbed;
  QCheckBox *CheckEncrypt, *CheckOwner, *CheckUser, *CheckOld;
  QLineEdit *EditOwner, *EditOwner2, *EditUser, *EditUser2;
  QCheckBox *CheckPrint, *CheckCopy, *CheckChange, *CheckAnnot;
  QProgressBar* ProgressBar1;
  QLabel* LabProgress;
  QPushButton *ButSave, *ButCancel;

 private:
  void RefreshFontLabels();
  void RefreshPreview();
  void MarkConfirmation(QLineEdit* password, QLineEdit* confirmation);
  bool CheckPassword(QCheckBox* on, QLineEdit* password, QLineEdit* confirmation);
  void ChooseColour(bool background);
  void SaveClicked();

  QFont font_;
  QColor text_ = Qt::black, background_ = Qt::white;
  const TTextDoc* doc_ = nullptr;
  QString path_;
  long first_ = 0, last_ = 0;
  bool written_ = false;
};

// Writes lines first..last of the reader's document as a PDF file: hides the reader, shows the
// settings window (made on first use) modally, writes the file on Save and shows the reader
// again. True when the file was written.
bool ExportPdfCommand(QWidget* reader, const QString& path, long first, long last);
// The settings window of this reader, once the first export has made it.
TFormPDF* PdfSettingsWindow(QWidget* reader);
