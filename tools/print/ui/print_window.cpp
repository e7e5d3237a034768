/*
 * Implements the one-page print window and the function that draws a picture on the printer. The
 * window keeps its own copy of the picture in picture_. Page size and resolution come from a
 * QPrinter that is created on first use, and from these and the picture the window derives the
 * size limits. Width and height are kept linked through the two spin boxes, and linking_ stops
 * their valueChanged signals from calling each other in turn. A change of size, lightness,
 * centring, grey or window size rebuilds preview_ for the scroll box. FormPrin gives one window
 * for the run, and InstallPrinting offers it to the other windows through the print-access table.
 */
#include "tools/print/ui/print_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/collection/ui/collection_window.h"
#include "imaging/picture_io.h"
#include "imaging/qt/pixel_bridge.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "services/ui/print_access.h"
#include "services/ui/window_services.h"

namespace {

// The page of the printer: the printable area in millimetres and the resolution.
void ReadMetrics(QPrinter& printer, int& pageWidth, int& pageHeight, int& dpiX, int& dpiY) {
  // Each value is clamped to at least 1, so a printer that reports 0 or less still yields a page
  // of at least 1 mm and 1 dpi.
  pageWidth = std::max(1, printer.widthMM());
  pageHeight = std::max(1, printer.heightMM());
  dpiX = std::max(1, printer.logicalDpiX());
  dpiY = std::max(1, printer.logicalDpiY());
}

}  // namespace

bool PrintPictureOnPage(QPrinter& printer, const TPixelBuffer& picture, const TPrintJob& job) {
  // An empty picture begins no document.
  if (picture.Empty()) return false;
  int pw, ph, dpiX, dpiY;
  ReadMetrics(printer, pw, ph, dpiX, dpiY);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QImage bitmap;
  // Without lightness or grey the picture is converted as it is. Otherwise the changes go to a
  // duplicate, because the picture is const and belongs to the caller.
  if (job.Lightness == 0 && !job.Grey) {
    BufferToBitmap24(picture, bitmap);
  } else {
    TPixelBuffer copy;
    // If the duplicate cannot be made, bitmap stays null: nothing is drawn, the page is still
    // ended and the result is false.
    if (DuplicateBuffer(picture, copy)) {
      ApplyLightnessAndGrey(copy, job.Lightness, job.Grey);
      BufferToBitmap24(copy, bitmap);
    }
    FreePixelBuffer(copy);
  }
  // The offset comes from the centre flag, the page size in millimetres and the chosen size.
  // PrintRectangle turns these into a rectangle at the printer's dpi, which the painter uses as
  // device coordinates.
  const TPrintRect r = PrintRectangle(dpiX, dpiY, job.Width, job.Height,
                                      PrintOffset(job.Centre, pw, ph, job.Width, job.Height));
  // drawImage stretches the bitmap to fill the rectangle, whatever the picture's own pixel size.
  if (!bitmap.isNull()) painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), bitmap);
  painter.end();  // the document ends also when the picture could not be drawn
  return !bitmap.isNull();
}

