// The browser inside the main window: the owner-data folder list with its captions, icons, the
// three report columns and row colours, the four view styles, folder navigation and the path
// history, previews on selection change, the background details timer, the folder monitor, the
// refresh command, picture collection for the viewer, media playback, the toolbar and the popup
// menu. The frame (TMainFrame) calls it through TBrowserPart.
#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "browser/dir_monitor.h"
#include "browser/display_layout.h"
#include "browser/folder_listing.h"
#include "browser/picture_collect.h"
#include "browser/start_preview.h"
#include "browser/ui/listing_providers.h"
#include "browser/ui/media_player.h"
#include "imaging/pixel_buffer.h"
#include "services/ui/main_frame.h"

class QAbstractItemView;
class QListView;
class QMenu;
class QToolButton;
class QItemSelectionModel;
class TFormPrev;

// The list's rows, read straight from the FileList (no copies per row).
class TFileListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TFileListModel(FileList& list, TQtIconSource& icons, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetReportView(bool on) { reportView_ = on; }
  bool ReportView() const { return reportView_; }
  void Reset();
  void RowChanged(int row);
  void HeadersChanged();

  // What a row shows (exposed for tests).
  QString Caption(int row) const;
  QString DetailsColumn(int row) const;
  // Row background as 0x00BBGGRR, or -1 for the window colour.
  int64_t RowColour(int row) const;

 private:
  FileList& list_;
  TQtIconSource& icons_;
  bool reportView_ = true;
};

class TBrowser : public QObject, public TBrowserPart {
  Q_OBJECT
 public:
  explicit TBrowser(TMainFrame* form);
  ~TBrowser() override;

  // TBrowserPart
  void GoToFolder(const QString& folder) override;
  QString CurrentFolder() const override;
  bool FocusEntry(const QString& filePath) override;
  void OpenFocusedAtStart() override;
  void PrepareStart(const QString& folder, QSize pane) override;
  void FocusFirstEntry() override;
  void RefreshList() override;
  QString PreviewedFile() const override { return previewedFile_; }
  bool PreviewTitle(QString& zoomText, QSize& size) const override;
  void SelectAllFiles() override;
  void SelectAllEntries() override;
  void InvertSelection() override;
  QStringList SelectedPictures() override;
  bool PlayFocusedMedia() override { return PlayFocused(); }
  void Shutdown() override;

  void ClearPreview();
  QString CurrentEntryPath() const;
  const brwsfil* ShellItem(int index) const;
  TPictureList CollectPictures(bool forViewer);
  void SetViewStyle(int style);
  int ViewStyle() const { return viewStyle_; }
  // Double-click on the focused entry.
  void OpenFocused();
  void GoUp();
  // Opens the viewer on the collected pictures (ToolBSee).
  void ShowViewer();
  // ToolB1 / ToolB2: the selection into the collection as picture or shortcut entries; ToolB3.
  void AddSelectionToCollection(bool pictures);
  void OpenCollection();
  // Plays the focused audio or video file; false when refused.
  bool PlayFocused();
  // One tick of the background details (Tim1); public for tests.
  void DetailsTick();
  void PreviewFocused();
  // The preview at full resolution: a preview decoded reduced is decoded again in full (and shown
  // so). For everything that uses the pixels themselves: the viewer, the clipboard, tools.
  const TPixelBuffer& FullPreview();
  // The reduction of the preview picture (1 full, 2, 4 or 8) and the picture's true size.
  int PreviewScale() const { return previewScale_; }
  uint32_t PreviewTrueWidth() const { return previewTrueWidth_; }
  uint32_t PreviewTrueHeight() const { return previewTrueHeight_; }
  // The smallest size the preview pane needs of a picture of the given true size as the pane is
  // now (the true size itself in zoom mode).
  void PreviewNeed(uint32_t width, uint32_t height, uint32_t& needWidth, uint32_t& needHeight) const;
  // The preview pane as the layout sees it, without a picture.
  TDisplayLayoutInput PreviewBox() const;
  // Decodes the preview again when the pane now needs more than the reduced picture has.
  void CheckPreviewResolution();

  FileList& List() { return list_; }
  TFileListModel& Model() { return *model_; }
  QAbstractItemView* CurrentView() const;
  TDirMon& Monitor() { return monitor_; }
  TPlayerList& Players() { return players_; }
  int DetailsCursor() const { return detailsCursor_; }
  // Set by tests: the viewer is not shown modally but handed to this function instead.
  std::function<void(TFormPrev&)> ViewerRunner;

 private:
  void BuildToolbar();
  void BuildPopup();
  // The file command of a toolbar button or popup item (Tags 1..5) on the selected entries.
  void RunFileCommandOnSelection(int tag);
  void UpdatePopup();
  void ConnectView(QAbstractItemView* view);
  void SyncSelectionToEntries();
  void RestoreSelection();
  void SetCurrentRow(int row, bool select);
  int CurrentRow() const;
  void StartDetails();
  void WatchFolder();
  void OnFolderChanged();
  void UpdateFitButtons();
  void PathChosen(const QString& text);
  void AddToHistory(const QString& folder);
  bool DetailsAllowedHere() const;
  void ApplyDisplaySettings();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TMainFrame* form_;
  FileList list_;
  TQtIconSource icons_;
  TQtVolumeSource volumes_;
  TFileListModel* model_;
  QListView* iconView_;
  QItemSelectionModel* selection_;
  int viewStyle_ = 3;
  TPixelBuffer preview_;
  bool previewShown_ = false;
  int previewScale_ = 1;
  uint32_t previewTrueWidth_ = 0, previewTrueHeight_ = 0;
  bool resolutionCheckPending_ = false;
  QPointer<QWidget> previewViewport_;
  QString previewedFile_;
  // The start folder's first preview, decoded while the start waits.
  TStartPreview startPreview_;
  int detailsCursor_ = 0;
  bool changePending_ = false;
  bool moving_ = false;  // listing or hand-back moves the focus: no previews
  TDirMon monitor_;
  TPlayerList players_;
  QMenu* popup_ = nullptr;
  QPointer<TFormPrev> viewer_;
};

// Installs the browser into the main window (called at start-up).
void InstallBrowser(TMainFrame* form);
