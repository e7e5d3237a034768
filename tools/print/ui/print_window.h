// TFormPrin: prints one picture on one page at a size in millimetres, optionally centred,
// lightened or darkened and grey, with a preview of the page. The page metrics come from the
// printer (the printable area in millimetres and its resolution); the arithmetic is
// tools/print/print_layout.h.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "imaging/pixel_buffer.h"
#include "tools/print/print_layout.h"

class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;
class QToolButton;
class TSavScrollBox;

class TFormPrin : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPrin(QWidget* parent = nullptr);
  ~TFormPrin() override;

  // A copy of the picture becomes the one to print (none for an empty buffer).
  void SetPicture(const TPixelBuffer& picture);
  // The picture of the file, or none when it cannot be read.
  void LoadFile(const QString& file);
  bool HasPicture() const { return !picture_.Empty(); }
  const TPixelBuffer& Preview() const { return preview_; }
  const TPrintLimits& Limits() const { return limits_; }
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }

  QPrinter& Printer();
  // Re-reads the page metrics of the printer and refreshes the page label, the limits (when the
  // page size changed) and the preview.
  void RefreshMetrics();
  // The print dialog (cancel: false) and the printer-setup dialog; tests replace them.
  std::function<bool(QWidget* parent, QPrinter& printer)> PrintDialog;
  std::function<bool(QWidget* parent, QPrinter& printer)> SetupDialog;

  QToolButton *SpB1, *SpB2;
  QPushButton *But1, *But2;
  QLabel* Lab1;
  QSpinBox *SpE1, *SpE2, *SpE3;
  QCheckBox *ChB2, *ChB3;
  TSavScrollBox* Img;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

 private:
  void Choose(bool fromCollection);
  void NewLimits();
  void WidthChanged(int width);
  void HeightChanged(int height);
  void UpdatePreview();
  void UpdateControls();
  void Print();
  void Setup();
  TPrintJob Job() const;

  std::unique_ptr<QPrinter> printer_;
  TPixelBuffer picture_, preview_;
  TPrintLimits limits_;
  int pageWidth_ = 210, pageHeight_ = 297, dpiX_ = 300, dpiY_ = 300;
  bool linking_ = false;
};

// Draws the picture on the printer as one page: lightness and grey applied to a copy when asked,
// stretched into the rectangle the job's size and offset give at the printer's resolution. The
// page metrics are read from the printer. False when the document could not be begun.
bool PrintPictureOnPage(QPrinter& printer, const TPixelBuffer& picture, const TPrintJob& job);

// The printing window of the run, created on first use.
TFormPrin& FormPrin();
// Installs the printing calls (print_access.h) for the other windows.
void InstallPrinting();
