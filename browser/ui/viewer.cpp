#include "browser/ui/viewer.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <system_error>
#include <thread>

#include "browser/display_layout.h"
#include "imaging/exif_info.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "browser/ui/settings_dialog.h"
#include "services/ui/picture_dialogs.h"
#include "tools/compare/ui/compare_window.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/print_access.h"
#include "services/ui/window_services.h"
#include "services/ui/display_box.h"
#include "platform/screen_saver.h"

namespace {

bool g_viewerBusy = false;
// A window that does not paint holds the screen saver off after this long all the same.
constexpr int kScreenSaverDelayMs = 100;
// The key code some keyboards send for their media play key.
constexpr int kMediaPlayVirtualKey = 250;
constexpr int kBarThickness = 22;

bool IsPlayKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_MediaPlay || key == Qt::Key_MediaTogglePlayPause ||
         key == Qt::Key_MediaPause || key == kMediaPlayVirtualKey;
}

}  // namespace

bool ViewerBusy() { return g_viewerBusy; }

bool AskNumber(QWidget* parent, int& value, int minimum, int maximum, const QString& prompt) {
  QDialog dlg(parent);
  dlg.setObjectName("FormPar");
  dlg.setWindowTitle(LangQ(560));
  auto* col = new QVBoxLayout(&dlg);
  auto* label = new QLabel(prompt, &dlg);
  label->setObjectName("Lab1");
  auto* spin = new QSpinBox(&dlg);
  spin->setObjectName("SpinEdit1");
  spin->setRange(minimum, maximum);
  spin->setValue(std::clamp(value, minimum, maximum));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  col->addWidget(label);
  col->addWidget(spin);
  col->addWidget(buttons);
  ApplyLanguageToForm(&dlg);
  spin->selectAll();
  spin->setFocus();
  if (dlg.exec() != QDialog::Accepted) return false;
  value = spin->value();
  return true;
}

bool LoadPictureForViewer(const std::string& fileName, const TNeededSize& needed, TViewerPicture& out) {
  out = TViewerPicture{};
  const int type = PictureTypeIndex(fileName);
  if (!CanDecodeOffThread(type)) return false;
  int scale = 1;
  // The reduced picture stays out of the cache: its full decode follows at once, and a cached copy
  // would cost a copy before the first frame and hold budget the full picture needs.
  if (!LoadPictureForView(fileName, out.Picture, needed, &scale, false) || out.Picture.Empty()) return false;
  out.FileName = QString::fromStdString(fileName);
  if (scale > 1) {
    const TPictureInfo& info = LastPictureInfo();
    out.TrueWidth = info.Width;
    out.TrueHeight = info.Height;
    const bool best = JpegBestQuality();
    out.DecodeFull = [fileName, type, best](const std::atomic<bool>* cancel, TPixelBuffer& full) {
      int depth = 0;
      return DecodePictureFile(fileName, type, best, cancel, full, &depth);
    };
  }
  return true;
}

// The full decode of the picture shown reduced, on its own thread. The result is read on the UI
// thread only after the thread has been joined.
struct TFormPrev::TFullDecode {
  std::atomic<bool> Cancel{false};
  std::thread Worker;
  std::function<bool(const std::atomic<bool>*, TPixelBuffer&)> Decode;  // until the thread starts
  TPixelBuffer Result;
  bool Ok = false;
  ~TFullDecode() {
    Cancel = true;
    if (Worker.joinable()) Worker.join();
    FreePixelBuffer(Result);
  }
};

TFormPrev& FormPrev() {
  static QPointer<TFormPrev> form;
  if (!form) {
    form = new TFormPrev();
    RegisterPermanentWindow(form);
  }
  return *form;
}

void PrepareViewerWindow() { FormPrev().Prepare(); }

namespace {

QIcon SlideshowIcon(bool running) {
  return running ? ThemeIcon({"media-playback-pause"}, QStyle::SP_MediaPause)
                 : ThemeIcon({"media-playback-start"}, QStyle::SP_MediaPlay);
}

}  // namespace

