// A media player window for one audio or video file, over QMediaPlayer and QVideoWidget: the file
// name in its caption, play/pause and a position slider. The browser keeps at most 50 of them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QMediaPlayer;
class QAudioOutput;
class QVideoWidget;
class QSlider;
class QToolButton;
class QLabel;

class TMediaPlayerWindow : public QWidget {
  Q_OBJECT
 public:
  // Opens the file; the player starts once the media is loaded. `owner` may be null (a window of
  // its own on the task bar).
  TMediaPlayerWindow(const QString& fileName, QWidget* owner);
  ~TMediaPlayerWindow() override;

  QMediaPlayer* Player() const { return player_; }
  bool Failed() const { return failed_; }
  // Length in milliseconds once known (0 before).
  qint64 LengthMs() const;
  // The video's frame size once known (empty for audio).
  QSize VideoSize() const;
  // Called once when the length (and for video the frame size) is known, or the media failed.
  std::function<void(TMediaPlayerWindow&)> OnLoaded;

 private:
  void UpdatePosition(qint64 position);

  QMediaPlayer* player_;
  QAudioOutput* audio_;
  QVideoWidget* video_;
  QSlider* slider_;
  QToolButton* play_;
  QLabel* time_;
  bool failed_ = false;
  bool reported_ = false;
};

// The player list of the main window: at most 50 open players.
class TPlayerList {
 public:
  static constexpr int kMaxPlayers = 50;
  // Drops players that have been closed.
  void Prune();
  bool Full();
  void Add(TMediaPlayerWindow* player);
  int Count();
  void CloseAll();

 private:
  QList<QPointer<TMediaPlayerWindow>> players_;
};
