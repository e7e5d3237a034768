/*
 * Runs a modal dialog that turns a chosen picture into a desktop wallpaper and sets it. Each
 * control change goes through Recompute, which composes result_ from source_ using the radio
 * groups, the two shift spin boxes and the screen size. ShowPreviews then redraws both fixed-size
 * previews and the size labels, and enables the buttons that need a result. source_ and result_
 * are pixel buffers the form frees when they are replaced, in done and in the destructor. FormWal
 * keeps one form and creates a new one only when the old one no longer exists.
 */
#include "tools/wallpaper/ui/wallpaper_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "tools/collection/ui/collection_window.h"
#include "browser/ui/viewer.h"
#include "imaging/bmp_codec.h"
#include "imaging/qt/pixel_bridge.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "tools/wallpaper/wallpaper_compose.h"

namespace {

// The interface colour 0x00BBGGRR in pixel order 0x00RRGGBB.
uint32_t PixelColour(uint32_t windowsColour) {
  // Swaps the low and high bytes and keeps the middle one, so 0x00112233 becomes 0x00332211.
  return ((windowsColour & 0xFF) << 16) | (windowsColour & 0xFF00) | ((windowsColour >> 16) & 0xFF);
}

// An empty buffer leaves the QImage null, so the label is cleared instead of keeping the last
// picture.
void ShowBuffer(QLabel* label, const TPixelBuffer& buffer) {
  QImage image;
  if (!buffer.Empty()) BufferToBitmap24(buffer, image);
  label->setPixmap(QPixmap::fromImage(image));
}

}  // namespace

// The Tag values passed to TakeWallpaper are: SpB5 gives 0 (previous wallpaper to collection),
// But2 gives 1 (previous as source), SpB6 gives 2 (current to collection) and But3 gives 3
// (current as source).
TFormWal::TFormWal(QWidget* parent) : QDialog(parent) {
  setObjectName("FormWal");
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
  SpB3 = tool("SpB3", 0, ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_DesktopIcon));
  SpB4 = tool("SpB4", 0, ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  SpB5 = tool("SpB5", 0, ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  SpB6 = tool("SpB6", 2, ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  connect(SpB1, &QToolButton::clicked, this, [this] { Choose(false); });
  connect(SpB2, &QToolButton::clicked, this, [this] { Choose(true); });
  connect(SpB3, &QToolButton::clicked, this, [this] { ResultToViewer(); });
  connect(SpB4, &QToolButton::clicked, this, [this] { ResultToCollection(); });
  connect(SpB5, &QToolButton::clicked, this, [this] { TakeWallpaper(0); });
  connect(SpB6, &QToolButton::clicked, this, [this] { TakeWallpaper(2); });
  RdGr1 = new TRadioGroup(this);
  RdGr1->setObjectName("RdGr1");
  RdGr1->SetItems({"Один", "Разм"});
  RdGr1->SetItemIndex(0);
  RdGr2 = new TRadioGroup(this);
  RdGr2->setObjectName("RdGr2");
  RdGr2->SetItems({"Ориг", "Раст(непроп)", "Р/Сж.доразмдеск", "Р/Сж.безпустзон"});
  RdGr2->SetItemIndex(0);
  connect(RdGr1, &TRadioGroup::Clicked, this, [this] { Recompute(); });
  connect(RdGr2, &TRadioGroup::Clicked, this, [this] { Recompute(); });
  auto spin = [this](const char* name) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    // Any whole shift is accepted, because CyclicShift reduces it modulo the picture size. Each
    // change recomputes at once.
    s->setRange(INT_MIN, INT_MAX);
    connect(s, &QSpinBox::valueChanged, this, [this] { Recompute(); });
    return s;
  };
  SpEd1 = spin("SpEd1");
  SpEd2 = spin("SpEd2");
  auto button = [this](const char* name, const char* text, int tag) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    return b;
  };
  But1 = button("But1", "Прим", 0);
  But2 = button("But2", "пред->", 1);
  But3 = button("But3", "тек->", 3);
  connect(But1, &QPushButton::clicked, this, [this] { Apply(); });
  connect(But2, &QPushButton::clicked, this, [this] { TakeWallpaper(1); });
  connect(But3, &QPushButton::clicked, this, [this] { TakeWallpaper(3); });
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    return l;
  };
  Img1 = label("Img1");
  Img2 = label("Img2");
  // The labels match the 200 x 150 buffers that SourcePreview and ResultPreview produce.
  for (QLabel* l : {Img1, Img2}) l->setFixedSize(WallpaperPreviewWidth, WallpaperPreviewHeight);
  Lab1 = label("Lab1");
  Lab2 = label("Lab2");
  Lab3 = label("Lab3");

  auto* grid = new QGridLayout(this);
  auto* chooseRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{SpB1, SpB2}) chooseRow->addWidget(w);
  chooseRow->addStretch();
  grid->addLayout(chooseRow, 0, 0);
  grid->addWidget(Img1, 1, 0);
  grid->addWidget(Lab2, 2, 0);
  auto* resultRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{SpB3, SpB4}) resultRow->addWidget(w);
  resultRow->addStretch();
  grid->addLayout(resultRow, 0, 1);
  grid->addWidget(Img2, 1, 1);
  grid->addWidget(Lab3, 2, 1);
  auto* shift = new QHBoxLayout;
  shift->addWidget(Lab1);
  shift->addWidget(SpEd1);
  shift->addWidget(SpEd2);
  grid->addLayout(shift, 3, 0, 1, 2);
  grid->addWidget(RdGr1, 4, 0);
  grid->addWidget(RdGr2, 4, 1);
  auto* taken = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{But2, SpB5, But3, SpB6}) taken->addWidget(w);
  taken->addStretch();
  taken->addWidget(But1);
  grid->addLayout(taken, 5, 0, 1, 2);

  const QRect screen = platform::ScreenRect();
  // Clamping to at least 1 keeps ComposeWallpaper from rejecting the screen size as non-positive.
  screenWidth_ = std::max(1, screen.width());
  screenHeight_ = std::max(1, screen.height());
  // The previous wallpaper is read once.
  previous_ = QString::fromStdString(PreviousWallpaperPath(
      wallpaper_.Current().toStdString(), platform::Wallpaper::RecordedPrevious().toStdString()));
  ApplyLanguageToForm(this);
  // Before any source exists, this shows background-only previews and the screen size, and leaves
  // the result buttons disabled.
  ShowPreviews();
}