TFormPrev::TFormPrev(QWidget* parent) : QDialog(parent), rng_(std::random_device{}()) {
  setObjectName("FormPrev");
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(640, 480);

  ToolB = new QToolBar(this);
  ToolB->setObjectName("ToolB");
  ToolB->setIconSize(QSize(16, 16));
  ToolB->setFixedHeight(kBarThickness + 4);
  ToolB1 = AddButton("ToolB1", 0, [] { return ThemeIcon({"go-previous"}, QStyle::SP_MediaSeekBackward); });
  ToolB2 = AddButton("ToolB2", 0, [] { return ThemeIcon({"go-next"}, QStyle::SP_MediaSeekForward); });
  ToolB10 = AddButton("ToolB10", 0, [] { return ThemeIcon({"go-first"}, QStyle::SP_MediaSkipBackward); });
  ToolB11 = AddButton("ToolB11", 0, [] { return ThemeIcon({"go-last"}, QStyle::SP_MediaSkipForward); });
  ToolB3 = AddButton("ToolB3", 0, nullptr);  // its icon follows the slideshow (UpdateButtons)
  ToolB->addSeparator();
  ToolB5 = AddButton("ToolB5", 2, [] { return ThemeIcon({"zoom-fit-best"}, QStyle::SP_TitleBarMaxButton); });
  ToolB6 = AddButton("ToolB6", 1, [] {
    return ThemeIcon({"zoom-fit-width", "view-fullscreen"}, QStyle::SP_TitleBarNormalButton);
  });
  ToolB7 = AddButton("ToolB7", 0, [] {
    return ThemeIcon({"zoom-select", "edit-find"}, QStyle::SP_FileDialogContentsView);
  });
  for (auto* b : {ToolB5, ToolB6, ToolB7}) b->setCheckable(true);
  ToolB19 = AddButton("ToolB19", 4, [] { return ThemeIcon({"zoom-out"}, QStyle::SP_ArrowDown); });
  ToolB20 = AddButton("ToolB20", 5, [] { return ThemeIcon({"zoom-in"}, QStyle::SP_ArrowUp); });
  ToolB21 = AddButton("ToolB21", 6, [] { return ThemeIcon({"zoom-original"}, QStyle::SP_BrowserReload); });
  ToolB->addSeparator();
  ToolB14 = AddButton("ToolB14", 0, [] {
    return ThemeIcon({"emblem-photos", "folder-pictures"}, QStyle::SP_FileDialogContentsView);
  });
  ToolB15 = AddButton("ToolB15", 1, [] {
    return ThemeIcon({"insert-link", "emblem-symbolic-link"}, QStyle::SP_FileLinkIcon);
  });
  Toolb16 = AddButton("Toolb16", 2, [] {
    return ThemeIcon({"insert-image", "list-add"}, QStyle::SP_FileDialogNewFolder);
  });
  ToolB17 = AddButton("ToolB17", 0, [] {
    return ThemeIcon({"insert-image", "list-add"}, QStyle::SP_FileDialogNewFolder);
  });
  ToolB18 = AddButton("ToolB18", 0,
                      [] { return ThemeIcon({"document-print"}, QStyle::SP_FileDialogDetailedView); });
  ToolB->addSeparator();
  ToolB12 = AddButton("ToolB12", 0, [] {
    return ThemeIcon({"document-save-as", "document-save"}, QStyle::SP_DialogSaveButton);
  });
  ToolB9 = AddButton("ToolB9", 0, [] {
    return ThemeIcon({"preferences-system", "configure"}, QStyle::SP_FileDialogInfoView);
  });

  Img = new TSavScrollBox(this);
  Img->setObjectName("Img");
  Img->SetFitMode(2);
  Img->installEventFilter(this);
  Img->viewport()->installEventFilter(this);
  // The window would fill its background under the whole box before the picture covers it, a
  // full-screen fill in every first frame: the box is painted opaque instead, with the window's
  // background only where its frame and scroll bars are (eventFilter).
  Img->setAttribute(Qt::WA_OpaquePaintEvent);
  // A window that grew (or a fit mode that fills) may need more than the reduced picture holds.
  Img->OnLayout = [this](TSavScrollBox& box) {
    if (!job_) return;
    const TDisplayLayout& l = box.Layout();
    if (l.FitMode == 0 || uint32_t(l.DisplayWidth) > reduced_.Width ||
        uint32_t(l.DisplayHeight) > reduced_.Height)
      WaitForFull();
  };
  Lab = new QLabel(this);
  Lab->setObjectName("Lab");
  Lab->setAlignment(Qt::AlignCenter);
  QFont big = Lab->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() * 2);
  Lab->setFont(big);
  Lab->setText(QStringLiteral("Orvane %1").arg(QStringLiteral(ORV_VERSION_TEXT)));
  Lab->hide();

  layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addWidget(ToolB);
  layout_->addWidget(Img, 1);
  layout_->addWidget(Lab, 1);

  connect(ToolB1, &QToolButton::clicked, this, &TFormPrev::Previous);
  connect(ToolB2, &QToolButton::clicked, this, &TFormPrev::Next);
  connect(ToolB10, &QToolButton::clicked, this, &TFormPrev::GoFirst);
  connect(ToolB11, &QToolButton::clicked, this, &TFormPrev::GoLast);
  connect(ToolB3, &QToolButton::clicked, this, &TFormPrev::ToggleSlideshow);
  ToolB3->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ToolB3, &QToolButton::customContextMenuRequested, this, [this] { GoToNumber(); });
  for (auto* b : {ToolB5, ToolB6, ToolB7})
    connect(b, &QToolButton::clicked, this, [this, b] { SetFit(b->property("Tag").toInt()); });
  for (auto* b : {ToolB19, ToolB20, ToolB21})
    connect(b, &QToolButton::clicked, this, [this, b] { ZoomCommand(b->property("Tag").toInt()); });

  connect(ToolB14, &QToolButton::clicked, this, [] { OpenCollectionWindow(); });
  connect(ToolB15, &QToolButton::clicked, this,
          [this] { AddPictureToCollection(FullPicture(), false, fileName_); });
  connect(Toolb16, &QToolButton::clicked, this,
          [this] { AddPictureToCollection(FullPicture(), true, fileName_); });
  connect(ToolB17, &QToolButton::clicked, this,
          [this] { AddPictureToCollection(FullPicture(), true, fileName_); });
  connect(ToolB18, &QToolButton::clicked, this, [this] { PrintPicture(); });
  connect(ToolB12, &QToolButton::clicked, this, [this] {
    // The overwrite question uses the comparison window: not while it is busy.
    if (ComparisonBusy() || FullPicture().Empty()) return;
    SavePictureAs(this, picture_, fileName_.toStdString());
  });
  connect(ToolB9, &QToolButton::clicked, this, [this] {
    ShowSettingsDialog(this);
    ApplySettings();
  });

  Tim = new QTimer(this);
  Tim->setObjectName("Tim");
  connect(Tim, &QTimer::timeout, this, &TFormPrev::SlideStep);
  panTimer_ = new QTimer(this);
  panTimer_->setSingleShot(true);
  connect(panTimer_, &QTimer::timeout, this, &TFormPrev::PanTick);
  ToolB5->setChecked(true);
  // The buttons that are always shown get their icons now; the others when they are first shown.
  for (auto* b : {ToolB5, ToolB6, ToolB7, ToolB12, ToolB9}) MakeIcon(b);
}