TFormPrin::TFormPrin(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPrin");
  resize(720, 520);
  auto tool = [this](const char* name, int tag, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
  };
  SpB1 = tool("SpB1", 0, ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  SpB2 = tool("SpB2", 1, ThemeIcon({"folder-pictures", "image-x-generic"}, QStyle::SP_DirIcon));
  connect(SpB1, &QToolButton::clicked, this, [this] { Choose(false); });
  connect(SpB2, &QToolButton::clicked, this, [this] { Choose(true); });
  But1 = new QPushButton("Настр", this);
  But1->setObjectName("But1");
  But2 = new QPushButton("Печат", this);
  But2->setObjectName("But2");
  connect(But1, &QPushButton::clicked, this, [this] { Setup(); });
  connect(But2, &QPushButton::clicked, this, [this] { Print(); });
  Lab1 = new QLabel(this);
  Lab1->setObjectName("Lab1");
  auto spin = [this](const char* name, int min, int max) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(min, max);
    return s;
  };
  // Width and height start with the range 1..1. NewLimits widens them once a picture is set.
  SpE1 = spin("SpE1", 1, 1);
  SpE2 = spin("SpE2", 1, 1);
  SpE3 = spin("SpE3", -100, 100);
  // Width and height go through the linking handlers. Lightness, centring and grey only redraw the
  // preview.
  connect(SpE1, &QSpinBox::valueChanged, this, [this](int v) { WidthChanged(v); });
  connect(SpE2, &QSpinBox::valueChanged, this, [this](int v) { HeightChanged(v); });
  connect(SpE3, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  ChB2 = new QCheckBox("Центр", this);
  ChB2->setObjectName("ChB2");
  ChB3 = new QCheckBox("Черн", this);
  ChB3->setObjectName("ChB3");
  connect(ChB2, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  connect(ChB3, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  Img = new TSavScrollBox(this);
  Img->setObjectName("Img");
  Img->SetFitMode(0);
  Img->SetZoom(0);
  Img->SetCentre(true);

  auto* side = new QVBoxLayout;
  auto* choose = new QHBoxLayout;
  choose->addWidget(SpB1);
  choose->addWidget(SpB2);
  choose->addStretch();
  side->addLayout(choose);
  side->addWidget(Lab1);
  for (QSpinBox* s : {SpE1, SpE2}) side->addWidget(s);
  side->addWidget(ChB2);
  side->addWidget(ChB3);
  side->addWidget(SpE3);
  side->addStretch();
  side->addWidget(But1);
  side->addWidget(But2);
  auto* main = new QHBoxLayout(this);
  main->addLayout(side);
  main->addWidget(Img, 1);

  // Each default dialog runs modally on the printer and returns true only when accepted. Print and
  // Setup use that result to decide whether to go on.
  PrintDialog = [](QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  SetupDialog = [](QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  ApplyLanguageToForm(this);
  // Reads the real page before the first picture. With no picture, UpdatePreview returns early, so
  // only the label is set.
  RefreshMetrics();
  // Printing and the size boxes stay disabled until a picture is set.
  UpdateControls();
}

// Img is frozen before preview_, which it was given to display, is freed.
TFormPrin::~TFormPrin() {
  Img->Freeze();
  FreePixelBuffer(preview_);
  FreePixelBuffer(picture_);
}

QPrinter& TFormPrin::Printer() {
  // Created once with HighResolution. Later calls return the same printer, so settings made in the
  // print and setup dialogs persist between uses.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TFormPrin::RefreshMetrics() {
  // Only a change of page size recomputes the limits, because NewLimits resets the chosen size. A
  // change of resolution alone keeps the user's size.
  const int oldW = pageWidth_, oldH = pageHeight_;
  ReadMetrics(Printer(), pageWidth_, pageHeight_, dpiX_, dpiY_);
  // The language text is used as a printf format that takes the width and then the height in
  // millimetres.
  Lab1->setText(QString::asprintf(LangQ(2501).toUtf8().constData(), pageWidth_, pageHeight_));
  if (HasPicture() && (oldW != pageWidth_ || oldH != pageHeight_)) NewLimits();
  UpdatePreview();
}

void TFormPrin::SetPicture(const TPixelBuffer& picture) {
  Img->Freeze();
  FreePixelBuffer(picture_);
  // An empty argument leaves the window without a picture, so UpdateControls disables printing and
  // the size boxes.
  if (!picture.Empty()) DuplicateBuffer(picture, picture_);
  // A new picture always resets the size to the initial size for this page.
  if (HasPicture()) NewLimits();
  UpdateControls();
  UpdatePreview();
}

void TFormPrin::LoadFile(const QString& file) {
  TPixelBuffer loaded;
  // An empty name or an unreadable file still reaches SetPicture, with an empty buffer, and so
  // clears any previous picture.
  if (!file.isEmpty()) LoadPicture(file.toStdString(), loaded);
  SetPicture(loaded);
  // SetPicture keeps its own copy, so the loaded buffer is freed here.
  FreePixelBuffer(loaded);
}

void TFormPrin::Choose(bool fromCollection) {
  TPixelBuffer chosen;
  std::string name;
  // A cancelled or failed choice keeps the current picture.
  if (!ChoosePicture(this, fromCollection, chosen, name)) return;
  SetPicture(chosen);
  FreePixelBuffer(chosen);
}

void TFormPrin::NewLimits() {
  // The limits come from the page and picture sizes. linking_ is held while the ranges and both
  // values are set, so that neither handler relinks or redraws in between, including when setRange
  // clamps a value and emits valueChanged.
  limits_ = PrintSizeLimits(pageWidth_, pageHeight_, static_cast<int>(picture_.Width),
                            static_cast<int>(picture_.Height));
  linking_ = true;
  SpE1->setRange(1, limits_.MaxWidth);
  SpE2->setRange(1, limits_.MaxHeight);
  SpE1->setValue(InitialPrintWidth(limits_, static_cast<int>(picture_.Width)));
  SpE2->setValue(LinkedHeight(limits_, SpE1->value()));
  linking_ = false;
}

void TFormPrin::WidthChanged(int width) {
  // Programmatic setValue calls run with linking_ set. The HeightChanged that the call below
  // triggers therefore returns at once instead of bouncing back.
  if (linking_) return;
  linking_ = true;
  SpE2->setValue(LinkedHeight(limits_, width));
  linking_ = false;
  UpdatePreview();
}

void TFormPrin::HeightChanged(int height) {
  if (linking_) return;
  linking_ = true;
  SpE1->setValue(LinkedWidth(limits_, height));
  linking_ = false;
  UpdatePreview();
}

// Gathers the controls into the job that both the preview and the printing use.
TPrintJob TFormPrin::Job() const {
  TPrintJob job;
  job.PageWidth = pageWidth_;
  job.PageHeight = pageHeight_;
  job.Width = SpE1->value();
  job.Height = SpE2->value();
  job.Lightness = SpE3->value();
  job.Grey = ChB3->isChecked();
  job.Centre = ChB2->isChecked();
  return job;
}

void TFormPrin::UpdateControls() {
  const bool has = HasPicture();
  But2->setEnabled(has);
  SpE1->setEnabled(has);
  SpE2->setEnabled(has);
}

void TFormPrin::UpdatePreview() {
  // Skipped while linking_ is set, so the preview is built once, after both sizes agree, rather
  // than between the two setValue calls.
  if (!HasPicture() || linking_) return;
  Img->SetBackgr(Settings().BackColour);
  Img->Freeze();
  TPixelBuffer page;
  // The page is built at the viewport's current size. If building fails, the previous preview_
  // stays.
  if (!BuildPreviewPage(picture_, Job(), Img->viewport()->width(), Img->viewport()->height(), page)) return;
  FreePixelBuffer(preview_);
  preview_ = page;
  Img->SetPicture(preview_, true);
}

void TFormPrin::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Rebuilt on resize because the preview page is made for the viewport's size.
  UpdatePreview();
}

void TFormPrin::Print() {
  if (!HasPicture()) return;
  // An unset PrintDialog or a cancelled dialog prints nothing.
  if (!PrintDialog || !PrintDialog(this, Printer())) return;
  // The page metrics of the printer the dialog chose are read again by the printing itself; the
  // chosen size stays as it is.
  PrintPictureOnPage(Printer(), picture_, Job());
}

void TFormPrin::Setup() {
  // With no SetupDialog the metrics are still read again. A cancelled dialog leaves them as they
  // were.
  if (SetupDialog && !SetupDialog(this, Printer())) return;
  RefreshMetrics();
}

void TFormPrin::done(int result) {
  // Closing only freezes Img and keeps the picture, so the window still has it the next time it
  // opens.
  Img->Freeze();
  QDialog::done(result);
}

TFormPrin& FormPrin() {
  // QPointer turns null if the window is destroyed, and the next call then creates a new one.
  static QPointer<TFormPrin> form;
  if (!form) {
    form = new TFormPrin();
    RegisterPermanentWindow(form, 2512);
  }
  return *form;
}

void InstallPrinting() {
  // Both entries reuse the one window and run it modally, centred, and PrintPicture ignores its
  // name argument. Busy reports whether that window is showing.
  TPrintAccess access;
  access.PrintFile = [](QWidget*, const QString& file) {
    TFormPrin& form = FormPrin();
    form.LoadFile(file);
    CentreOnScreen(&form);
    form.exec();
  };
  access.PrintPicture = [](QWidget*, const TPixelBuffer& picture, const QString&) {
    TFormPrin& form = FormPrin();
    form.SetPicture(picture);
    CentreOnScreen(&form);
    form.exec();
  };
  access.Busy = [] { return FormPrin().isVisible(); };
  SetPrintAccess(access);
}