// Frees the pixel buffers the form owns.
TFormWal::~TFormWal() {
  FreePixelBuffer(source_);
  FreePixelBuffer(result_);
}

void TFormWal::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
  Recompute();
}

void TFormWal::SetSource(const TPixelBuffer& picture) {
  FreePixelBuffer(source_);
  // The picture is duplicated, so the caller keeps its own buffer. An empty picture leaves the
  // source empty.
  if (!picture.Empty()) DuplicateBuffer(picture, source_);
  Recompute();
}

void TFormWal::Choose(bool fromCollection) {
  TPixelBuffer chosen;
  std::string name;
  if (!ChoosePicture(this, fromCollection, chosen, name)) return;
  FreePixelBuffer(source_);
  // The buffer chosen by ChoosePicture is taken over without a copy. It is freed later when the
  // source is replaced.
  source_ = chosen;
  Recompute();
}

void TFormWal::Recompute() {
  // The scaling choice only applies to a single picture, so it is disabled while tiling (index 1)
  // is chosen.
  RdGr2->setEnabled(RdGr1->ItemIndex() == 0);
  if (source_.Empty()) {
    ShowPreviews();
    return;
  }
  TWallpaperLayout layout;
  layout.Tiled = RdGr1->ItemIndex() == 1;
  // Radio indices 0..3 map directly onto TWallpaperScaling; clamping keeps any other index inside
  // the enum.
  layout.Scaling = static_cast<TWallpaperScaling>(std::clamp(RdGr2->ItemIndex(), 0, 3));
  layout.ShiftX = SpEd1->value();
  layout.ShiftY = SpEd2->value();
  TPixelBuffer result;
  ComposeWallpaper(source_, layout, screenWidth_, screenHeight_, result);
  FreePixelBuffer(result_);
  // result_ is replaced whatever ComposeWallpaper returns, so the previews and buttons follow the
  // current settings.
  result_ = result;
  ShowPreviews();
}

void TFormWal::ShowPreviews() {
  const uint32_t back = PixelColour(Settings().BackColour);
  TPixelBuffer preview;
  // The same preview buffer is reused for both labels. CentredPreview frees it at the start of
  // each call, and it is freed here at the end.
  SourcePreview(source_, back, preview);
  ShowBuffer(Img1, preview);
  ResultPreview(result_, screenWidth_, screenHeight_, back, preview);
  ShowBuffer(Img2, preview);
  FreePixelBuffer(preview);
  Lab2->setText(source_.Empty()
                    ? QString()
                    : QString::asprintf(LangQ(2200).toUtf8().constData(), source_.Width, source_.Height));
  Lab3->setText(QString::asprintf(LangQ(2201).toUtf8().constData(), screenWidth_, screenHeight_));
  But1->setEnabled(!result_.Empty());
  SpB3->setEnabled(!result_.Empty());
  SpB4->setEnabled(!result_.Empty());
}