TFormPrev::~TFormPrev() {
  FinishStore();
  ReleasePicture();
}

void TFormPrev::Prepare() {
  if (isVisible()) return;
  // The browser's open on a folder: its stepping, slideshow and collection buttons; the zoom
  // buttons in zoom mode; printing when it is installed.
  for (auto* b : {ToolB1, ToolB2, ToolB10, ToolB11, ToolB14, ToolB15, Toolb16}) MakeIcon(b);
  if (Img->FitMode() == 0)
    for (auto* b : {ToolB19, ToolB20, ToolB21}) MakeIcon(b);
  if (PrintingInstalled()) MakeIcon(ToolB18);
  if (slideIcon_ != int(running_)) {
    ToolB3->setIcon(SlideshowIcon(running_));
    slideIcon_ = int(running_);
  }
  // An icon's pixmaps are drawn at the size asked for on first use; the bar's first paint asks for
  // them enabled and disabled (stepping at either end).
  for (auto* b : ToolB->findChildren<QToolButton*>())
    if (!b->icon().isNull())
      for (const auto mode : {QIcon::Normal, QIcon::Disabled})
        for (const auto state : {QIcon::Off, QIcon::On})
          (void)b->icon().pixmap(ToolB->iconSize(), mode, state);
  if (!testAttribute(Qt::WA_WState_Created)) (void)winId();
}

QToolButton* TFormPrev::AddButton(const char* name, int tag, std::function<QIcon()> icon) {
  auto* b = new QToolButton(ToolB);
  b->setObjectName(name);
  b->setProperty("Tag", tag);
  // Icons cost a theme look-up and often the decoding of the style's own images: a button that
  // starts hidden makes its icon once it is shown (MakeIcon).
  if (icon) pendingIcons_.emplace_back(b, std::move(icon));
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  // A widget on a tool bar is shown and hidden through its action.
  QAction* action = ToolB->addWidget(b);
  b->setProperty("BarAction", QVariant::fromValue(static_cast<QObject*>(action)));
  return b;
}

void TFormPrev::MakeIcon(QToolButton* button) {
  for (auto it = pendingIcons_.begin(); it != pendingIcons_.end(); ++it)
    if (it->first == button) {
      const std::function<QIcon()> make = std::move(it->second);
      pendingIcons_.erase(it);
      button->setIcon(make());
      return;
    }
}

void TFormPrev::SetButtonVisible(QToolButton* button, bool on) {
  if (on) MakeIcon(button);
  if (auto* action = qobject_cast<QAction*>(button->property("BarAction").value<QObject*>()))
    action->setVisible(on);
  else
    button->setVisible(on);
}

bool TFormPrev::Execute() {
  Activate();
  exec();
  return Accepted;
}

void TFormPrev::Activate() {
  Accepted = false;
  closing_ = false;
  g_viewerBusy = true;
  random_.Reset();
  // The screen saver is held off from the first frame on: asking the session for it is a round
  // trip that frame need not wait for (HoldScreenSaver, after the first paint or a moment later).
  screenSaverPending_ = true;
  QTimer::singleShot(kScreenSaverDelayMs, this, &TFormPrev::HoldScreenSaver);
  Current = std::clamp(Current, First, std::max(First, Last));
  SizeStoreAhead();
  ApplySettings();
  ShowNumber(Current);
  if (fullScreen_.State != 0) setWindowState(windowState() | Qt::WindowFullScreen);
  Img->setFocus();
}

