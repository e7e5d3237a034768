// The reader's Speech menu: reading the document aloud chunk after chunk, pause and continue,
// the announcer that says the time (on request, every 30 minutes, or the selected line with
// Ctrl+F12), the voice choice and the speech dialogs.
//
// The two engines (reader, tag 0, and announcer, tag 1) and the choices below are kept while the
// plug-in is loaded, shared by every reader window: the voice number, the half-hourly tick and
// whether speech is possible at all.
#pragma once

#include <QObject>
#include <QTime>
#include <functional>

#include "platform/speech_engine.h"
#include "textreader/speech_chunks.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;
class TPageView;
struct TTextDoc;

class TSpeechController : public QObject {
  Q_OBJECT
 public:
  // `speech_menu` is filled with the items; `file_menu`'s caption tells whether the interface
  // is Russian.
  TSpeechController(QWidget* window, QMenu* speech_menu, QMenu* file_menu, TPageView* page,
                    const TTextDoc* doc);
  ~TSpeechController() override;

  // The clock of the time announcements; replaceable by tests.
  std::function<QTime()> Clock = [] { return QTime::currentTime(); };

  // Stops reading and the announcer (opening a file, deleting text, closing the window).
  void Stop();
  // Ctrl+F12: says the first selected line. False (the caller beeps) when speech is unavailable
  // or the selection is not valid.
  bool SayFirstSelectedLine();
  // Says the time of day.
  void SayTime();
  // What the half-hourly timer does on each tick.
  void HalfHourTick();

  bool Speaking() const { return speaking_; }
  const TReadCursor& Cursor() const { return cursor_; }

  QAction *Voice1, *VoiceSet1, *Dict1, *EngInfo1, *SayTime1, *Every30_1, *Params1, *Speak1, *Pause1;
  QMenu* VoiceMenu;

  // The engines' output for every instance created from now on (tests use Manual).
  static void SetOutput(SpeechEngine::Output output);
  // The two engines, created at the first opening of the Speech menu (null before).
  static SpeechEngine* ReaderEngine();
  static SpeechEngine* AnnouncerEngine();
  // The user's word list file (tests use their own).
  static void SetWordListPath(const QString& path);
  // Destroys both engines (the plug-in's unloading).
  static void DestroyEngines();

 private:
  void MenuShown();
  void DisableAll();
  void ChooseVoice(int n);
  void SpeakStop();
  void PauseContinue();
  void SpeakNextChunk();
  void AudioStop(int tag);
  void Announce(const QString& text);
  void ParametersWindow();
  void VoiceSettings();
  void EngineInformation();
  void Dictionary();

  QWidget* window_;
  QMenu* menu_;
  QMenu* file_menu_;
  TPageView* page_;
  const TTextDoc* doc_;
  QTimer* half_hour_;
  TReadCursor cursor_;
  bool speaking_ = false;
  bool paused_ = false;
  bool announcing_ = false;
};

// The window shown when no speech engine voice is installed.
void ShowEngineMissingWindow(QWidget* owner);
