// TForm1: the main window. This file builds its frame: the cool bar with the tool bar ToolBar2 and
// the path box cbPath, the folder list ListView beside the preview pane Img1 (splitter Splitter1),
// the main menu, the keyboard table, the timers, the title, window-edge snapping, the start-up
// completion (AddTim) and the shutdown.
//
// The folder list itself (listing, previews, details, file commands) is the browser's: it installs
// a TBrowserPart (services/ui/main_frame.h), which the frame calls for everything that concerns
// list entries. Without one the list stays empty and the frame still starts, titles, remembers its
// folder and closes.
#pragma once

#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/command_line.h"
#include "platform/registry.h"
#include "services/settings.h"
#include "services/ui/main_frame.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTreeView;
class QToolBar;
class TCoolBar;
class TSavScrollBox;

class TForm1 : public TMainFrame {
  Q_OBJECT
 public:
  // `args` is the command line without the program name (and without --screenshot).
  explicit TForm1(const QStringList& args, QWidget* parent = nullptr);
  ~TForm1() override;

  // Runs a plug-in by its library file name in upper case; false when none has that name. Installed
  // by the plug-in host.
  void SetPluginRunner(std::function<bool(const QString& upperFileName)> runner) {
    pluginRunner_ = std::move(runner);
  }

  // Window title from the preview (after picture, fit and size changes of Img1).
  void UpdateTitle() override;
  void OpenEditor(const QString& fileName) override;
  // Column captions of the folder list (texts 11, 12, 13), the title and the transliteration item.
  void ApplyMainTexts();
  // Menu N3 is shown while at least one of its items is.
  void UpdateToolsMenu();
  // True once AddTim has finished the start (the window is shown, or the program is ending).
  bool StartupCompleted() const { return startupCompleted_; }
  // The about box has been asked for (third Ctrl+Alt+Shift+1 or later).
  int AboutKeyCount() const { return aboutKeys_; }
  // The path box's history: selects a folder already in it, else puts an existing folder on top.
  void AddToPathHistory(const QString& folder);
  // The listed folder: the browser's, or the one the frame was asked to show without a browser.
  QString CurrentFolder() const;
  // Runs the shortcut table as a key press on the window would.
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

  // Controls, by their names.
  TCoolBar* CoolBar1;
  QLabel* Lab1;
  QMenu* File1;
  QAction* N16;
  QAction* N18;
  QAction* CD1;
  QAction* CD2;
  QAction* N1;
  QMenu* N3;
  QAction* N4;
  QAction* N5;
  QAction* N10;
  QAction* N19;
  QAction* N8;
  QAction* N30;
  QMenu* N31;
  QAction* N310;
  QAction* N9;
  QMenu* N11;
  QMenu* N7;
  QAction* N74;
  QTimer* AddTim;

 signals:
  void StartupFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void BuildTexture();
  void AddTimTimer();
  TCommandLine CommandLine() const;
  // The start's target from the command line or, without one, the folder of the last run.
  TCommandLine::Kind StartTarget(const TCommandLine& commandLine, QString& target) const;
  void PrepareStart();
  // The size a stored window position gives the window (no smaller than its minimum).
  QSize StoredSize(const TWinpos& pos) const;
  void RestoreWindowPosition();
  void SaveWindowPosition();
  void ShowAbout();
  void LanguageDialog();
  void TransliterateCommand();
  void CdDoor(int tag);
  void UpdateCoolBar();

  QStringList args_;
  // The start's registry writes (a first start's defaults), written together at the first turn of
  // the event loop.
  std::unique_ptr<platform::TRegistryBatch> startWrites_;
  std::function<bool(const QString&)> pluginRunner_;
  bool startupCompleted_ = false;
  bool closed_ = false;
  QString frameFolder_;
  int aboutKeys_ = 0;
};

struct TLanguageChoice;
// The language dialog's choice for the program's own files (Langv070, ORV_Russian.lng beside it).
TLanguageChoice MainLanguageChoice();
// The main window of the run (nullptr before it exists and after it is gone).
TForm1* Form1();
// Loads the editor's convolution matrices from "system.mtx" beside the program, creating that file
// with the 3 x 3 blur when it is missing (an unreadable file is kept; the list then holds the blur).
void LoadSystemMatrices();
