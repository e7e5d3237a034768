// The main window as the windows inside it see it: its named controls and the few calls they make
// back to it. The frame itself (app/ui/main_window.h, TForm1) builds the controls, the menu, the
// keyboard table, the start and the shutdown; the folder list (browser/) fills the controls and
// answers the frame through TBrowserPart. Keeping this interface here lets the browser live below
// the frame without either including the other.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QComboBox;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeView;
class TSavScrollBox;

// What the frame asks of the folder list.
class TBrowserPart {
 public:
  virtual ~TBrowserPart() = default;
  // Lists a folder (path ends with "/").
  virtual void GoToFolder(const QString& folder) = 0;
  // The listed folder, empty when none (the volume list).
  virtual QString CurrentFolder() const = 0;
  // Makes the entry of that file focused, selected and visible; false when it is not listed.
  virtual bool FocusEntry(const QString& filePath) = 0;
  // Opens the focused entry as a double-click does when it is a picture, media or plug-in file,
  // else previews it as a click does.
  virtual void OpenFocusedAtStart() = 0;
  virtual void FocusFirstEntry() = 0;
  // The start will list `folder` (path ends with "/") with a preview pane of about `pane`'s size
  // (rather more than less): the browser may prepare for it in the background (the first
  // picture's preview, decoded ahead).
  virtual void PrepareStart(const QString& folder, QSize pane) {
    (void)folder;
    (void)pane;
  }
  virtual void RefreshList() = 0;
  // The file names shown in the preview pane (empty without a picture).
  virtual QString PreviewedFile() const = 0;
  // The zoom text and the true size of the previewed picture, which the pane may show reduced;
  // false when nothing is previewed.
  virtual bool PreviewTitle(QString& zoomText, QSize& size) const = 0;
  virtual void SelectAllFiles() = 0;
  virtual void SelectAllEntries() = 0;
  virtual void InvertSelection() = 0;
  // The pictures of the selection (tool windows take them once when they open).
  virtual QStringList SelectedPictures() { return {}; }
  // Plays the focused audio or video file in a media player (menu item N9); false when refused.
  virtual bool PlayFocusedMedia() = 0;
  // The closing window frees the list, the preview and the working buffers.
  virtual void Shutdown() = 0;
};

class TMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  using QMainWindow::QMainWindow;
  ~TMainFrame() override = default;

  void SetBrowserPart(std::unique_ptr<TBrowserPart> part) { browser_ = std::move(part); }
  TBrowserPart* BrowserPart() const { return browser_.get(); }

  // Window title from the preview (after picture, fit and size changes of Img1).
  virtual void UpdateTitle() = 0;
  // Hides the frame while the editor runs on that file (empty: the editor opens as it is).
  virtual void OpenEditor(const QString& fileName) { (void)fileName; }

  // Controls the folder list works with, by their names; the frame creates them.
  QToolBar* ToolBar2 = nullptr;
  QComboBox* cbPath = nullptr;
  QTreeView* ListView = nullptr;
  QSplitter* Splitter1 = nullptr;
  TSavScrollBox* Img1 = nullptr;
  QTimer* Tim1 = nullptr;
  QTimer* TimUpdt = nullptr;

 protected:
  std::unique_ptr<TBrowserPart> browser_;
};