// Writes the result as a 24-bit BMP named ORV.bmp in the application data folder, then asks
// platform::Wallpaper to set that file.
void TFormWal::Apply() {
  if (result_.Empty()) return;
  const QString folder = platform::Wallpaper::AppDataFolder();
  QDir().mkpath(folder);
  const QString path = folder + OwnWallpaperName;
  // The file is replaced whole: a failed write keeps the one there.
  if (WriteBmp24(path.toStdString(), result_) != 0) {
    ShowMessageBox(LangQ(15), LangQ(24), platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  QString tool;
  const platform::WallpaperFailure failure = wallpaper_.Set(path, tool);
  if (failure == platform::WallpaperFailure::None) return;
  // A missing tool selects message 2510 and any other failure selects 2511. The tool name reported
  // by Set replaces %s in either message.
  const int text = failure == platform::WallpaperFailure::ToolMissing ? 2510 : 2511;
  ShowMessageBox(LangQ(15), LangQ(text).replace("%s", tool), platform::MB_OK | platform::MB_ICONERROR);
}

void TFormWal::TakeWallpaper(int tag) {
  // Tags 0 and 1 use the previous wallpaper read at construction; tags 2 and 3 use the current
  // one. For the current one, path and current are the same string.
  const bool previous = tag < 2;
  const QString path = previous ? previous_ : wallpaper_.Current();
  const QString current = previous ? wallpaper_.Current() : path;
  // The existence check is done here and passed in, so WallpaperTakeAction works on strings only.
  switch (WallpaperTakeAction(path.toStdString(), !path.isEmpty() && QFileInfo(path).isFile(), previous,
                              current.toStdString())) {
    case TWallpaperTake::Beep:
      platform::Beep();
      return;
    case TWallpaperTake::Ignore:
      return;
    case TWallpaperTake::Load:
      break;
  }
  TPixelBuffer loaded;
  // A file that cannot be loaded, or loads empty, beeps like a missing file does.
  if (!LoadBmp(path.toStdString(), loaded) || loaded.Empty()) {
    FreePixelBuffer(loaded);
    platform::Beep();
    return;
  }
  if (tag == 1 || tag == 3) {
    FreePixelBuffer(source_);
    // The loaded buffer becomes the source without a copy, so it is not freed here.
    source_ = loaded;
    Recompute();
    return;
  }
  // Pre-increment: with the counter at 0, the entry is named WallPaper1 and the counter becomes 1.
  const int n = ++DeskPictureCounter();
  AddPictureToCollection(loaded, true, QString("WallPaper%1.bmp").arg(n));
  FreePixelBuffer(loaded);
}

void TFormWal::ResultToViewer() {
  if (result_.Empty() || ViewerBusy()) return;
  TFormPrev& v = FormPrev();
  // The viewer is given a single picture, index 1, which the Source callback returns.
  v.First = 1;
  v.Last = 1;
  v.Current = 1;
  v.SourceMode = 2;
  // The callback captures the buffer value, not the form member.
  const TPixelBuffer result = result_;
  v.Source = [result](int, QString& file, TPixelBuffer& picture, bool& owned) {
    picture = result;
    file = "Wallpaper";
    owned = false;
  };
  v.Execute();
}

void TFormWal::ResultToCollection() {
  if (result_.Empty()) return;
  // Post-increment: with the counter at 0, the entry is named desk_copy0 and the counter becomes
  // 1.
  const int n = DeskPictureCounter()++;
  AddPictureToCollection(result_, true, QString("desk_copy%1").arg(n));
}

// The form outlives its closing, so both buffers are freed and the previews cleared. A later
// opening starts empty with the result buttons disabled.
void TFormWal::done(int result) {
  FreePixelBuffer(source_);
  FreePixelBuffer(result_);
  ShowPreviews();
  QDialog::done(result);
}

TFormWal& FormWal() {
  // The QPointer becomes null if the form is destroyed, and the next call then creates a new one.
  static QPointer<TFormWal> form;
  if (!form) {
    form = new TFormWal();
    RegisterPermanentWindow(form, 2202);
  }
  return *form;
}

void OpenWallpaperWindow() {
  TFormWal& form = FormWal();
  CentreOnScreen(&form);
  // Opens modally and blocks until done is called.
  form.exec();
}