// The first frame paints the whole window into a backing store of fresh memory, whose pages cost
// a fault each at their first touch. The store is sized before the picture is read, and a helper
// thread prepares its pages while this one reads and decodes (the decoder does not count it when
// it looks for a spare core: it gives way); showEvent finishes what is left (FinishStore).
void TFormPrev::SizeStoreAhead() {
  FinishStore();
  if (isVisible() || fullScreen_.State != 0) return;  // full screen takes its size on show
  storeAhead_ = SizeBackingStoreAhead(this);
  if (!storeAhead_) return;
  try {
    storeHelper_ = std::thread([preparation = storeAhead_] { preparation->StepAllAsHelper(); });
  } catch (const std::system_error&) {
    // No thread to be had: FinishStore does it all.
  }
}

void TFormPrev::FinishStore() {
  if (!storeAhead_) return;
  storeAhead_->StepAll();
  if (storeHelper_.joinable()) storeHelper_.join();
  storeAhead_.reset();
  // The store was sized behind the paint's back: it is repainted whole, as one the paint resized.
  update();
}

void TFormPrev::HoldScreenSaver() {
  if (!screenSaverPending_ || closing_) return;
  screenSaverPending_ = false;
  if (screenSaverHeld_) return;
  screenSaverHeld_ = true;
  platform::InhibitScreenSaver(true);
}

void TFormPrev::ApplySettings() {
  const TSettings& s = Settings();
  Img->SetBackgr(s.BackColour);
  Img->SetIncrSmall(s.EnlargeSmall != 0);
  Tim->setInterval(std::max(1, s.SlideDelay));
  UpdateButtons();
  UpdateCaption();
}

void TFormPrev::ReleasePicture() {
  CancelFull();
  if ((loaded_ && owned_) || !reduced_.Empty()) Img->Freeze();
  if (loaded_ && owned_) FreePixelBuffer(picture_);
  FreePixelBuffer(reduced_);
  reduced_ = TPixelBuffer{};
  trueWidth_ = trueHeight_ = 0;
  loaded_ = false;
  owned_ = false;
  picture_ = TPixelBuffer{};
  CountShownBytes();
}

void TFormPrev::CancelFull() {
  job_.reset();  // cancels and joins
  ++generation_;
  onFull_ = nullptr;
}

void TFormPrev::CountShownBytes() {
  auto bytes = [](const TPixelBuffer& b) { return b.Empty() ? 0 : uint64_t{b.Width} * b.Height * 4; };
  PictureCache().SetShownBytes(bytes(picture_) + bytes(reduced_));
}

void TFormPrev::NeededSize(uint32_t width, uint32_t height, uint32_t& needWidth, uint32_t& needHeight) const {
  needWidth = width;
  needHeight = height;
  if (Img->FitMode() == 0) return;  // zoom mode shows pixels as they are
  // The client the box will have. Before the first show neither the window's layout nor the box's
  // own has run: lay the window out and take the box's inside less the scroll bars it shows.
  if (layout_) layout_->activate();
  const int extent = Img->ScrollBarExtent();
  QSize client = Img->contentsRect().size();
  if (Img->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) client.rwidth() -= extent;
  if (Img->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) client.rheight() -= extent;
  if (!isVisible() && fullScreen_.State != 0 && screen()) {
    const QSize s = screen()->geometry().size();
    client = fullScreen_.State == 2 ? s : QSize(s.width(), s.height() - ToolB->height());
  }
  TDisplayLayoutInput in;
  in.PictureWidth = static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
  in.PictureHeight = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
  in.ClientWidth = client.width();
  in.ClientHeight = client.height();
  in.HBarShown = Img->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  in.VBarShown = Img->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  in.BarExtent = extent;
  in.FitMode = Img->FitMode();
  in.Zoom = Img->Zoom();
  in.IncrSmall = Img->IncrSmall();
  in.Centre = Img->Centre();
  const TDisplayLayout layout = ComputeDisplayLayout(in);
  // A scroll bar that comes or goes changes the client by its extent: leave room for it.
  const int64_t slack = in.BarExtent;
  needWidth = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{layout.DisplayWidth} + slack, 1, width));
  needHeight = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{layout.DisplayHeight} + slack, 1, height));
}

