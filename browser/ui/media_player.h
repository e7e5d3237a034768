// A media player window for one audio or video file: the file name in its caption, play/pause and
// a position slider. The window lives in the player module (orv_mod_player.so, over QMediaPlayer
// and QVideoWidget; browser/player/), loaded when the first file is played, so the program's
// start does not load Qt Multimedia. The browser keeps at most 50 of them.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>

class TMediaPlayerWindow : public QWidget {
 public:
  using QWidget::QWidget;

  virtual bool Failed() const = 0;
  // Length in milliseconds once known (0 before).
  virtual qint64 LengthMs() const = 0;
  // The video's frame size once known (empty for audio).
  virtual QSize VideoSize() const = 0;
  // Called once when the length (and for video the frame size) is known, or the media failed.
  std::function<void(TMediaPlayerWindow&)> OnLoaded;
};

// Opens the file in a new player window (deleted when closed), which starts playing once the media
// is loaded; `owner` may be null (a window of its own on the task bar). Null after a warning box
// when the player module cannot be loaded.
TMediaPlayerWindow* NewMediaPlayerWindow(const QString& fileName, QWidget* owner);

// The player module's table (entry `orv_player_module` of orv_mod_player.so).
struct TMediaPlayerIcons {
  QIcon Play, Pause;
};
struct TPlayerModule {
  int Version;  // kPlayerModuleVersion
  TMediaPlayerWindow* (*NewWindow)(const QString& fileName, QWidget* owner, const TMediaPlayerIcons& icons);
};
constexpr int kPlayerModuleVersion = 1;
constexpr const char* kPlayerModuleFile = "orv_mod_player.so";
constexpr const char* kPlayerModuleEntry = "orv_player_module";
using TPlayerModuleEntry = const TPlayerModule* (*)();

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
