// orv_mod_player.so: the media player window of browser/ui/media_player.h over QMediaPlayer,
// QAudioOutput and QVideoWidget.
#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>
#include <climits>

#include "browser/ui/media_player.h"
#include "imaging/format_info.h"

namespace {

// A top-level window that starts playing one local file as soon as it is built and reports to
// OnLoaded at most once: on the first error, or on the first loaded, buffered or invalid media
// status.
class TPlayerWindow final : public TMediaPlayerWindow {
 public:
  TPlayerWindow(const QString& fileName, QWidget* owner, const TMediaPlayerIcons& icons);
  ~TPlayerWindow() override;

  bool Failed() const override { return failed_; }
  qint64 LengthMs() const override;
  QSize VideoSize() const override;

 private:
  void UpdatePosition(qint64 position);

  TMediaPlayerIcons icons_;
  QMediaPlayer* player_;
  QAudioOutput* audio_;
  QVideoWidget* video_;
  QSlider* slider_;
  QToolButton* play_;
  QLabel* time_;
  // Set by errorOccurred or by an InvalidMedia status, so Failed() is true by the time OnLoaded
  // runs for such media.
  bool failed_ = false;
  // Guards OnLoaded: the error handler and the status handler can both fire for one file, and only
  // the first of them reports.
  bool reported_ = false;
};

TPlayerWindow::TPlayerWindow(const QString& fileName, QWidget* owner, const TMediaPlayerIcons& icons)
    : TMediaPlayerWindow(owner, Qt::Window), icons_(icons) {
  setObjectName("MediaPlayer");
  // Closing deletes the window, and with it the player, audio output, video widget and controls,
  // which are all its children.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QFileInfo(fileName).fileName());
  player_ = new QMediaPlayer(this);
  audio_ = new QAudioOutput(this);
  player_->setAudioOutput(audio_);
  video_ = new QVideoWidget(this);
  video_->setMinimumSize(160, 0);
  player_->setVideoOutput(video_);

  play_ = new QToolButton(this);
  play_->setIcon(icons_.Pause);
  slider_ = new QSlider(Qt::Horizontal, this);
  time_ = new QLabel(this);
  auto* controls = new QHBoxLayout;
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  controls->addWidget(time_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(video_, 1);
  column->addLayout(controls);
  resize(360, 80);

  connect(play_, &QToolButton::clicked, this, [this] {
    if (player_->playbackState() == QMediaPlayer::PlayingState)
      player_->pause();
    else
      player_->play();
  });
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
    play_->setIcon(s == QMediaPlayer::PlayingState ? icons_.Pause : icons_.Play);
  });
  // sliderMoved fires only while the user drags, and UpdatePosition leaves the slider alone while
  // it is down, so playback and dragging do not pull the handle against each other.
  connect(slider_, &QSlider::sliderMoved, player_, &QMediaPlayer::setPosition);
  connect(player_, &QMediaPlayer::positionChanged, this, &TPlayerWindow::UpdatePosition);
  connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
    // QSlider takes int, so a duration beyond INT_MAX ms is clamped: 3 000 000 000 ms gives the
    // range 0..2147483647.
    slider_->setRange(0, static_cast<int>(std::min<qint64>(d, INT_MAX)));
    // The label shows the duration as well, so it is rewritten when the duration arrives and not
    // only on the next position change.
    UpdatePosition(player_->position());
  });
  connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) {
    failed_ = true;
    // OnLoaded is optional; with none set, reported_ stays false and a later status change may
    // still report.
    if (!reported_ && OnLoaded) {
      reported_ = true;
      OnLoaded(*this);
    }
  });
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
    // Marked failed before the report below, so OnLoaded sees Failed() for invalid media.
    if (s == QMediaPlayer::InvalidMedia) failed_ = true;
    if ((s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia ||
         s == QMediaPlayer::InvalidMedia) &&
        !reported_) {
      reported_ = true;
      // Only media that loaded with video grows the window; audio keeps the compact 360×80 layout.
      if (!failed_ && player_->hasVideo()) resize(std::max(width(), 480), 360);
      if (OnLoaded) OnLoaded(*this);
    }
  });
  // The source is set after every connection is made, so no status or error signal of this load is
  // missed.
  player_->setSource(QUrl::fromLocalFile(fileName));
  player_->play();
}

// Playback is stopped before the child objects are destroyed with the window.
TPlayerWindow::~TPlayerWindow() { player_->stop(); }

qint64 TPlayerWindow::LengthMs() const { return player_->duration(); }

// Empty size for audio-only media; otherwise the resolution meta data is preferred and the sink's
// frame size is the second choice.
QSize TPlayerWindow::VideoSize() const {
  if (!player_->hasVideo()) return {};
  const QVariant res = player_->metaData().value(QMediaMetaData::Resolution);
  if (res.canConvert<QSize>()) return res.toSize();
  if (QVideoSink* sink = video_->videoSink()) return sink->videoSize();
  return {};
}

void TPlayerWindow::UpdatePosition(qint64 position) {
  // While the user holds the slider its value is not overwritten; the same INT_MAX clamp as the
  // range keeps both within int.
  if (!slider_->isSliderDown()) slider_->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
  // Both times go to DurationText in whole seconds: a position of 65 400 ms becomes 65.
  time_->setText(QString::fromStdString(DurationText(position / 1000)) + " / " +
                 QString::fromStdString(DurationText(player_->duration() / 1000)));
}

// The module table the host reads: the version constant and a factory that builds one
// TPlayerWindow per file.
const TPlayerModule kModule = {
    kPlayerModuleVersion,
    [](const QString& fileName, QWidget* owner, const TMediaPlayerIcons& icons) -> TMediaPlayerWindow* {
      return new TPlayerWindow(fileName, owner, icons);
    },
};

}  // namespace

// Exported with C linkage and default visibility so the host can look it up by name; it returns
// the address of a static table that lives as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const TPlayerModule* orv_player_module() {
  return &kModule;
}