void TFormPrev::ShowNumber(int n) {
  if (Last < First) return;
  n = std::clamp(n, First, Last);
  ReleasePicture();
  Current = n;
  TViewerPicture reduced;
  const TNeededSize needed = [this](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    NeededSize(w, h, nw, nh);
  };
  if (Reduced && Reduced(n, needed, reduced)) {
    fileName_ = reduced.FileName;
    loaded_ = true;
    owned_ = true;
    const TPixelBuffer& pic = reduced.Picture;
    const bool standIn = reduced.DecodeFull && !pic.Empty() && reduced.TrueWidth >= pic.Width &&
                         reduced.TrueHeight >= pic.Height &&
                         (reduced.TrueWidth > pic.Width || reduced.TrueHeight > pic.Height) &&
                         reduced.TrueWidth <= INT32_MAX && reduced.TrueHeight <= INT32_MAX;
    if (standIn) {
      reduced_ = pic;
      trueWidth_ = reduced.TrueWidth;
      trueHeight_ = reduced.TrueHeight;
      onFull_ = std::move(reduced.OnFull);
      Img->SetReducedPicture(reduced_, static_cast<int>(trueWidth_), static_cast<int>(trueHeight_), true);
      StartFull(std::move(reduced.DecodeFull));
    } else {
      picture_ = pic;
      if (!picture_.Empty() && picture_.Width > 0 && picture_.Height > 0)
        Img->SetPicture(picture_, true);
      else
        Img->ClearPicture();
      if (reduced.OnFull) reduced.OnFull();
    }
  } else {
    QString name;
    TPixelBuffer pic;
    bool owned = false;
    if (Source) Source(n, name, pic, owned);
    picture_ = pic;
    owned_ = owned;
    fileName_ = name;
    loaded_ = true;
    if (!picture_.Empty() && picture_.Width > 0 && picture_.Height > 0)
      Img->SetPicture(picture_, true);
    else
      Img->ClearPicture();
  }
  CountShownBytes();
  UpdateButtons();
  UpdateCaption();
}

// The first frame comes first: the full decode starts once the box has painted the reduced
// picture, so that the two never share the cores; a shown window that does not paint starts it
// anyway kFullDecodeDelayMs after it was shown (or after the picture came, when it was shown
// already): on a busy machine the first paint itself can take longer than a shorter wait.
// Whatever needs the full picture earlier starts it at once (WaitForFull).
constexpr int kFullDecodeDelayMs = 100;

void TFormPrev::StartFull(std::function<bool(const std::atomic<bool>*, TPixelBuffer&)> decode) {
  job_ = std::make_unique<TFullDecode>();
  ++generation_;
  job_->Decode = std::move(decode);
  if (isVisible()) LaunchFullLater();
}

void TFormPrev::LaunchFullLater() {
  QTimer::singleShot(kFullDecodeDelayMs, this, [this, generation = generation_] { LaunchFull(generation); });
}

void TFormPrev::LaunchFull(uint64_t generation) {
  if (!job_ || generation != generation_ || job_->Worker.joinable() || !job_->Decode) return;
  TFullDecode* job = job_.get();
  job->Worker = std::thread([this, job, generation, decode = std::move(job->Decode)] {
    bool ok = false;
    try {
      ok = decode(&job->Cancel, job->Result);
    } catch (...) {
      ok = false;
    }
    job->Ok = ok && !job->Cancel && !job->Result.Empty() && job->Result.Width > 0 && job->Result.Height > 0;
    // The window outlives the thread (it joins it before it lets go of the job).
    QMetaObject::invokeMethod(
        this, [this, generation] { FullDecoded(generation); }, Qt::QueuedConnection);
  });
}

void TFormPrev::FullDecoded(uint64_t generation) {
  if (job_ && generation == generation_) WaitForFull();
}

void TFormPrev::WaitForFull() {
  if (!job_) return;
  LaunchFull(generation_);
  std::unique_ptr<TFullDecode> job = std::move(job_);
  if (job->Worker.joinable()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    job->Worker.join();
    QApplication::restoreOverrideCursor();
  }
  ++generation_;
  TPixelBuffer full;
  if (job->Ok && job->Result.Width == trueWidth_ && job->Result.Height == trueHeight_) {
    full = job->Result;
    job->Result = TPixelBuffer{};
  }
  job.reset();
  if (full.Empty()) {
    // The file could not be decoded again (changed or damaged since): the reduced picture is all
    // there is, and it stands for itself from now on.
    full = reduced_;
  } else {
    FreePixelBuffer(reduced_);
  }
  reduced_ = TPixelBuffer{};
  picture_ = full;
  trueWidth_ = trueHeight_ = 0;
  // The same true size gives the same layout; the scroll positions stay.
  Img->SetPicture(picture_, false);
  CountShownBytes();
  UpdateButtons();
  UpdateCaption();
  if (onFull_) {
    const std::function<void()> then = std::move(onFull_);
    onFull_ = nullptr;
    then();
  }
}

const TPixelBuffer& TFormPrev::FullPicture() {
  WaitForFull();
  return picture_;
}

void TFormPrev::Previous() {
  if (Current > First) ShowNumber(Current - 1);
}
void TFormPrev::Next() {
  if (Current < Last) ShowNumber(Current + 1);
}
void TFormPrev::GoFirst() {
  if (Current > First) ShowNumber(First);
}
void TFormPrev::GoLast() {
  if (Current < Last) ShowNumber(Last);
}

