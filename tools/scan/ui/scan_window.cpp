/*
 * Builds the scanning window and its two helper dialogs on the scanner module, which is loaded
 * only when first needed. Scan opens a session on the chosen device, or on the first one found,
 * and lets TFormScanOpt edit the options. It then acquires the picture behind a progress dialog
 * and copies the module's buffer into picture_ before returning that buffer to the module's Free.
 * The tool buttons pass picture_ to the result window, the collection, a file or the clipboard.
 * kept_ records whether it has gone anywhere, and that decides whether closing asks first.
 * FormScan gives one window for the run.
 */
#include "tools/scan/ui/scan_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "editor/ui/result_window.h"
#include "imaging/qt/pixel_bridge.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/program_module.h"
#include "services/ui/window_services.h"
#include "tools/scan/scan_module.h"
#include "tools/wallpaper/wallpaper_compose.h"

namespace {

// The scanner module, loaded on first use; null after a warning box when it cannot be.
const TScanModule* Scanners() {
  static const TScanModule* loaded = nullptr;
  // A failed load leaves the pointer null, so the next call tries again.
  if (!loaded)
    loaded = ProgramModuleTable<TScanModule>(kScanModuleFile, kScanModuleEntry, kScanModuleVersion);
  return loaded;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

void ScanError(const std::string& error) {
  // The %s in the language text is replaced by the message from SANE or the module.
  ShowMessageBox(LangQ(500), LangQ(2522).replace("%s", QString::fromStdString(error)),
                 platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

// Each device is shown as vendor, model and name. With no devices, one disabled placeholder row is
// shown and OK is disabled.
TFormScanSrc::TFormScanSrc(QWidget* parent, const std::vector<TScanDevice>& devices,
                           const std::string& current)
    : QDialog(parent), devices_(devices) {
  setObjectName("FormScanSrc");
  setWindowTitle(LangQ(2520));
  List = new QListWidget(this);
  List->setObjectName("List");
  for (const TScanDevice& d : devices_)
    List->addItem(QString::fromStdString(d.Vendor + " " + d.Model + " (" + d.Name + ")"));
  if (devices_.empty()) {
    List->addItem(LangQ(2521));
    List->item(0)->setFlags(Qt::NoItemFlags);
  }
  // The current device's row is preselected, or the first row when it is absent. With duplicate
  // names the last match wins.
  int row = 0;
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].Name == current) row = static_cast<int>(i);
  if (!devices_.empty()) List->setCurrentRow(row);
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", "Отмена");
  But1->setDefault(true);
  But1->setEnabled(!devices_.empty());
  connect(But1, &QPushButton::clicked, this, &QDialog::accept);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  // A double-click accepts only when real devices exist, so the placeholder row can never be
  // accepted.
  connect(List, &QListWidget::itemDoubleClicked, this, [this] {
    if (!devices_.empty()) accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  layout->addLayout(buttons);
  ApplyLanguageToForm(this);
}

std::string TFormScanSrc::Chosen() const {
  // Returns an empty string when no real row is selected, and the caller then keeps its device.
  const int row = List->currentRow();
  return row >= 0 && row < static_cast<int>(devices_.size()) ? devices_[row].Name : std::string();
}

// Gives each option a control only where the device has it. Resolution becomes a combo box for a
// value list or a spin box for a range, mode becomes a combo box, and each area edge becomes a
// spin box. Absent options are hidden and never added to the form.
TFormScanOpt::TFormScanOpt(QWidget* parent, const TScanOptions& options)
    : QDialog(parent), options_(options) {
  setObjectName("FormScanOpt");
  setWindowTitle(LangQ(2523));
  auto* form = new QFormLayout;
  CombB1 = new QComboBox(this);
  CombB1->setObjectName("CombB1");
  SpEd1 = new QDoubleSpinBox(this);
  SpEd1->setObjectName("SpEd1");
  const TScanNumber& res = options_.Resolution;
  if (res.Present && !res.List.empty()) {
    for (double v : res.List) CombB1->addItem(QString::number(v), v);
    // findData gives -1 when the current value is not in the list, and the first entry is chosen
    // then.
    CombB1->setCurrentIndex(std::max(0, CombB1->findData(res.Value)));
    form->addRow(LangQ(2524), CombB1);
    SpEd1->hide();
  } else if (res.Present) {
    // Fixed values show one decimal and integers none. A step of 0 keeps the spin box's default
    // step.
    SpEd1->setDecimals(res.Fixed ? 1 : 0);
    SpEd1->setRange(res.Min, res.Max);
    if (res.Step > 0) SpEd1->setSingleStep(res.Step);
    SpEd1->setValue(res.Value);
    form->addRow(LangQ(2524), SpEd1);
    CombB1->hide();
  } else {
    CombB1->hide();
    SpEd1->hide();
  }
  CombB2 = new QComboBox(this);
  CombB2->setObjectName("CombB2");
  if (options_.HasMode) {
    for (const std::string& m : options_.Modes) CombB2->addItem(QString::fromStdString(m));
    CombB2->setCurrentText(QString::fromStdString(options_.Mode));
    form->addRow(LangQ(2525), CombB2);
  } else {
    CombB2->hide();
  }
  // The unit suffix appears only when the area is in millimetres.
  const QString unit = options_.AreaInMillimetres ? " " + LangQ(2530) : QString();
  for (int k = 0; k < 4; ++k) {
    SpEd[k] = new QDoubleSpinBox(this);
    SpEd[k]->setObjectName(QString("SpEd%1").arg(k + 2));
    const TScanNumber& n = options_.Area[k];
    if (!n.Present) {
      SpEd[k]->hide();
      continue;
    }
    SpEd[k]->setDecimals(n.Fixed ? 1 : 0);
    SpEd[k]->setRange(n.Min, n.Max);
    SpEd[k]->setValue(n.Value);
    SpEd[k]->setSuffix(unit);
    form->addRow(LangQ(2526 + k), SpEd[k]);
  }
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", "Отмена");
  But1->setDefault(true);
  connect(But1, &QPushButton::clicked, this, &QDialog::accept);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  layout->addLayout(buttons);
  ApplyLanguageToForm(this);
}

TScanOptions TFormScanOpt::Options() const {
  // Starts from the options read from the device. Ranges, lists and Present flags pass through
  // unchanged, and only the values of present options are replaced.
  TScanOptions o = options_;
  if (o.Resolution.Present)
    o.Resolution.Value = o.Resolution.List.empty() ? SpEd1->value() : CombB1->currentData().toDouble();
  if (o.HasMode) o.Mode = CombB2->currentText().toStdString();
  for (int k = 0; k < 4; ++k)
    if (o.Area[k].Present) o.Area[k].Value = SpEd[k]->value();
  return o;
}

TFormScan::TFormScan(QWidget* parent) : QDialog(parent) {
  setObjectName("FormScan");
  resize(560, 440);
  But1 = Button(this, "But1", "Выбр");
  But2 = Button(this, "But2", "Скан");
  connect(But1, &QPushButton::clicked, this, [this] { ChooseSource(); });
  connect(But2, &QPushButton::clicked, this, [this] { Scan(); });
  Img = new TSavScrollBox(this);
  Img->setObjectName("Img");
  Img->SetFitMode(2);
  Img->SetCentre(true);
  auto tool = [this](const char* name, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->hide();  // until the first scan
    return b;
  };
  SpB1 = tool("SpB1", ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_DesktopIcon));
  SpB2 = tool("SpB2", ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  SpB3 = tool("SpB3", ThemeIcon({"document-save-as", "document-save"}, QStyle::SP_DialogSaveButton));
  SpB4 = tool("SpB4", ThemeIcon({"edit-copy"}, QStyle::SP_FileDialogDetailedView));
  connect(SpB1, &QToolButton::clicked, this, [this] { ToResultWindow(); });
  connect(SpB2, &QToolButton::clicked, this, [this] { ToCollection(); });
  connect(SpB3, &QToolButton::clicked, this, [this] { Save(); });
  connect(SpB4, &QToolButton::clicked, this, [this] { ToClipboard(); });
  auto* bar = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{But1, But2}) bar->addWidget(w);
  bar->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{SpB1, SpB2, SpB3, SpB4}) bar->addWidget(w);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(Img, 1);
  ApplyLanguageToForm(this);
}

TFormScan::~TFormScan() {
  // Img is frozen before picture_, which it displays, is freed.
  Img->Freeze();
  FreePixelBuffer(picture_);
}

void TFormScan::ChooseSource() {
  const TScanModule* scanners = Scanners();
  // A failed module load returns quietly here. A listing error is shown, and only an accepted
  // dialog with a real choice changes device_.
  if (!scanners) return;
  std::vector<TScanDevice> devices;
  std::string error;
  if (!scanners->ListDevices(devices, error)) {
    ScanError(error);
    return;
  }
  TFormScanSrc dialog(this, devices, device_);
  if (dialog.exec() == QDialog::Accepted && !dialog.Chosen().empty()) device_ = dialog.Chosen();
}

void TFormScan::Scan() {
  const TScanModule* scanners = Scanners();
  if (!scanners) return;
  std::string error;
  // With no device chosen yet, the first one listed is taken and remembered for later scans.
  if (device_.empty()) {
    std::vector<TScanDevice> devices;
    if (!scanners->ListDevices(devices, error)) {
      ScanError(error);
      return;
    }
    if (devices.empty()) {
      ShowMessageBox(LangQ(500), LangQ(2521), platform::MB_OK | platform::MB_ICONWARNING);
      return;
    }
    device_ = devices.front().Name;
  }
  // Owned here and deleted on every return. TScanSession's destructor then closes the device.
  const std::unique_ptr<TScanDeviceSession> session(scanners->NewSession());
  if (!session->Open(device_, error)) {
    ScanError(error);
    return;
  }
  // The options dialog is shown for every scan, filled with the device's current values.
  TFormScanOpt options(this, session->Options());
  if (options.exec() != QDialog::Accepted) return;  // the previous scan stays
  if (!session->SetOptions(options.Options(), error)) {
    ScanError(error);
    return;
  }
  // The window is hidden during the scan and shown again afterwards, whatever the result.
  hide();
  QProgressDialog progress(LangQ(500), LangQ(2), 0, 100);
  progress.setObjectName("FormScanProgress");
  progress.setWindowModality(Qt::ApplicationModal);
  // The progress dialog appears only if the scan lasts longer than 300 ms.
  progress.setMinimumDuration(300);
  TPixelBuffer acquired;
  // The callback processes events so that the cancel button works. Returning false ends the scan
  // with an empty error.
  const bool ok = session->Acquire(acquired, error, [&progress](int percent) {
    progress.setValue(percent);
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  progress.reset();
  show();
  if (!ok) {
    // A cancel carries no message, so it shows no box.
    if (!error.empty()) ScanError(error);
    return;
  }
  // The module's buffer goes back to the module; the window keeps its own copy.
  TPixelBuffer scanned;
  const bool copied = DuplicateBuffer(acquired, scanned);
  session->Free(acquired);
  // The module's buffer is already freed by now; the previous picture stays.
  if (!copied) {
    ScanError("picture too large");
    return;
  }
  Img->Freeze();
  Img->ClearPicture();
  FreePixelBuffer(picture_);
  picture_ = scanned;
  // A new scan is not yet kept anywhere, so closing will ask first.
  kept_ = false;
  Img->SetBackgr(Settings().BackColour);
  Img->SetPicture(picture_, true);
  Img->setToolTip(QString::asprintf(LangQ(501).toUtf8().constData(), picture_.Width, picture_.Height));
  // The tool buttons appear only once there is a picture.
  for (QToolButton* b : {SpB1, SpB2, SpB3, SpB4}) b->show();
}

void TFormScan::ToResultWindow() {
  if (picture_.Empty()) return;
  TFormV& v = ResultWindow();
  v.FileName = "scanrez.bmp";
  v.SetPictures(picture_, picture_, true);
  v.ToolB4->setEnabled(false);
  v.exec();
  v.ToolB4->setEnabled(true);
  v.Forget();
}

void TFormScan::ToCollection() {
  if (picture_.Empty()) return;
  // n is the counter's value before the increment. The counter advances even when adding fails.
  const int n = DeskPictureCounter()++;
  if (AddPictureToCollection(picture_, true, QString("scan_%1").arg(n))) kept_ = true;
}

void TFormScan::Save() {
  // Offered only while the scan is not kept anywhere. kept_ then takes the dialog's result.
  if (picture_.Empty() || kept_) return;
  kept_ = SavePictureAs(this, picture_, "scanrez");
}

void TFormScan::ToClipboard() {
  if (picture_.Empty()) return;
  QImage image;
  BufferToBitmap24(picture_, image);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (image.isNull() || !clipboard) {
    ShowMessageBox(LangQ(15), LangQ(504), platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  clipboard->setImage(image);
  kept_ = true;
}

bool TFormScan::MayClose() {
  // Asks only when the scan has gone nowhere, and Yes allows the close.
  if (kept_) return true;
  return ShowMessageBox(LangQ(502), LangQ(503), platform::MB_YESNO | platform::MB_ICONWARNING) ==
         platform::IDYES;
}

void TFormScan::done(int result) {
  // No keeps the window open with its picture. Otherwise the picture is freed, kept_ is set so the
  // next close does not ask, and the tool buttons are hidden until the next scan.
  if (!MayClose()) return;
  Img->Freeze();
  Img->ClearPicture();
  FreePixelBuffer(picture_);
  kept_ = true;
  for (QToolButton* b : {SpB1, SpB2, SpB3, SpB4}) b->hide();
  QDialog::done(result);
}

TFormScan& FormScan() {
  // QPointer turns null if the window is destroyed, and the next call then creates a new one.
  static QPointer<TFormScan> form;
  if (!form) {
    form = new TFormScan();
    RegisterPermanentWindow(form, 500);
  }
  return *form;
}

void OpenScanWindow() {
  TFormScan& form = FormScan();
  // The one window is centred again each time and run modally.
  CentreOnScreen(&form);
  form.exec();
}
