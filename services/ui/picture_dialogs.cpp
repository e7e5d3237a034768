/*
 * Implements the open and save-as file flows and the JPEG options dialog on top of Qt's non-native
 * QFileDialog, with a TDialogPreview window that follows the dialog's current file. Filters are
 * built from the save-type and image-type tables, and the chosen filter sets the preferred save or
 * load plug-in. Overwriting goes through g_compare, which stays empty until SetComparisonHooks
 * installs the comparison window. TFormSavjp compresses into stream_ on Apply, decodes it back
 * into preview_ for comparison, and Save writes that stream through a replacing file.
 */
#include "services/ui/picture_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser/file_command.h"
#include "browser/save_names.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/qt/pixel_bridge.h"
#include "platform/native/replacing_file.h"
#include "imaging/resample.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "services/ui/window_services.h"

namespace {

// Each use tests the member it calls, so an empty hook set is allowed.
TComparisonHooks g_compare;

// Paths are kept as raw bytes; these convert with Qt's file-name encoding in both directions.
QString Decode(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
std::string Encode(const QString& s) { return QFile::encodeName(s).toStdString(); }

// "/a/b.jpg" gives "b.jpg"; a name without a slash is returned whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A filter of the type table as Qt shows it: the description and its patterns in parentheses.
QString QtFilter(const QString& description, const QStringList& patterns) {
  // An existing trailing "(…)" is dropped first: "JPEG (*.jpg)" with {"*.jpg","*.jpe"} gives "JPEG
  // (*.jpg *.jpe)"; a "(" at index 0 is kept.
  QString d = description.trimmed();
  const qsizetype open = d.lastIndexOf('(');
  if (open > 0 && d.endsWith(')')) d = d.left(open).trimmed();
  return d + " (" + patterns.join(' ') + ")";
}

// "Bitmap|*.bmp; *.dib" gives {"*.bmp","*.dib"}; a filter without "|" gives no patterns.
QStringList Patterns(const std::string& filter) {
  const size_t bar = filter.find('|');
  const QString list = bar == std::string::npos ? QString() : QString::fromStdString(filter.substr(bar + 1));
  QStringList out;
  for (const QString& p : list.split(';', Qt::SkipEmptyParts)) out << p.trimmed();
  return out;
}

// Without "|", find returns npos and the whole string is the description.
QString Description(const std::string& filter) {
  return QString::fromStdString(filter.substr(0, filter.find('|')));
}

}  // namespace

void SetComparisonHooks(TComparisonHooks hooks) { g_compare = std::move(hooks); }

std::string& LastSaveFolder() {
  static std::string folder;
  return folder;
}

// ----- preview windows

TDialogPreview::TDialogPreview(QFileDialog* dialog, bool save)
    : QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint), dialog_(dialog), save_(save) {
  // The dialog's current-file changes drive ShowFile.
  setObjectName(save ? "FormSav" : "FormOpen");
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QObject::connect(dialog, &QFileDialog::currentChanged, this,
                   [this](const QString& path) { ShowFile(Encode(path)); });
  QObject::connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
}

void TDialogPreview::ShowFile(const std::string& file) {
  std::error_code ec;
  // Folders, missing files and non-pictures hide the window and forget the last file, so returning
  // to it reloads.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec) || !IsPictureFile(file)) {
    hide();
    shown_.clear();
    return;
  }
  // Loading and scaling happen only when the file changes; the position below is refreshed on
  // every call.
  if (file != shown_) {
    TPixelBuffer picture, small;
    LoadPicture(file, picture);
    // Preview sizes below 1 are raised to 1.
    const int w = std::max(1, Settings().PreviewWidth), h = std::max(1, Settings().PreviewHeight);
    // When nothing loaded or FitDown does not reduce, the picture buffer itself is converted.
    const bool reduced = !picture.Empty() && FitDown(w, h, picture, small);
    QImage image;
    BufferToBitmap32(reduced ? small : picture, image);
    setPixmap(QPixmap::fromImage(image));
    setWindowTitle(
        LangPluralQ(save_ ? 2000 : 2002, static_cast<int>(picture.Width), static_cast<int>(picture.Height)));
    // The width never drops below the preview width, which keeps the window steady between files.
    resize(std::max(w, image.width()), image.height());
    FreePixelBuffer(small);
    FreePixelBuffer(picture);
    shown_ = file;
  }
  // Beside the dialog; the dialog moves left when both would pass the screen's right edge.
  const QRect screen = dialog_->screen() ? dialog_->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
  QRect d = dialog_->frameGeometry();
  // Example: screen 0–1919 wide, dialog 800 wide at x 1000 (right 1799), preview 300: 1799+300 >
  // 1919, so dw = 800, left = (1920−800−300)/2 = 410, and the preview goes to x 1210.
  if (d.right() + width() > screen.right()) {
    const int dw = std::min(d.width(), screen.width() - width());
    const int left = screen.left() + (screen.width() - dw - width()) / 2;
    dialog_->move(left, d.top());
    d = dialog_->frameGeometry();
  }
  move(d.right() + 1, d.top());
  show();
}