void TFormPrev::SetFit(int mode) {
  if (mode == 0) WaitForFull();  // zoom mode shows the picture's own pixels
  Img->SetFitMode(mode);
  ToolB5->setChecked(mode == 2);
  ToolB6->setChecked(mode == 1);
  ToolB7->setChecked(mode == 0);
  UpdateButtons();
  UpdateCaption();
}

void TFormPrev::ZoomCommand(int tag) {
  WaitForFull();
  if (Img->FitMode() != 0) SetFit(0);
  if (tag == 4 && Img->Zoom() > slideshow::kMinZoom) Img->Command(4);
  if (tag == 5 && Img->Zoom() < slideshow::kMaxZoom) Img->Command(5);
  if (tag == 6) Img->Command(6);
  UpdateButtons();
  UpdateCaption();
}

void TFormPrev::UpdateButtons() {
  const int count = Last - First + 1;
  const bool zoomMode = Img->FitMode() == 0;
  SetButtonVisible(ToolB1, count > 1);
  SetButtonVisible(ToolB2, count > 1);
  SetButtonVisible(ToolB3, count > 2);
  SetButtonVisible(ToolB10, count > 2);
  SetButtonVisible(ToolB11, count > 2);
  SetButtonVisible(ToolB19, zoomMode);
  SetButtonVisible(ToolB20, zoomMode);
  SetButtonVisible(ToolB21, zoomMode);
  SetButtonVisible(ToolB14, SourceMode != 1);
  SetButtonVisible(ToolB15, SourceMode == 0);
  SetButtonVisible(Toolb16, SourceMode == 0);
  SetButtonVisible(ToolB17, SourceMode != 0);
  SetButtonVisible(ToolB18, PrintingInstalled());
  ToolB14->setEnabled(!CollectionWindowOpen());
  ToolB19->setEnabled(Img->Zoom() > slideshow::kMinZoom);
  ToolB20->setEnabled(Img->Zoom() < slideshow::kMaxZoom);
  ToolB1->setEnabled(Current > First);
  ToolB10->setEnabled(Current > First);
  ToolB2->setEnabled(Current < Last);
  ToolB11->setEnabled(Current < Last);
  const auto order = static_cast<slideshow::Order>(std::clamp(Settings().SlideOrder, 0, 2));
  ToolB3->setEnabled(running_ ||
                     slideshow::CanStep(order, Settings().SlideLoop != 0, Current, First, Last));
  // The slideshow button's icon changes with the slideshow; it is made when the button shows.
  if (count > 2 && slideIcon_ != int(running_)) {
    ToolB3->setIcon(SlideshowIcon(running_));
    slideIcon_ = int(running_);
  }
}

