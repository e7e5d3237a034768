/*
 * Shows progress while a list of files is added to the collection one at a time. FormToColl
 * creates the dialog on first use, registers it and applies the language. Execute resets the state
 * through Prepare and runs the dialog modally. showEvent then queues AddAll on a zero-delay timer
 * so the window appears before the work starts. AddAll calls AddOne for each file, updates the
 * texts and bar, and runs processEvents so a close can set stop_. When it ends, done_ is set, the
 * 250 ms timer accepts the dialog, and Execute returns the number added.
 */
#include "tools/collection/ui/add_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "imaging/picture_io.h"
#include "imaging/qt/pixel_bridge.h"
#include "imaging/resample.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"

namespace {

constexpr int kPreviewWidth = 103;
constexpr int kPreviewHeight = 85;
constexpr int kClientHeight = 90;

}  // namespace

TFormToColl& FormToColl() {
  // QPointer becomes null when the dialog is destroyed, so the next call builds and registers a
  // new one.
  static QPointer<TFormToColl> form;
  if (!form) {
    form = new TFormToColl();
    RegisterPermanentWindow(form, 72);
    if (LanguageApplied()) {
      ApplyLanguageToForm(form);
      form->setWindowTitle(LangQ(72));
    }
  }
  return *form;
}

TFormToColl::TFormToColl(QWidget* parent) : QDialog(parent) {
  setObjectName("FormToColl");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  Bev = new QFrame(this);
  Bev->setObjectName("Bev");
  Bev->setFrameShape(QFrame::Panel);
  Bev->setFrameShadow(QFrame::Sunken);
  Bev->setFixedSize(kPreviewWidth + 2, kPreviewHeight + 2);
  Img = new QLabel(Bev);
  Img->setObjectName("Img");
  Img->setGeometry(1, 1, kPreviewWidth, kPreviewHeight);
  Img->setAlignment(Qt::AlignCenter);
  L1 = new QLabel(this);
  L1->setObjectName("L1");
  L2 = new QLabel(this);
  L2->setObjectName("L2");
  L3 = new QLabel(this);
  L3->setObjectName("L3");
  PrB = new QProgressBar(this);
  PrB->setObjectName("PrB");
  PrB->setTextVisible(false);
  But1 = new QPushButton(QStringLiteral("Пр"), this);
  But1->setObjectName("But1");
  connect(But1, &QPushButton::clicked, this, [this] { Stop(); });

  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(L1);
  texts->addWidget(L2);
  texts->addWidget(L3);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(PrB, 1);
  bottom->addWidget(But1);
  texts->addLayout(bottom);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 1, 4, 1);
  row->addWidget(Bev);
  row->addLayout(texts, 1);

  Tim = new QTimer(this);
  Tim->setObjectName("Tim");
  Tim->setInterval(250);
  connect(Tim, &QTimer::timeout, this, [this] {
    // The timer is started only after AddAll returns, so it closes the dialog at its first tick.
    if (!running_ && done_) {
      Tim->stop();
      accept();
    }
  });
  setFixedSize(360, kClientHeight);
}

void TFormToColl::Layout() {
  const bool preview = Settings().ShowPreviewOnAdd != 0;
  Bev->setVisible(preview);
  setFixedHeight(kClientHeight);  // without the preview the labels take its place
}

void TFormToColl::Prepare(const QStringList& files, bool pictures, bool growGrid) {
  files_ = files;
  pictures_ = pictures;
  grow_ = growGrid;
  added_ = 0;
  done_ = false;
  running_ = false;
  Layout();
}

int TFormToColl::Execute(const QStringList& files, bool pictures, bool growGrid) {
  if (files.isEmpty()) return 0;
  Prepare(files, pictures, growGrid);
  autoRun_ = true;
  exec();
  autoRun_ = false;
  return added_;
}

void TFormToColl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // autoRun_ limits the start to dialogs opened by Execute, and running_ and done_ stop a second
  // show event from starting the loop again.
  if (!autoRun_ || running_ || done_) return;
  QTimer::singleShot(0, this, [this] {
    AddAll();
    Tim->start();
  });
}

void TFormToColl::closeEvent(QCloseEvent* event) {
  // Setting stop_ ends the AddAll loop after the current file.
  stop_ = true;
  QDialog::closeEvent(event);
}

bool TFormToColl::AddOne(const QString& file) {
  const std::string path = file.toStdString();
  TPixelBuffer picture;
  TAddResult result;
  if (pictures_) {
    LoadPicture(path, picture);
    result = AddToCollection(picture, true, path);
  } else {
    const int32_t bw = Settings().ThumbWidth, bh = Settings().ThumbHeight;
    // The callback gives the loader the thumbnail size, so it may decode reduced. scale > 1
    // reports that, and LastPictureInfo then supplies the true size.
    const TNeededSize needed = [bw, bh](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
      ThumbSize(w, h, bw, bh, nw, nh);
    };
    int scale = 1;
    LoadPictureForView(path, picture, needed, &scale);
    result = scale > 1 ? AddShortcutReduced(picture, LastPictureInfo().Width, LastPictureInfo().Height, path)
                       : AddToCollection(picture, false, path);
  }
  // The collection keeps its own copy or thumbnail, so the loaded buffer is freed in every case.
  FreePixelBuffer(picture);
  // A full collection ends the whole run; an unreadable file returns true, so only that file is
  // skipped.
  if (result == TAddResult::Full) {
    ShowCollectionFull();
    return false;
  }
  if (result != TAddResult::Added) return true;  // nothing readable: the next file
  ++added_;
  if (Bev->isVisible()) {
    TPixelBuffer small;
    // The preview is the thumbnail of the entry just appended, which is the last one, fitted into
    // 103×85.
    if (FitDown(kPreviewWidth, kPreviewHeight, CollEntry(CollCount()).Thumb, small)) {
      QImage image;
      BufferToBitmap32(small, image);
      Img->setPixmap(QPixmap::fromImage(image));
      FreePixelBuffer(small);
    }
  }
  return true;
}

int TFormToColl::AddAll() {
  running_ = true;
  stop_ = false;
  const int total = static_cast<int>(files_.size());
  // The bar starts at 1 and is set to i + 1, so it is full after the last file; max(1, …) keeps
  // the range valid with no files.
  PrB->setRange(1, std::max(1, total));
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < total && !stop_; ++i) {
    L1->setText(QFileInfo(files_[i]).fileName());
    if (!AddOne(files_[i])) break;
    PrB->setValue(i + 1);
    // The share counts the files finished before this one, so with 4 files it reads 0, 25, 50 and
    // 75 %.
    QString share = QString::number(i * 100 / total) + "%";
    if (total > 1) share += LangPluralQ(70, i, total);
    L2->setText(share);
    L3->setText(LangQ(71) + QString::fromStdString(RemainingTimeText(clock.elapsed(), i, total)));
    // OnAdded runs after each processed file, and only when growGrid was asked for.
    if (grow_ && OnAdded) OnAdded();
    QApplication::processEvents();
  }
  running_ = false;
  done_ = true;
  files_.clear();
  PrB->reset();
  Img->clear();
  return added_;
}