// ----- save as

bool SavePictureAs(QWidget* caller, const TPixelBuffer& picture, const std::string& proposed) {
  QStringList filters;
  QStringList all;
  // Filter 1 joins the patterns of every save type; filter k+1 belongs to save type k.
  for (int i = 1; i <= SaveTypeCount(); ++i) all << Patterns(SaveType(i).Filter);
  filters << QtFilter(LangQ(2101), all);
  for (int i = 1; i <= SaveTypeCount(); ++i)
    filters << QtFilter(LangQ(2100) + Description(SaveType(i).Filter), Patterns(SaveType(i).Filter));

  QFileDialog dialog(caller, LangQ(2001), Decode(LastSaveFolder()));
  dialog.setObjectName("SavDlg");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the comparison window asks instead
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // SaveFilterForName is 1-based; an out-of-range index yields an empty string from value().
  dialog.selectNameFilter(filters.value(SaveFilterForName(proposed) - 1));
  dialog.selectFile(Decode(WithoutExtension(FileNameOf(proposed))));
  // Declared after the dialog, the preview is destroyed before it.
  TDialogPreview preview(&dialog, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  preview.hide();
  if (caller) caller->repaint();
  const std::string chosen = Encode(dialog.selectedFiles().first());
  // Keeps everything up to and including the last "/"; with no slash, npos+1 is 0 and the folder
  // becomes empty.
  LastSaveFolder() = chosen.substr(0, chosen.rfind('/') + 1);
  // An unmatched filter gives 0 and, like filter 1 (all types), leaves the save plug-in unchanged.
  const int filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (filter > 1) SetPreferredSavePlugin(SaveType(filter - 1).Plugin);
  std::string name = SaveAsFinalName(chosen, filter);

  std::error_code ec;
  if (std::filesystem::exists(name, ec)) {
    // The existing file is decoded at best JPEG quality, and the previous setting is restored at
    // once.
    const bool best = JpegBestQuality();
    SetJpegBestQuality(true);
    TPixelBuffer existing;
    LoadPicture(name, existing);
    SetJpegBestQuality(best);
    const auto size = std::filesystem::file_size(name, ec);
    // 4 means no write: without the hook, or while the comparison window is busy, an existing file
    // is never overwritten.
    int answer = 4;
    if (g_compare.AskOverwrite && !(g_compare.Busy && g_compare.Busy()))
      answer =
          g_compare.AskOverwrite(picture, existing, 2, name, Decode(FileNameOf(name)) + LangQ(728), QString(),
                                 LangQ(729), ec ? QString() : QString::fromStdString(GroupDigits(size)));
    FreePixelBuffer(existing);
    if (answer == 4) return false;
  }
  // Success means SavePicture returned 0.
  return SavePicture(name, picture, SaveTypeIndex(name), true) == 0;
}

// ----- open

bool OpenPictureFiles(QWidget* caller, bool several, std::vector<std::string>& files) {
  files.clear();
  QStringList filters;
  // Kept parallel to `filters`, so a filter's index is also its plug-in's index.
  std::vector<int> plugins;  // the plug-in of each filter (-1: no preference)
  QStringList all;
  for (int i = 1; i <= ImageTypeCount(); ++i)
    if (ImageType(i).Ext != "?") all << "*." + QString::fromStdString(ImageType(i).Ext).toLower();
  filters << QtFilter(LangQ(2101), all);
  plugins.push_back(-1);
  for (int i = 1; i <= ImageTypeCount(); ++i) {
    const TImageType& t = ImageType(i);
    // Types without an extension ("?") are skipped; kJpegLongType gets no filter of its own, while
    // the kJpegType filter also lists "*.jpeg".
    if (t.Ext == "?" || i == kJpegLongType) continue;
    QStringList p{"*." + QString::fromStdString(t.Ext).toLower()};
    if (i == kJpegType) p << "*.jpeg";
    filters << QtFilter(LangQ(2100) + QString::fromStdString(t.Ext), p);
    plugins.push_back(t.Plugin);
  }
  filters << QtFilter(LangQ(2102), {"*"});
  plugins.push_back(-1);

  QFileDialog dialog(caller, LangQ(2003));
  dialog.setObjectName("OpnDlg");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  TDialogPreview preview(&dialog, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
  // An unmatched filter (-1) leaves the load plug-in preference unchanged.
  if (filter >= 0) SetPreferredLoadPlugin(plugins[static_cast<size_t>(filter)]);
  for (const QString& f : dialog.selectedFiles()) {
    const std::string file = Encode(f);
    // Non-picture files are dropped, so an accepted dialog still returns false when none of its
    // files is a picture.
    if (IsPictureFile(file)) files.push_back(file);
  }
  return !files.empty();
}

// ----- JPEG options

TFormSavjp::TFormSavjp(QWidget* parent, const std::string& fileName, const TPixelBuffer& picture)
    : QDialog(parent), fileName_(fileName), picture_(picture) {
  setObjectName("FormSavjp");
  setWindowTitle(LangQ(510));
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  // Quality runs from 1 to 100, which is also the range Ed1 accepts.
  TrackBar1->setRange(1, 100);
  Ed1 = new QLineEdit(this);
  Ed1->setObjectName("Ed1");
  Ed1->setToolTip("Коэффициент потерь");
  Ed1->setMaximumWidth(60);
  Ed1->installEventFilter(this);
  connect(TrackBar1, &QSlider::valueChanged, Ed1, [this](int v) { Ed1->setText(QString::number(v)); });
  TrackBar1->setValue(std::clamp(JpegQuality(), 1, 100));
  // valueChanged fires only on a change, so when the quality equals the slider's starting value
  // the text is set here.
  Ed1->setText(QString::number(TrackBar1->value()));
  Lab4 = new QLabel(this);
  Lab4->setObjectName("Lab4");
  Lab4->setToolTip("Полученный размер и коэффициент сжатия");
  But1 = new QPushButton("Прм", this);
  But1->setObjectName("But1");
  But2 = new QPushButton("Сох", this);
  But2->setObjectName("But2");
  But3 = new QPushButton("Отк", this);
  But3->setObjectName("But3");
  SpB1 = new QToolButton(this);
  SpB1->setObjectName("SpB1");
  SpB1->setIcon(ThemeIcon({"view-dual", "view-split-left-right"}, QStyle::SP_FileDialogContentsView));
  // Comparing needs a decoded preview, so the button appears only after a successful Apply.
  SpB1->setEnabled(false);
  SpB1->hide();
  auto* row = new QHBoxLayout;
  row->addWidget(TrackBar1, 1);
  row->addWidget(Ed1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(But1);
  buttons->addWidget(SpB1);
  buttons->addStretch();
  buttons->addWidget(But2);
  buttons->addWidget(But3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(Lab4);
  layout->addLayout(buttons);
  connect(But1, &QPushButton::clicked, this, &TFormSavjp::Apply);
  connect(But2, &QPushButton::clicked, this, &TFormSavjp::Save);
  connect(But3, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpB1, &QToolButton::clicked, this, &TFormSavjp::Compare);
  ApplyLanguageToForm(this);
}

TFormSavjp::~TFormSavjp() { FreePixelBuffer(preview_); }

bool TFormSavjp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Ed1) {
    if (event->type() == QEvent::FocusIn) {
      // The text at focus-in is what an invalid entry reverts to: "150" or "abc" restore it, while
      // " 42 " moves the slider to 42.
      remembered_ = Ed1->text();
    } else if (event->type() == QEvent::FocusOut) {
      bool ok = false;
      const int v = Ed1->text().trimmed().toInt(&ok);
      if (ok && v >= 1 && v <= 100)
        TrackBar1->setValue(v);
      else
        Ed1->setText(remembered_);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormSavjp::Apply() {
  FreePixelBuffer(preview_);
  stream_.clear();
  // The picture is compressed at the slider's quality and decoded back, so preview_ shows the
  // actual loss; on any failure the stream and the size text are cleared.
  if (!CompressJpeg(picture_, TrackBar1->value(), stream_) || !JpegFromStream(stream_, preview_)) {
    stream_.clear();
    Lab4->clear();
    return;
  }
  SpB1->setEnabled(true);
  SpB1->show();
  const uint64_t raw = UncompressedBmpSize(picture_.Width, picture_.Height);
  Lab4->setText(LangQ(511) + QString::fromStdString(GroupDigits(stream_.size())) +
                LangPluralQ(512, static_cast<int>(std::min<size_t>(stream_.size(), INT32_MAX))) + "  " +
                QString::fromStdString(JpegRatioText(raw, stream_.size())));
}

void TFormSavjp::Compare() {
  // Does nothing without the hook, while the comparison window is busy, or before a preview
  // exists.
  if (!g_compare.Compare || (g_compare.Busy && g_compare.Busy()) || preview_.Empty()) return;
  g_compare.Compare(picture_, preview_, LangQ(513),
                    QString::fromStdString(GroupDigits(UncompressedBmpSize(picture_.Width, picture_.Height))),
                    LangQ(514), QString::fromStdString(GroupDigits(stream_.size())));
}

void TFormSavjp::Save() {
  // Compresses only when nothing has been applied; otherwise the stream of the last Apply is
  // written.
  if (stream_.empty()) Apply();
  if (stream_.empty()) return;
  platform::TReplacingFile file(std::filesystem::u8path(fileName_));
  // On any failure the error box is shown and the dialog stays open.
  if (!file.IsOpen() || !file.Write(stream_.data(), stream_.size()) || !file.Commit()) {
    ShowMessageBox(LangQ(15), LangQ(24), platform::MB_ICONERROR);
    return;
  }
  Saved = true;
  accept();
}

void InstallPictureDialogs() {
  SetJpegOptionsHandler([](const std::string& fileName, const TPixelBuffer& picture) {
    TFormSavjp form(QApplication::activeWindow(), fileName, picture);
    form.exec();
    // The handler reports 0 when the form saved the file and 1 otherwise.
    return form.Saved ? 0 : 1;
  });
}