void TFormPrev::UpdateCaption() {
  const uint32_t w = job_ ? trueWidth_ : picture_.Width, h = job_ ? trueHeight_ : picture_.Height;
  QString caption = LangQ(50) + fileName_.toLower() + "   " + Img->ZoomText() + "     (" +
                    QString::number(w) + "x" + QString::number(h) + ")";
  if (Last - First + 1 > 1) caption += LangPluralQ(51, Current, Last - First + 1);
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TFormPrev::ToggleSlideshow() {
  if (running_) {
    StopSlideshow();
    return;
  }
  const auto order = static_cast<slideshow::Order>(std::clamp(Settings().SlideOrder, 0, 2));
  if (!slideshow::CanStep(order, Settings().SlideLoop != 0, Current, First, Last)) return;
  running_ = true;
  Tim->start(std::max(1, Settings().SlideDelay));
  UpdateButtons();
}

void TFormPrev::StopSlideshow() {
  running_ = false;
  Tim->stop();
  if (panning_) InterruptPan();
  UpdateButtons();
}

void TFormPrev::SlideStep() {
  Tim->stop();
  if (!running_) return;
  const TSettings& s = Settings();
  const auto order = static_cast<slideshow::Order>(std::clamp(s.SlideOrder, 0, 2));
  const slideshow::Step step =
      slideshow::NextSlide(order, s.SlideLoop != 0, Current, First, Last, random_, rng_);
  if (step.Stop) {
    StopSlideshow();
    return;
  }
  ShowNumber(step.Number);
  StartPan();
  if (!panning_ && running_) Tim->start(std::max(1, s.SlideDelay));
}

// Panning: only in fill mode with exactly one scroll bar; one step per tick, repainted at once.
void TFormPrev::StartPan() {
  const TSettings& s = Settings();
  panTrace_.clear();
  if (!s.PanInSlideshow || Img->FitMode() == 0) return;
  QScrollBar* h = Img->horizontalScrollBar();
  QScrollBar* v = Img->verticalScrollBar();
  const bool hv = h->isVisible() && h->maximum() > 0;
  const bool vv = v->isVisible() && v->maximum() > 0;
  if (hv == vv) return;
  panVertical_ = vv;
  QScrollBar* bar = panVertical_ ? v : h;
  panSteps_ = slideshow::PanPositions(bar->maximum(), std::clamp(s.PanStep, 1, 100));
  if (panSteps_.empty()) return;
  bar->setValue(0);
  panIndex_ = 0;
  panBackward_ = false;
  panInterrupted_ = false;
  panning_ = true;
  panTimer_->start(std::max(0, s.PanDelay));
}

void TFormPrev::PanTick() {
  if (!panning_) return;
  if (panInterrupted_) {
    EndPan();
    return;
  }
  QScrollBar* bar = panVertical_ ? Img->verticalScrollBar() : Img->horizontalScrollBar();
  if (panIndex_ >= panSteps_.size()) {
    if (!panBackward_ && Settings().PanBack) {
      // Back to 0 the same way: the forward positions reversed, ending at 0.
      std::vector<int32_t> back(panSteps_.rbegin() + 1, panSteps_.rend());
      back.push_back(0);
      panSteps_ = std::move(back);
      panIndex_ = 0;
      panBackward_ = true;
    } else {
      EndPan();
      return;
    }
  }
  const int pos = panSteps_[panIndex_++];
  bar->setValue(pos);
  panTrace_.push_back(pos);
  Img->RenderNow();
  Img->viewport()->repaint();
  panTimer_->start(std::max(0, Settings().PanDelay));
}

void TFormPrev::InterruptPan() {
  if (!panning_) return;
  // During the forward pass the backward pass is skipped; the slideshow goes on.
  panInterrupted_ = true;
}

void TFormPrev::EndPan() {
  panning_ = false;
  panTimer_->stop();
  if (running_) Tim->start(std::max(1, Settings().SlideDelay));
}

void TFormPrev::FullScreenCommand() {
  const int before = fullScreen_.State;
  const bool stillFull = (windowState() & Qt::WindowFullScreen) != 0;
  const int after = fullScreen_.Next(before != 1 || stillFull);
  if (before == 0 || (before == 1 && !stillFull)) {
    if (before == 0 || after == 1) normalBounds_ = geometry();
  }
  // Hiding a modal window would end its modal loop: repaints are held back instead while the
  // window changes its state.
  setUpdatesEnabled(false);
  if (after == 0) {
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(normalBounds_);
  } else {
    setWindowState(windowState() | Qt::WindowFullScreen);
  }
  const bool bare = after == 2;
  ToolB->setVisible(!bare && !toolbarHidden_);
  Img->setFrameShape(bare ? QFrame::NoFrame : QFrame::StyledPanel);
  if (after == 0) setGeometry(normalBounds_);
  setUpdatesEnabled(true);
  QTimer::singleShot(0, this, &TFormPrev::UpdateCaption);
}

void TFormPrev::PrintPicture() {
  if (PrintingBusy() || FullPicture().Empty()) return;
  PrintPictureBuffer(this, picture_, fileName_);
}

void TFormPrev::MoveToolbar() {
  side_ = slideshow::NextSide(side_);
  const bool horizontal = side_ == slideshow::Side::Top || side_ == slideshow::Side::Bottom;
  ToolB->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
  if (horizontal) {
    ToolB->setMinimumWidth(0);
    ToolB->setMaximumWidth(QWIDGETSIZE_MAX);
    ToolB->setFixedHeight(kBarThickness + 4);
  } else {
    ToolB->setMinimumHeight(0);
    ToolB->setMaximumHeight(QWIDGETSIZE_MAX);
    ToolB->setFixedWidth(kBarThickness + 4);
  }
  static const QBoxLayout::Direction dirs[] = {QBoxLayout::TopToBottom, QBoxLayout::LeftToRight,
                                               QBoxLayout::BottomToTop, QBoxLayout::RightToLeft};
  layout_->setDirection(dirs[static_cast<int>(side_)]);
}

void TFormPrev::GoToNumber() {
  if (Last - First + 1 <= 2) return;  // only while the slideshow button is shown
  int value = Current;
  if (AskNumber(this, value, First, Last, LangQ(52))) ShowNumber(value);
}

void TFormPrev::ToggleLabel() {
  const bool showLabel = !Lab->isVisible();
  if (showLabel) {
    // The product and version; below them the camera, date and exposure of a JPEG that has them.
    QString text = QStringLiteral("Orvane %1").arg(QStringLiteral(ORV_VERSION_TEXT));
    TExifInfo exif;
    if (!fileName_.isEmpty() && ReadJpegExif(fileName_.toStdString(), exif)) {
      const std::string summary = ExifSummary(exif);
      if (!summary.empty()) text += QLatin1Char('\n') + QString::fromStdString(summary);
    }
    Lab->setText(text);
  }
  Lab->setVisible(showLabel);
  Img->setVisible(!showLabel);
}

void TFormPrev::Close(bool accepted) {
  Accepted = accepted;
  if (accepted)
    accept();
  else
    reject();
}

void TFormPrev::done(int result) {
  if (!closing_) {
    closing_ = true;
    StopSlideshow();
    EndPan();
    running_ = false;
    if (slideIcon_ == 1) {
      ToolB3->setIcon(SlideshowIcon(false));
      slideIcon_ = 0;
    }
    ReleasePicture();
    g_viewerBusy = false;
    screenSaverPending_ = false;
    if (screenSaverHeld_) platform::InhibitScreenSaver(false);
    screenSaverHeld_ = false;
    random_.Clear();
    FinishStore();
  }
  QDialog::done(result);
}

void TFormPrev::showEvent(QShowEvent* event) {
  // The first paint fills the whole window: a full-screen backing store is 8 MB of fresh memory.
  FinishStore();  // sized ahead (SizeStoreAhead)
  PrepareBackingStore(this);
  QDialog::showEvent(event);
  if (job_ && !job_->Worker.joinable()) LaunchFullLater();
  // The zoom text of the caption depends on the laid-out size of the display box.
  QTimer::singleShot(0, this, &TFormPrev::UpdateCaption);
}

void TFormPrev::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  QTimer::singleShot(0, this, &TFormPrev::UpdateCaption);
}

void TFormPrev::closeEvent(QCloseEvent* event) {
  Accepted = false;
  QDialog::closeEvent(event);
}

bool TFormPrev::eventFilter(QObject* watched, QEvent* event) {
  // Keys reach the window first even when the display box has the focus.
  // The reduced picture's first paint lets the full decode start, and the screen saver be held
  // off, after that paint is done.
  if (watched == Img->viewport() && event->type() == QEvent::Paint) {
    if (job_ && !job_->Worker.joinable())
      QMetaObject::invokeMethod(
          this, [this, generation = generation_] { LaunchFull(generation); }, Qt::QueuedConnection);
    if (screenSaverPending_)
      QMetaObject::invokeMethod(this, &TFormPrev::HoldScreenSaver, Qt::QueuedConnection);
  }
  if (watched == Img && event->type() == QEvent::Paint) {
    const QRegion around = static_cast<QPaintEvent*>(event)->region() - Img->viewport()->geometry();
    if (!around.isEmpty()) {
      QPainter painter(Img);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.setBrushOrigin(-Img->pos());
      for (const QRect& r : around) painter.fillRect(r, palette().brush(QPalette::Window));
    }
  }
  if (watched == Img && event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormPrev::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool alt = mods == Qt::AltModifier;

  if (panning_ && (IsPlayKey(key) || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    InterruptPan();
    return;
  }
  if (key == Qt::Key_F1) {
    OpenHelpTopic(3);
  } else if (key == Qt::Key_T && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    toolbarHidden_ = !toolbarHidden_;
    ToolB->setVisible(!toolbarHidden_ && fullScreen_.State != 2);
  } else if (key == Qt::Key_H && mods == Qt::NoModifier) {
    ToggleLabel();
  } else if (ctrl && key >= Qt::Key_1 && key <= Qt::Key_3) {
    SetFit(2 - (key - Qt::Key_1));
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && alt) {
    FullScreenCommand();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
    Close(true);
  } else if (key == Qt::Key_Escape) {
    if (running_)
      StopSlideshow();
    else
      Close(false);
  } else if (key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Right) {
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    QScrollBar* bar = vertical ? Img->verticalScrollBar() : Img->horizontalScrollBar();
    if (bar->isVisible() && bar->maximum() > 0)
      bar->setValue(bar->value() + (back ? -10 : 10));
    else if (back)
      Previous();
    else
      Next();
  } else if (key == Qt::Key_Backspace || key == Qt::Key_PageUp) {
    Previous();
  } else if (key == Qt::Key_PageDown) {
    Next();
  } else if (key == Qt::Key_Home) {
    GoFirst();
  } else if (key == Qt::Key_End) {
    GoLast();
  } else if (alt && key == Qt::Key_S) {
    ToggleSlideshow();
  } else if (alt && key == Qt::Key_G) {
    GoToNumber();
  } else if (ctrl && key == Qt::Key_Q) {
    MoveToolbar();
  } else if (ctrl && key == Qt::Key_P) {
    PrintPicture();
  } else if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    if (Img->Zoom() <= 48) ZoomCommand(5);
  } else if (!keypad && key == Qt::Key_Equal && mods == Qt::NoModifier) {
    if (Img->Zoom() <= 48) ZoomCommand(5);
  } else if (key == Qt::Key_Minus && (keypad || mods == Qt::NoModifier)) {
    if (Img->Zoom() >= -48) ZoomCommand(4);
  } else if (keypad && key == Qt::Key_Slash) {
    ZoomCommand(6);
  } else if (keypad && key == Qt::Key_Asterisk) {
    SetFit(2);
  } else if (key >= Qt::Key_1 && key <= Qt::Key_9 && (mods == Qt::NoModifier)) {
    SetFit(0);  // waits for the full picture
    Img->SetZoom(key - Qt::Key_1);
    UpdateButtons();
    UpdateCaption();
  } else if (IsPlayKey(key) && mods == Qt::NoModifier) {
    ToggleSlideshow();
  } else {
    QDialog::keyPressEvent(event);
  }
}
