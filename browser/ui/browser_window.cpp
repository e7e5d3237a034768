/*
 * Implements the browser part of the main frame. TFileListModel presents a FileList to the tree
 * view (report style) and to a list view (icon and list styles); both views share one selection
 * model. TBrowser lists and watches folders, fills in entry details on a timer in timed batches,
 * previews the focused picture in the Img1 pane, and opens files in the viewer, a media player or
 * a plugin. Selection lives in Qt's selection model and is copied into the entries' Selected flags
 * before file commands and collections, then restored after a relist. moving_ is set while code
 * moves the current row, so those moves do not start a preview; a preview may be reduced
 * (previewScale_ != 1) and is decoded again once the pane needs more pixels or the full picture.
 */
#include "browser/ui/browser_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/print_access.h"
#include "services/ui/window_services.h"
#include "browser/display_layout.h"
#include "browser/file_kinds.h"
#include "browser/list_rows.h"
#include "browser/picture_prefetch.h"
#include "services/ui/display_box.h"
#include "browser/ui/viewer.h"
#include "browser/ui/file_dialogs.h"
#include "browser/ui/settings_dialog.h"
#include "imaging/format_info.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/qt/pixel_bridge.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "plugins/plugin_table.h"
#include "plugins/ui/plugin_host.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The settings a listing sorts and filters by.
void TakeListingSettings(FileList& list) {
  const TSettings& s = Settings();
  // A stored sort key outside 0..3 is clamped, so the listing never gets a key it has no sort for.
  list.SortKey = static_cast<uint8_t>(std::clamp(s.SortKey, 0, 3));
  list.Descending = s.SortDescending ? 1 : 0;
  list.ShowAllFiles = s.ShowAllFiles != 0;
}

// The stored value keeps red in the low byte and blue in the third: 0x00FF0000 gives pure blue.
QColor WindowsColour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The progress window of a long picture collection: shown once the walk has taken 2.5 s, updated
// at most every 100 ms, with a cancel button.
class TFolderProgress final : public TCollectProgress {
 public:
  // The clock runs from construction, so the 2.5 s count starts with the collection itself.
  explicit TFolderProgress(QWidget* owner) : owner_(owner) { clock_.start(); }
  ~TFolderProgress() override { delete dialog_; }
  bool Cancelled() override { return cancelled_; }
  void Scanning(const std::string& folder) override {
    // A walk that ends within 2.5 s never creates the dialog.
    if (clock_.elapsed() < 2500) return;
    if (!dialog_) {
      dialog_ = new QProgressDialog(owner_);
      dialog_->setObjectName("FormFol");
      dialog_->setWindowTitle(LangQ(15));
      // A range of 0..0 makes QProgressDialog show a busy indicator instead of a percentage.
      dialog_->setRange(0, 0);
      dialog_->setMinimumDuration(0);
      dialog_->setCancelButtonText(LangQ(2));
      // Cancel only sets the flag; the walker learns of it through Cancelled().
      QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
      ApplyLanguageToForm(dialog_);
      dialog_->show();
    }
    // The label and the event pumping run at most once per 100 ms, however many folders are
    // entered in between.
    if (shown_.isValid() && shown_.elapsed() < 100) return;
    shown_.start();
    const QFontMetrics fm(dialog_->font());
    // The folder text is shortened to fit about 360 px: an average character width of 7 px gives
    // 51 characters, and never fewer than 20.
    const int room = std::max(20, 360 / std::max(1, fm.averageCharWidth()));
    dialog_->setLabelText(Q(ShortenFolder(folder, static_cast<size_t>(room))));
    // Lets the dialog paint and lets a click on Cancel arrive while the walk is still running on
    // this thread.
    QApplication::processEvents();
  }

 private:
  QWidget* owner_;
  QElapsedTimer clock_;
  QElapsedTimer shown_;
  // Created on the first slow Scanning call and deleted by the destructor.
  QProgressDialog* dialog_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFileListModel

TFileListModel::TFileListModel(FileList& list, TQtIconSource& icons, QObject* parent)
    : QAbstractTableModel(parent), list_(list), icons_(icons) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // Rows are capped at list_.Count and at the number of entries, whichever is smaller, so no row
  // indexes past Entries.
  return parent.isValid() ? 0 : std::min<int>(list_.Count, static_cast<int>(list_.Entries.size()));
}

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QString TFileListModel::Caption(int row) const { return Q(EntryCaption(list_, row, reportView_)); }

QString TFileListModel::DetailsColumn(int row) const { return Q(EntryDetailsColumn(list_, row)); }

int64_t TFileListModel::RowColour(int row) const { return EntryRowColour(list_, row); }

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  // An index past rowCount() gives an empty variant instead of reading Entries.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const brwsfil& e = list_.Entries[static_cast<size_t>(row)];
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0) return Caption(row);
      // The details column has text only in report view.
      if (index.column() == 1) return reportView_ ? DetailsColumn(row) : QString();
      // Folders show no size; Kilo1024 chooses the divisor FormatSize uses.
      if (index.column() == 2)
        return EntryIsFolder(list_, row) ? QString() : Q(FormatSize(e.Sr.Size, Settings().Kilo1024 != 0));
      return {};
    case Qt::DecorationRole:
      if (index.column() == 0) return icons_.Icon(e.ImageIndex);
      return {};
    case Qt::BackgroundRole: {
      const int64_t c = RowColour(row);
      // A negative row colour means the row keeps the view's own background.
      if (c < 0) return {};
      return WindowsColour(static_cast<uint32_t>(c));
    }
    case Qt::ForegroundRole:
      // Every row's text uses the palette's window-text colour, whatever background RowColour
      // gives it.
      return QApplication::palette().color(QPalette::WindowText);
    case Qt::TextAlignmentRole:
      // The details and size columns (1 and 2) are right-aligned, the caption is not.
      if (index.column() > 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::ToolTipRole:
      return Q(e.Sr.Name);
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Sections 0..2 take language strings 11..13.
  return LangQ(11 + section);
}

// The FileList is changed outside the model, so an empty begin/end pair is enough to make both
// views read every row again.
void TFileListModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Columns 0..2 together, so the caption, details and size of the row are all repainted.
void TFileListModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 2)); }

void TFileListModel::HeadersChanged() { emit headerDataChanged(Qt::Horizontal, 0, 2); }

// ---------------------------------------------------------------------------------------------
// TBrowser

TBrowser::TBrowser(TMainFrame* form) : QObject(nullptr), form_(form) {
  list_.Icons = &icons_;
  list_.VolumeList = &volumes_;
  model_ = new TFileListModel(list_, icons_, this);

  QTreeView* tree = form_->ListView;
  // The model the form gave the tree is deleted only when the tree was its parent, after the tree
  // has switched to model_.
  QAbstractItemModel* placeholder = tree->model();
  tree->setModel(model_);
  if (placeholder && placeholder->parent() == tree) placeholder->deleteLater();
  tree->setUniformRowHeights(true);
  tree->header()->resizeSection(0, 127);
  tree->header()->resizeSection(1, 120);
  tree->header()->resizeSection(2, 60);
  tree->header()->setStretchLastSection(false);
  // The tree's selection model is shared with the icon view below, so both views keep one
  // selection and one current row across style switches.
  selection_ = tree->selectionModel();

  iconView_ = new QListView(form_->Splitter1);
  iconView_->setObjectName("ListViewIcons");
  iconView_->setModel(model_);
  iconView_->setSelectionModel(selection_);
  iconView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  iconView_->setUniformItemSizes(true);
  iconView_->setResizeMode(QListView::Adjust);
  iconView_->hide();
  // Placed beside the tree in the splitter; only one of the two views is visible at a time
  // (SetViewStyle).
  form_->Splitter1->insertWidget(1, iconView_);
  ConnectView(tree);
  ConnectView(iconView_);

  BuildToolbar();
  BuildPopup();

  connect(form_->Tim1, &QTimer::timeout, this, &TBrowser::DetailsTick);
  // While the form is hidden the timer keeps firing, so the refresh takes place on the first tick
  // after the form is shown again.
  connect(form_->TimUpdt, &QTimer::timeout, this, [this] {
    if (!form_->isVisible()) return;  // a tool window is open
    form_->TimUpdt->stop();
    RefreshList();
  });
  connect(form_->cbPath, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { PathChosen(form_->cbPath->itemText(i)); });
  // The path box's edit line is filtered so that Enter navigates and other keys clear the preview
  // (eventFilter).
  form_->cbPath->lineEdit()->installEventFilter(this);

  monitor_.SetNotifyFilter(dmcFileName | dmcDirName | dmcAttributes | dmcSize | dmcLastWrite);
  // Each monitor callback is queued to the event loop of this object's thread and runs there.
  monitor_.Post = [this](TDirMon::Callback c) {
    QMetaObject::invokeMethod(
        this, [c = std::move(c)] { c(); }, Qt::QueuedConnection);
  };
  monitor_.OnDirChange = [this] { OnFolderChanged(); };
  monitor_.OnError = [this](const std::string& caption, const std::string& text) {
    platform::MessageBox(form_, Q(caption), Q(text), platform::MB_ICONWARNING);
  };

  // A reduced preview is checked before every paint of the pane (fit, zoom and size changes all
  // repaint it).
  previewViewport_ = form_->Img1->viewport();
  // Paint events of the preview viewport pass through eventFilter, which schedules a resolution
  // check when a reduced preview has become too small.
  previewViewport_->installEventFilter(this);
  // The title's zoom follows the pane: resizing the window or the splitter changes a fitted zoom.
  form_->Img1->OnLayout = [this](TSavScrollBox&) { form_->UpdateTitle(); };
  // A language change only re-emits the header captions; row texts are read on each paint.
  AddLanguageHook(this, [this] { model_->HeadersChanged(); });
  ApplyDisplaySettings();
  SetViewStyle(std::clamp(Settings().ViewStyle, 0, 3));
}

TBrowser::~TBrowser() { Shutdown(); }

// The monitor and players are stopped first; the pane's layout hook is removed and the pane frozen
// before preview_, the buffer it was given, is freed.
void TBrowser::Shutdown() {
  monitor_.Stop();
  players_.CloseAll();
  if (form_ && form_->Img1) {
    form_->Img1->OnLayout = nullptr;
    form_->Img1->Freeze();
  }
  FreePixelBuffer(preview_);
  preview_ = TPixelBuffer{};
  previewShown_ = false;
  previewScale_ = 1;
}

void TBrowser::ConnectView(QAbstractItemView* view) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // The popup's enabled states are recomputed for the current row just before it opens.
  connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
    UpdatePopup();
    popup_->popup(view->viewport()->mapToGlobal(p));
  });
  connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenFocused(); });
  // A click previews even when it does not change the current row.
  connect(view, &QAbstractItemView::clicked, this, [this] { PreviewFocused(); });
  view->installEventFilter(this);
  // currentRowChanged is connected once only, through the tree's branch: the icon view shares
  // selection_, and a second connection would preview twice.
  if (view == form_->ListView) {
    connect(selection_, &QItemSelectionModel::currentRowChanged, this, [this] {
      if (!moving_) PreviewFocused();
    });
  }
}

QAbstractItemView* TBrowser::CurrentView() const {
  // Report style (3) uses the tree; styles 0..2 use the list view.
  if (viewStyle_ == 3) return form_->ListView;
  return iconView_;
}

// ----- toolbar and popup

void TBrowser::BuildToolbar() {
  QToolBar* bar = form_->ToolBar2;
  // Toolbar buttons take no focus on click, so the keyboard stays with the file list; the "Tag"
  // property holds the command number.
  auto add = [&](const char* name, const QIcon& icon, int tag, auto handler) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    connect(b, &QToolButton::clicked, this, handler);
    return b;
  };
  add("btnBrowse", ThemeIcon({"folder-open", "document-open"}, QStyle::SP_DirOpenIcon), 0, [this] {
    const QString dir = QFileDialog::getExistingDirectory(form_, LangQ(868), CurrentFolder());
    if (dir.isEmpty()) return;
    ClearPreview();
    // Folder paths kept by the browser end with '/', so one is added when the dialog gives none.
    GoToFolder(dir.endsWith('/') ? dir : dir + '/');
  });
  add("btnBack", ThemeIcon({"go-up"}, QStyle::SP_FileDialogToParent), 0, [this] { GoUp(); });
  add("ToolBRefr", ThemeIcon({"view-refresh"}, QStyle::SP_BrowserReload), 0, [this] { RefreshList(); });
  bar->addSeparator();
  const QIcon viewIcons[] = {ThemeIcon({"view-list-icons", "view-grid"}, QStyle::SP_FileDialogInfoView),
                             ThemeIcon({"view-list-compact", "view-app-grid"}, QStyle::SP_FileDialogListView),
                             ThemeIcon({"view-list", "view-list-text"}, QStyle::SP_FileDialogContentsView),
                             ThemeIcon({"view-list-details", "view-list-bullet"}, QStyle::SP_FileDialogDetailedView)};
  const char* viewNames[] = {"btnLargeIcons", "btnSmallIcons", "btnList", "btnReport"};
  for (int tag = 0; tag < 4; ++tag) {
    // Checkable; SetViewStyle checks the button of the active style.
    auto* b = add(viewNames[tag], viewIcons[tag], tag, [this, tag] { SetViewStyle(tag); });
    b->setCheckable(true);
  }
  bar->addSeparator();
  const char* fitNames[] = {"fit2", "fit1", "nofit"};
  const int fitTags[] = {2, 1, 3};
  const QIcon fitIcons[] = {ThemeIcon({"zoom-fit-best"}, QStyle::SP_TitleBarMaxButton),
                            ThemeIcon({"zoom-fit-width", "view-fullscreen"}, QStyle::SP_TitleBarNormalButton),
                            ThemeIcon({"zoom-original"}, QStyle::SP_TitleBarShadeButton)};
  for (int i = 0; i < 3; ++i) {
    const int tag = fitTags[i];
    // After the pane's fit command the needed picture size may have grown, so the resolution is
    // checked before the buttons and the title show the new state.
    auto* b = add(fitNames[i], fitIcons[i], tag, [this, tag] {
      form_->Img1->Command(tag);
      CheckPreviewResolution();
      UpdateFitButtons();
      form_->UpdateTitle();
    });
    b->setCheckable(true);
  }
  bar->addSeparator();
  add("ToolBSee", ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_DesktopIcon), 0, [this] { ShowViewer(); });
  bar->addSeparator();
  add("ToolB1", ThemeIcon({"insert-image", "list-add"}, QStyle::SP_FileDialogNewFolder), 0,
      [this] { AddSelectionToCollection(true); });
  add("ToolB2", ThemeIcon({"insert-link", "emblem-symbolic-link"}, QStyle::SP_FileLinkIcon), 0,
      [this] { AddSelectionToCollection(false); });
  add("ToolB3", ThemeIcon({"emblem-photos", "folder-pictures"}, QStyle::SP_FileDialogContentsView), 0,
      [this] { OpenCollection(); });
  // File commands: convert, copy, move, delete, rename (Tags 1..5).
  const char* fileNames[] = {"ToolB5", "ToolB6", "ToolB7", "ToolB8", "ToolB9"};
  const QIcon fileIcons[] = {ThemeIcon({"document-save-as"}, QStyle::SP_DialogSaveButton),
                             ThemeIcon({"edit-copy"}, QStyle::SP_FileDialogNewFolder),
                             ThemeIcon({"go-jump", "edit-cut"}, QStyle::SP_ArrowForward),
                             ThemeIcon({"edit-delete"}, QStyle::SP_TrashIcon),
                             ThemeIcon({"edit-rename", "document-edit"}, QStyle::SP_FileDialogDetailedView)};
  for (int tag = 1; tag <= 5; ++tag)
    add(fileNames[tag - 1], fileIcons[tag - 1], tag, [this, tag] { RunFileCommandOnSelection(tag); });
  add("ToolB4", ThemeIcon({"preferences-system", "configure"}, QStyle::SP_FileDialogInfoView), 0, [this] {
    ShowSettingsDialog(form_);
    // The settings dialog can change the background and the enlarge-small flag, so both are pushed
    // to the pane again.
    ApplyDisplaySettings();
  });
  UpdateFitButtons();
}

void TBrowser::UpdateFitButtons() {
  const int mode = form_->Img1->FitMode();
  const char* names[] = {"nofit", "fit1", "fit2"};
  // FitMode m checks names[m]; a mode outside 0..2 leaves every fit button unchecked.
  for (int m = 0; m < 3; ++m)
    if (auto* b = form_->findChild<QToolButton*>(names[m])) b->setChecked(m == mode);
}

void TBrowser::BuildPopup() {
  popup_ = new QMenu(form_);
  popup_->setObjectName("PpM1");
  // The actions are named so that UpdatePopup can look them up with findChild.
  auto* edit = popup_->addAction(QString());
  edit->setObjectName("N14");
  connect(edit, &QAction::triggered, this, [this] {
    const int row = CurrentRow();
    // The editor opens the focused entry only when it is a file.
    if (row >= 0 && !EntryIsFolder(list_, row)) form_->OpenEditor(Q(EntryPath(list_, row)));
  });
  auto* copy = popup_->addAction(QString());
  copy->setObjectName("N17");
  connect(copy, &QAction::triggered, this, [this] {
    // FullPreview decodes the file again at full size when the pane holds a reduced picture, so
    // the clipboard gets all pixels.
    if (!previewShown_) return;
    QImage image;
    BufferToBitmap32(FullPreview(), image);
    if (image.isNull()) {
      ShowMessageBox(LangQ(15), LangQ(504), platform::MB_ICONERROR);
      return;
    }
    QApplication::clipboard()->setImage(image.convertToFormat(QImage::Format_RGB32));
  });
  auto* print = popup_->addAction(QString());
  print->setObjectName("N20");
  connect(print, &QAction::triggered, this, [this] {
    if (previewShown_) PrintPictureBuffer(form_, FullPreview(), PreviewedFile());
  });
  popup_->addSeparator();
  const char* fileItems[] = {"N5c", "N6c", "N7c", "N8c", "N9c"};
  for (int tag = 1; tag <= 5; ++tag) {
    auto* item = popup_->addAction(QString());
    item->setObjectName(fileItems[tag - 1]);
    item->setProperty("Tag", tag);
    connect(item, &QAction::triggered, this, [this, tag] { RunFileCommandOnSelection(tag); });
  }
}

void TBrowser::RunFileCommandOnSelection(int tag) {
  SyncSelectionToEntries();
  std::vector<TCommandEntry> selection;
  // An empty folder means the volume list, and every command entry is then flagged as a volume.
  const bool volumes = list_.Folder.empty();
  for (int i = 0; i < model_->rowCount(); ++i) {
    const brwsfil& e = list_.Entries[static_cast<size_t>(i)];
    // Only entries marked by SyncSelectionToEntries count, and ".." is never passed to a command.
    if (!e.Selected || e.Sr.Name == "..") continue;
    std::string path = EntryPath(list_, i);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    selection.push_back({path, volumes});
  }
  // The list is relisted only when FileCommand returns true.
  if (FileCommand(form_, tag, selection, !volumes)) RefreshList();
}

void TBrowser::UpdatePopup() {
  const int row = CurrentRow();
  // Copy, edit and print need the focused row to be a picture file, not a folder.
  const bool picture = row >= 0 && !EntryIsFolder(list_, row) && IsPictureFile(list_.Entries[row].Sr.Name);
  if (auto* copy = popup_->findChild<QAction*>("N17")) copy->setEnabled(picture && previewShown_);
  if (auto* edit = popup_->findChild<QAction*>("N14")) edit->setEnabled(picture);
  if (auto* print = popup_->findChild<QAction*>("N20")) {
    print->setVisible(PrintingInstalled());
    // Print is hidden when printing is not installed and disabled while printing is busy or no
    // preview is shown.
    print->setEnabled(picture && previewShown_ && !PrintingBusy());
  }
  UpdateOpenWithMenu(popup_, row >= 0 && !EntryIsFolder(list_, row) ? Q(EntryPath(list_, row)) : QString());
}

void TBrowser::SetViewStyle(int style) {
  style = std::clamp(style, 0, 3);
  // The current row is taken before the switch and made current again after the reset, without
  // touching the selection.
  const int row = CurrentRow();
  viewStyle_ = style;
  Settings().ViewStyle = style;
  model_->SetReportView(style == 3);
  const char* names[] = {"btnLargeIcons", "btnSmallIcons", "btnList", "btnReport"};
  for (int t = 0; t < 4; ++t)
    if (auto* b = form_->findChild<QToolButton*>(names[t])) b->setChecked(t == style);
  if (style == 3) {
    iconView_->hide();
    form_->ListView->show();
  } else {
    // For the small-icon and list styles the tree's first column is widened to at least 150 px.
    if ((style == 1 || style == 2) && form_->ListView->header()->sectionSize(0) < 150)
      form_->ListView->header()->resizeSection(0, 150);
    iconView_->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
    iconView_->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
    iconView_->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    iconView_->setWrapping(true);
    // Only large icons get a fixed 96×64 grid; an empty size turns the grid off.
    iconView_->setGridSize(style == 0 ? QSize(96, 64) : QSize());
    iconView_->setSpacing(style == 0 ? 4 : 1);
    form_->ListView->hide();
    iconView_->show();
  }
  // The reset comes after SetReportView so captions and the details column are read in the new
  // mode.
  model_->Reset();
  if (row >= 0) SetCurrentRow(row, false);
}

// ----- focus and selection

int TBrowser::CurrentRow() const {
  const QModelIndex i = selection_->currentIndex();
  // -1 when there is no current index or it lies past the model's rows.
  return i.isValid() && i.row() < model_->rowCount() ? i.row() : -1;
}

void TBrowser::SetCurrentRow(int row, bool select) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex idx = model_->index(row, 0);
  // With select false only the current row moves; the selection stays as it is.
  const auto flags = select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                            : QItemSelectionModel::NoUpdate;
  selection_->setCurrentIndex(idx, flags);
  CurrentView()->scrollTo(idx);
}

void TBrowser::SyncSelectionToEntries() {
  // Every flag is cleared first, then set from the selected rows; rows past Entries are ignored.
  for (auto& e : list_.Entries) e.Selected = 0;
  for (const QModelIndex& i : selection_->selectedRows())
    if (i.row() < static_cast<int>(list_.Entries.size()))
      list_.Entries[static_cast<size_t>(i.row())].Selected = 1;
}

void TBrowser::RestoreSelection() {
  QItemSelection sel;
  for (int i = 0; i < model_->rowCount(); ++i)
    if (list_.Entries[static_cast<size_t>(i)].Selected) sel.select(model_->index(i, 0), model_->index(i, 2));
  // ClearAndSelect replaces whatever the views had selected.
  selection_->select(sel, QItemSelectionModel::ClearAndSelect);
}

QString TBrowser::CurrentFolder() const { return Q(list_.Folder); }

QString TBrowser::CurrentEntryPath() const {
  const int row = CurrentRow();
  return row < 0 ? QString() : Q(EntryPath(list_, row));
}

const brwsfil* TBrowser::ShellItem(int index) const {
  if (index < 0 || index >= static_cast<int>(list_.Entries.size())) return nullptr;
  return &list_.Entries[static_cast<size_t>(index)];
}

bool TBrowser::FocusEntry(const QString& filePath) {
  // The absolute form of the path is compared with each entry's path; the first match becomes
  // current and the only selection, with moving_ set so this move does not preview.
  const std::string wanted = S(QFileInfo(filePath).absoluteFilePath());
  for (int i = 0; i < model_->rowCount(); ++i) {
    if (EntryPath(list_, i) == wanted) {
      moving_ = true;
      SetCurrentRow(i, true);
      moving_ = false;
      return true;
    }
  }
  return false;
}

// Starts decoding the start folder's first picture on a worker before the window shows, using the
// same sort and filter settings as the listing.
void TBrowser::PrepareStart(const QString& folder, QSize pane) {
  TStartPreviewJob job;
  job.Folder = S(folder);
  TakeListingSettings(job.Listing);
  // The pane is not laid out before the window shows: it is taken as large as the frame expects
  // it, so that the picture comes out at least as large as the pane will need.
  TDisplayLayoutInput box = PreviewBox();
  box.ClientWidth = std::max(box.ClientWidth, pane.width());
  box.ClientHeight = std::max(box.ClientHeight, pane.height());
  // The lambda captures a copy of the layout input and calls NeededPictureSize only, so the worker
  // thread never reads the pane.
  job.Needed = [box](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    NeededPictureSize(box, w, h, nw, nh);
  };
  job.BestQuality = true;
  startPreview_.Start(std::move(job));
  icons_.Prepare(S(folder));
}

void TBrowser::FocusFirstEntry() {
  moving_ = true;
  SetCurrentRow(0, true);
  moving_ = false;
}

void TBrowser::OpenFocusedAtStart() {
  const int row = CurrentRow();
  if (row < 0) return;
  const std::string& name = list_.Entries[static_cast<size_t>(row)].Sr.Name;
  const TFileKind kind = FileKindOf(name);
  // A file of a known kind is opened after the event loop has turned (singleShot 0); a picture is
  // previewed first so the pane shows it meanwhile.
  if (!EntryIsFolder(list_, row) && kind != TFileKind::Other) {
    if (kind == TFileKind::Picture) PreviewFocused();
    QTimer::singleShot(0, this, [this] { OpenFocused(); });
  } else {
    PreviewFocused();
  }
}

void TBrowser::SelectAllFiles() {
  QItemSelection sel;
  // Folders, and thereby "..", are left out.
  for (int i = 0; i < model_->rowCount(); ++i)
    if (!EntryIsFolder(list_, i)) sel.select(model_->index(i, 0), model_->index(i, 2));
  selection_->select(sel, QItemSelectionModel::ClearAndSelect);
}

void TBrowser::SelectAllEntries() {
  QItemSelection sel;
  // Everything but the ".." entry is selected, folders included.
  for (int i = 0; i < model_->rowCount(); ++i)
    if (list_.Entries[static_cast<size_t>(i)].Sr.Name != "..")
      sel.select(model_->index(i, 0), model_->index(i, 2));
  selection_->select(sel, QItemSelectionModel::ClearAndSelect);
}

void TBrowser::InvertSelection() {
  if (model_->rowCount() == 0) return;
  // Toggles every row, ".." included, across all three columns.
  QItemSelection all(model_->index(0, 0), model_->index(model_->rowCount() - 1, 2));
  selection_->select(all, QItemSelectionModel::Toggle);
}

// ----- listing

void TBrowser::GoToFolder(const QString& folder) {
  // Details ticking stops so it does not run over rows of the previous listing; moving_ keeps the
  // relist's selection changes from previewing.
  moving_ = true;
  form_->Tim1->stop();
  const std::string previous = list_.Folder;
  TakeListingSettings(list_);
  ListFolderAsShown(list_, S(folder));
  WatchFolder();
  // A new folder starts with nothing selected.
  for (auto& e : list_.Entries) e.Selected = 0;
  model_->Reset();

  // Only real folders go into the history, never the volume list.
  if (!list_.Folder.empty()) AddToHistory(Q(list_.Folder));

  // Going up: the folder we came from becomes the focused entry.
  int focus = 0;
  if (!previous.empty()) {
    std::string came = previous;
    while (came.size() > 1 && came.back() == '/') came.pop_back();
    for (int i = 0; i < model_->rowCount(); ++i) {
      std::string p = EntryPath(list_, i);
      while (p.size() > 1 && p.back() == '/') p.pop_back();
      if (p == came && list_.Entries[static_cast<size_t>(i)].Sr.Name != "..") {
        focus = i;
        break;
      }
    }
  }
  SetCurrentRow(focus, true);
  moving_ = false;
  // Details are read from row 0 of the new listing.
  StartDetails();
}

void TBrowser::WatchFolder() {
  monitor_.Stop();
  // Nothing is watched for the volume list, a path that is no folder, a path starting with "//",
  // or a listing of at most one entry whose folder has no entries at all.
  if (list_.Folder.empty()) return;
  const QString folder = Q(list_.Folder);
  const QFileInfo info(folder);
  if (!info.isDir() || folder.startsWith("//")) return;
  if (list_.Count <= 1 &&
      QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    return;
  for (const auto& v : volumes_.Volumes()) {
    // No watch inside a network volume, unless that volume's root is "/".
    if (v.Kind == TVolumeKind::Network && list_.Folder.rfind(v.Root, 0) == 0 && v.Root != "/") return;
  }
  monitor_.SetDirectory(list_.Folder);
  // A failure to start watching is swallowed: the folder is then shown without change notices.
  try {
    monitor_.Start();
  } catch (const std::exception&) {
  }
}

// Watching stops at the first notice so a burst of changes gives one refresh; RefreshList starts
// watching again through WatchFolder.
void TBrowser::OnFolderChanged() {
  changePending_ = true;
  monitor_.Stop();
  form_->TimUpdt->start();
}

void TBrowser::AddToHistory(const QString& folder) {
  QComboBox* box = form_->cbPath;
  // A folder already in the history is selected, not added twice; a new one is inserted at the top
  // only when it exists.
  const int at = box->findText(folder);
  if (at >= 0) {
    box->setCurrentIndex(at);
    return;
  }
  if (!QFileInfo(folder).isDir()) return;
  box->insertItem(0, folder);
  box->setCurrentIndex(0);
}

void TBrowser::PathChosen(const QString& text) {
  ClearPreview();
  // The typed text is trimmed and given a trailing '/'; anything that is no existing folder is
  // ignored, though the preview is already cleared.
  QString folder = text.trimmed();
  if (folder.isEmpty()) return;
  if (!folder.endsWith('/')) folder += '/';
  if (QFileInfo(folder).isDir()) GoToFolder(folder);
}

void TBrowser::GoUp() {
  if (!list_.Folder.empty()) {
    ClearPreview();
    // The listing is asked for "<folder>.."; from the volume list, going up lists the volume list
    // again.
    GoToFolder(Q(list_.Folder) + "..");
  } else {
    GoToFolder(QString());
  }
}

// Relists in place, keeping selection, focus and, where possible, the preview; for the volume list
// it relists the drives; a folder that has vanished sends the browser to its nearest existing
// ancestor.
void TBrowser::RefreshList() {
  form_->Tim1->stop();
  const QString focused = CurrentEntryPath();
  SyncSelectionToEntries();
  if (list_.Folder.empty()) {
    moving_ = true;
    ListDrives(list_);
    model_->Reset();
    RestoreSelection();
    FocusEntry(focused);
    moving_ = false;
    StartDetails();
    return;
  }
  if (!QFileInfo(Q(list_.Folder)).isDir()) {
    ClearPreview();
    QDir up(Q(list_.Folder));
    // QDir::cdUp fails when the parent does not exist, so the path is then cut at its last '/' by
    // hand: "/a/b/c" becomes "/a/b", then "/a", until a folder exists or the root is reached.
    while (!up.exists() && !up.isRoot()) {
      if (!up.cdUp()) {
        const QString path = up.absolutePath();
        // At least one character is kept, so "/a" becomes "/".
        up.setPath(path.left(std::max<qsizetype>(1, path.lastIndexOf('/'))));
      }
    }
    if (up.exists())
      GoToFolder(up.absolutePath().endsWith('/') ? up.absolutePath() : up.absolutePath() + '/');
    else
      GoToFolder(QString());
    return;
  }
  moving_ = true;
  WatchFolder();
  // The entries are reread, then filtered and sorted with the listing's settings.
  RefreshFolder(list_);
  FilterList(list_);
  SortList(list_);
  model_->Reset();
  RestoreSelection();
  // The focused entry becomes current again; when it is gone, or the previewed file changed on
  // disk (its details are pending again), the preview goes.
  bool keepPreview = false;
  for (int i = 0; i < model_->rowCount(); ++i) {
    const QString path = Q(EntryPath(list_, i));
    // NoUpdate makes the old focused entry current again without changing the restored selection.
    if (!focused.isEmpty() && path == focused)
      selection_->setCurrentIndex(model_->index(i, 0), QItemSelectionModel::NoUpdate);
    if (!previewedFile_.isEmpty() && path == previewedFile_)
      keepPreview = path == focused && !list_.Entries[static_cast<size_t>(i)].Pending;
  }
  const bool stillThere = keepPreview;
  if (!stillThere && !previewedFile_.isEmpty()) ClearPreview();
  moving_ = false;
  changePending_ = false;
  // The viewport is repainted so rows whose data changed without a reset signal show their new
  // state.
  CurrentView()->viewport()->update();
  StartDetails();
}

// ----- previews

void TBrowser::ClearPreview() {
  // The pane is frozen and cleared before the buffer it shows is freed.
  form_->Img1->Freeze();
  form_->Img1->ClearPicture();
  FreePixelBuffer(preview_);
  preview_ = TPixelBuffer{};
  previewShown_ = false;
  previewScale_ = 1;
  previewedFile_.clear();
  form_->UpdateTitle();
}

TDisplayLayoutInput TBrowser::PreviewBox() const {
  const TSavScrollBox* box = form_->Img1;
  TDisplayLayoutInput in;
  const QSize client = box->viewport()->size();
  in.ClientWidth = client.width();
  in.ClientHeight = client.height();
  // Scroll bars count as shown only when their policy is AlwaysOn.
  in.HBarShown = box->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  in.VBarShown = box->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  in.BarExtent = box->ScrollBarExtent();
  in.FitMode = box->FitMode();
  in.Zoom = box->Zoom();
  in.IncrSmall = box->IncrSmall();
  in.Centre = box->Centre();
  return in;
}

void TBrowser::PreviewNeed(uint32_t width, uint32_t height, uint32_t& needWidth, uint32_t& needHeight) const {
  NeededPictureSize(PreviewBox(), width, height, needWidth, needHeight);
}

void TBrowser::CheckPreviewResolution() {
  resolutionCheckPending_ = false;
  // Full previews (scale 1) never need a second decode.
  if (!previewShown_ || previewScale_ == 1 || previewedFile_.isEmpty()) return;
  uint32_t needW = 0, needH = 0;
  PreviewNeed(previewTrueWidth_, previewTrueHeight_, needW, needH);
  // A preview still large enough stays: with a true 4000×3000 picture and a pane that needs
  // 1000×750, a 500×375 preview is decoded again, a 1000×750 one is not.
  if (preview_.Width >= needW && preview_.Height >= needH) return;
  SetJpegBestQuality(true);
  TPixelBuffer pic;
  int scale = 1;
  const TPictureInfo before = LastPictureInfo();
  LoadPictureForView(
      S(previewedFile_), pic,
      [this](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) { PreviewNeed(w, h, nw, nh); }, &scale);
  // The shared picture info is put back as it was before the decode.
  LastPictureInfo() = before;
  // A failed decode keeps the smaller preview on screen.
  if (pic.Empty()) return;
  form_->Img1->Freeze();
  FreePixelBuffer(preview_);
  preview_ = pic;
  // The true size from the first decode stays; only the buffer and its scale change.
  previewScale_ = scale;
  form_->Img1->SetPicture(preview_, false);
  form_->UpdateTitle();
}

// A reduced preview is replaced by a full decode; if that fails, the reduced buffer is returned.
const TPixelBuffer& TBrowser::FullPreview() {
  if (previewShown_ && previewScale_ != 1 && !previewedFile_.isEmpty()) {
    SetJpegBestQuality(true);
    TPixelBuffer pic;
    const TPictureInfo before = LastPictureInfo();
    LoadPicture(S(previewedFile_), pic);
    LastPictureInfo() = before;
    if (!pic.Empty()) {
      form_->Img1->Freeze();
      FreePixelBuffer(preview_);
      preview_ = pic;
      previewScale_ = 1;
      form_->Img1->SetPicture(preview_, false);
      form_->UpdateTitle();
    }
  }
  return preview_;
}

bool TBrowser::PreviewTitle(QString& zoomText, QSize& size) const {
  if (!previewShown_ || !form_->Img1->HasPicture()) return false;
  zoomText = form_->Img1->ZoomText();
  // A full preview, or one of unknown true width, shows the buffer's own size.
  if (previewScale_ == 1 || previewTrueWidth_ == 0) {
    size = QSize(static_cast<int>(preview_.Width), static_cast<int>(preview_.Height));
    return true;
  }
  // The pane holds a reduced picture: its ratio and size are those of the true picture.
  const TDisplayLayout& layout = form_->Img1->Layout();
  if (layout.HasPicture && (layout.FitMode == 1 || layout.FitMode == 2))
    zoomText = QString::number(int64_t{layout.DisplayWidth} * 100 / previewTrueWidth_) + "%";
  size = QSize(static_cast<int>(previewTrueWidth_), static_cast<int>(previewTrueHeight_));
  return true;
}

void TBrowser::PreviewFocused() {
  const int row = CurrentRow();
  if (row < 0) return;
  const QString path = Q(EntryPath(list_, row));
  // Focusing the file already previewed does nothing.
  if (previewShown_ && path == previewedFile_) return;
  ClearPreview();
  const std::string& name = list_.Entries[static_cast<size_t>(row)].Sr.Name;
  // The pane is cleared first, so a folder or a file that is no picture leaves it empty.
  if (EntryIsFolder(list_, row) || !IsPictureFile(name)) return;
  if (!QFileInfo::exists(path)) {
    platform::Beep();
    return;
  }
  // Settle comes before the decode so the start-preview worker either finishes this very file or
  // stops taking processor time.
  startPreview_.Settle(S(path));
  SetJpegBestQuality(true);
  TPixelBuffer pic;
  int scale = 1;
  bool fromCache = false;
  // The pane shows the picture reduced, so a JPEG is decoded only as large as the pane needs. A
  // reduced picture goes into the cache after the pane has it (below): its copy is no part of the
  // wait.
  LoadPictureForView(
      S(path), pic, [this](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) { PreviewNeed(w, h, nw, nh); },
      &scale, false, &fromCache);
  // Nothing decoded: the pane stays cleared and the row's details are left alone.
  if (pic.Empty()) return;
  const TPictureInfo& info = LastPictureInfo();
  // The declared dimensions go into the plural text clamped to INT32_MAX; this branch replaces the
  // ordinary details written at the end.
  if (info.Error == TLoadError::PixelLimit) {
    // Refused unread: the pane shows the error picture and the details say why.
    brwsfil& e = list_.Entries[static_cast<size_t>(row)];
    e.Details = LangPluralQ(46, static_cast<int>(std::min<uint64_t>(info.DeclaredWidth, INT32_MAX)),
                            static_cast<int>(std::min<uint64_t>(info.DeclaredHeight, INT32_MAX)))
                    .toStdString();
    e.Pending = 0;
    model_->RowChanged(row);
  }
  preview_ = pic;
  previewShown_ = true;
  previewScale_ = scale;
  // A reduced picture's true size comes from the picture info, a full one's from the buffer.
  previewTrueWidth_ = scale == 1 ? pic.Width : info.Width;
  previewTrueHeight_ = scale == 1 ? pic.Height : info.Height;
  previewedFile_ = path;
  form_->Img1->SetPicture(preview_, true);
  form_->UpdateTitle();
  if (scale != 1 && !fromCache) {
    // The cache insert runs after the pane has shown the picture, and only if the same file is
    // still shown at the same scale.
    QTimer::singleShot(0, this, [this, path, scale, depth = info.Depth, w = info.Width, h = info.Height] {
      if (previewShown_ && previewedFile_ == path && previewScale_ == scale && !preview_.Empty())
        PictureCache().InsertScaled(S(path), preview_, depth, scale, w, h);
    });
  }
  if (info.Error == TLoadError::PixelLimit) return;
  brwsfil& e = list_.Entries[static_cast<size_t>(row)];
  // The details line is filled from this decode, so the timer need not read this entry.
  e.Details = PictureSizeText(info.Width, info.Height, info.Depth, info.TypeName);
  e.Pending = 0;
  model_->RowChanged(row);
}

// ----- details

bool TBrowser::DetailsAllowedHere() const {
  const TSettings& s = Settings();
  // The volume list follows the fixed-disk setting.
  if (list_.Folder.empty()) return s.InfoOnFixed != 0;
  switch (platform::VolumeKindOf(Q(list_.Folder))) {
    case platform::TVolumeKind::Cd:
      return s.InfoOnCD != 0;
    case platform::TVolumeKind::Removable:
      return s.InfoOnRemovable != 0;
    case platform::TVolumeKind::Fixed:
      break;
  }
  // Fixed volumes use InfoOnFixed.
  return s.InfoOnFixed != 0;
}

void TBrowser::StartDetails() {
  detailsCursor_ = 0;
  // Ticks every 15 ms while details are allowed here.
  if (DetailsAllowedHere())
    form_->Tim1->start(15);
  else
    form_->Tim1->stop();
}

void TBrowser::DetailsTick() {
  // The time budget in ms: 10 on the first tick (cursor at 0), 400 while the window is active, 30
  // otherwise.
  const int budget = detailsCursor_ == 0 ? 10 : (form_->isActiveWindow() ? 400 : 30);
  QElapsedTimer clock;
  clock.start();
  const int count = model_->rowCount();
  if (count == 0 || detailsCursor_ >= count) {
    form_->Tim1->stop();
    return;
  }
  QAbstractItemView* view = CurrentView();
  // The topmost visible row; -1 when none is shown, treated as 0 below.
  const int top = view->indexAt(QPoint(1, 1)).row();
  // The pending entries are read a batch at a time, the pictures' header probes on both cores; the
  // budget is checked after each batch (a batch of 64 JPEGs takes a millisecond or two).
  static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
  std::vector<int> batch;
  while (detailsCursor_ < count) {
    batch.clear();
    // A batch takes up to 64 pending rows; the cursor also moves past rows that are not pending.
    while (detailsCursor_ < count && batch.size() < 64) {
      const int i = detailsCursor_++;
      if (list_.Entries[static_cast<size_t>(i)].Pending) batch.push_back(i);
    }
    const std::vector<std::string> details = GatherEntriesDetails(list_, batch, threads);
    for (size_t k = 0; k < batch.size(); ++k) {
      const int i = batch[k];
      brwsfil& e = list_.Entries[static_cast<size_t>(i)];
      e.Pending = 0;
      // Folder rows, volume rows among them, keep their details.
      if (!EntryIsFolder(list_, i)) e.Details = details[k];  // volume rows keep their type
      // Only report view shows details, and only rows from the top visible one to 100 below it are
      // repainted.
      if (viewStyle_ == 3 && i >= std::max(0, top) && i <= std::max(0, top) + 100) model_->RowChanged(i);
    }
    // Out of budget: the timer keeps running and the next tick resumes at detailsCursor_.
    if (clock.elapsed() >= budget) return;
  }
  // Every row is done, so ticking stops.
  form_->Tim1->stop();
}

void TBrowser::ApplyDisplaySettings() {
  form_->Img1->SetBackgr(Settings().BackColour);
  form_->Img1->SetIncrSmall(Settings().EnlargeSmall != 0);
}

// ----- opening

void TBrowser::OpenFocused() {
  const int row = CurrentRow();
  if (row < 0) return;
  const brwsfil& e = list_.Entries[static_cast<size_t>(row)];
  const QString path = Q(EntryPath(list_, row));
  if (EntryIsFolder(list_, row)) {
    if (e.Sr.Name == "..") {
      GoUp();
      return;
    }
    // Outside the volume list, a folder that no longer exists is not entered.
    if (!list_.Folder.empty() && !QFileInfo(path).isDir()) return;
    ClearPreview();
    GoToFolder(path.endsWith('/') ? path : path + '/');
    return;
  }
  switch (FileKindOf(e.Sr.Name)) {
    case TFileKind::Picture:
      ShowViewer();
      break;
    case TFileKind::Video:
    case TFileKind::Audio:
      PlayFocused();
      break;
    case TFileKind::PluginType:
      OpenInPlugin(S(path));
      break;
    default:
      break;
  }
}

TPictureList TBrowser::CollectPictures(bool forViewer) {
  SyncSelectionToEntries();
  TFolderProgress progress(form_);
  // Selection flags are synced first because the collection reads them from the entries.
  return ::CollectPictures(list_, forViewer, S(previewedFile_), &progress);
}

void TBrowser::AddSelectionToCollection(bool pictures) {
  // JPEG quality is chosen before the collection.
  SetJpegBestQuality(pictures);  // the add dialog decodes with the same choice
  // The window is disabled while the walk may pump events.
  form_->setEnabled(false);
  const TPictureList list = CollectPictures(false);
  form_->setEnabled(true);
  if (list.Paths.empty()) return;
  // One picture that is also the preview is handed over from the full preview instead of being
  // read again.
  if (list.Paths.size() == 1 && previewShown_ && list.Paths.front() == S(previewedFile_)) {
    AddPictureToCollection(FullPreview(), pictures, previewedFile_);
    return;
  }
  QStringList files;
  for (const std::string& p : list.Paths) files << Q(p);
  AddFilesToCollection(files, pictures);
}

QStringList TBrowser::SelectedPictures() {
  form_->setEnabled(false);
  const TPictureList list = CollectPictures(false);
  form_->setEnabled(true);
  QStringList files;
  for (const std::string& p : list.Paths) files << Q(p);
  return files;
}

void TBrowser::OpenCollection() {
  if (CollectionWindowOpen()) return;
  OpenCollectionWindow();
  ApplyDisplaySettings();
}

void TBrowser::ShowViewer() {
  // Nothing happens while the viewer is busy.
  if (ViewerBusy()) return;
  // Selected folders are walked, and a walk that takes a while shows its progress and lets events
  // through: the window is disabled meanwhile. Files alone are collected with no event between,
  // and disabling every widget of the window and enabling it again costs the open a millisecond.
  bool walks = false;
  for (const QModelIndex& i : selection_->selectedRows())
    walks = walks || (i.row() < static_cast<int>(list_.Entries.size()) && EntryIsFolder(list_, i.row()));
  if (walks) form_->setEnabled(false);
  const TPictureList pictures = CollectPictures(true);
  if (walks) form_->setEnabled(true);
  if (pictures.Paths.empty()) return;

  TFormPrev& viewer = FormPrev();
  viewer.First = 1;
  viewer.Last = static_cast<int>(pictures.Paths.size());
  // The viewer counts from 1: a StartIndex of 0 gives 1, and no start index also gives 1.
  viewer.Current = pictures.StartIndex >= 0 ? pictures.StartIndex + 1 : 1;
  viewer.SourceMode = 0;
  const std::string previewed = S(previewedFile_);
  // The viewer shows pixels 1 : 1: only a full preview is handed on; a reduced one is left alone
  // and the viewer decodes the file for itself (reduced first when that is quicker).
  const bool shown = previewShown_ && previewScale_ == 1;
  // The preview is passed on only when it is full size; otherwise an empty buffer is captured.
  const TPixelBuffer preview = shown ? preview_ : TPixelBuffer{};
  // The next and the previous picture are decoded ahead while one is shown; the worker ends (a
  // decode under way is cancelled) when the viewer lets go of this source.
  auto ahead = std::make_shared<TPicturePrefetcher>();
  // Wishes the neighbours n + 1 and n − 1 that lie within 1..count, except the previewed file when
  // its full preview is handed on: with n = 1 and 5 pictures only 2 is wished.
  auto wishesAround = [paths = pictures.Paths, previewed, shown](int n) {
    const auto count = static_cast<int>(paths.size());
    std::vector<TPrefetchJob> wishes;
    for (const int m : {n + 1, n - 1}) {
      if (m < 1 || m > count) continue;
      const std::string& p = paths[static_cast<size_t>(m - 1)];
      if (shown && p == previewed) continue;
      wishes.push_back({p, PictureTypeIndex(p), JpegBestQuality()});
    }
    return wishes;
  };
  // A big JPEG comes reduced first; the neighbours are decoded ahead only once its full decode is in,
  // so that the two never compete.
  viewer.Reduced = [paths = pictures.Paths, previewed, shown, ahead, wishesAround](
                       int n, const TNeededSize& needed, TViewerPicture& out) {
    const std::string& path = paths[static_cast<size_t>(n - 1)];
    // False for the full previewed picture, so Source serves it without a decode.
    if (shown && path == previewed) return false;
    int depth = 0;
    if (ahead->Obtain(path, out.Picture, &depth)) {
      // A prefetched buffer comes with no decode here, so the shared picture info is rebuilt from
      // its size, depth and type.
      TPictureInfo& info = LastPictureInfo();
      info = TPictureInfo{};
      info.Width = out.Picture.Width;
      info.Height = out.Picture.Height;
      info.Depth = depth;
      info.TypeName = TypeNameOf(PictureTypeIndex(path));
      out.FileName = Q(path);
      ahead->Want(wishesAround(n));
      return true;
    }
    if (!LoadPictureForViewer(path, needed, out)) return false;
    // With a reduced picture the neighbours are wished only once OnFull runs.
    out.OnFull = [ahead, wishes = wishesAround(n)] { ahead->Want(wishes); };
    return true;
  };
  viewer.Source = [paths = pictures.Paths, previewed, preview, shown, ahead, wishesAround](
                      int n, QString& name, TPixelBuffer& pic, bool& owned) {
    const std::string& path = paths[static_cast<size_t>(n - 1)];
    name = Q(path);
    int depth = 0;
    const bool fromPreview = shown && path == previewed;
    const bool decoded = !fromPreview && ahead->Obtain(path, pic, &depth);
    ahead->Want(wishesAround(n));
    if (fromPreview) {
      // owned is false: the buffer stays the browser's, and the viewer must not free it.
      pic = preview;  // served from the preview, which the browser keeps
      owned = false;
      return;
    }
    if (decoded) {
      TPictureInfo& info = LastPictureInfo();
      info.Width = pic.Width;
      info.Height = pic.Height;
      info.Depth = depth;
      info.TypeName = TypeNameOf(PictureTypeIndex(path));
    } else {
      LoadPicture(path, pic);
    }
    owned = true;
  };
  const QString folderBefore = Q(list_.Folder);
  form_->hide();
  // ViewerRunner, when set, takes the place of Execute.
  if (ViewerRunner)
    ViewerRunner(viewer);
  else
    viewer.Execute();
  const QString chosen = viewer.FileName();
  const bool accepted = viewer.Accepted;
  // Clearing both callbacks releases what they captured, the path list and the prefetcher among
  // them.
  viewer.Source = nullptr;
  viewer.Reduced = nullptr;

  if (accepted && !chosen.isEmpty()) {
    const QFileInfo info(chosen);
    const QString folder =
        info.absolutePath().endsWith('/') ? info.absolutePath() : info.absolutePath() + '/';
    // A picture in another folder makes the browser list that folder first.
    if (folder != folderBefore) GoToFolder(folder);
    moving_ = true;
    int selectedCount = 0;
    for (const auto& e : list_.Entries) selectedCount += e.Selected ? 1 : 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
      if (Q(EntryPath(list_, i)) == info.absoluteFilePath()) {
        // With several entries selected the chosen picture is added to the selection; otherwise it
        // becomes the only selection.
        selection_->setCurrentIndex(model_->index(i, 0),
                                    selectedCount > 1
                                        ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                        : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        CurrentView()->scrollTo(model_->index(i, 0));
        break;
      }
    }
    moving_ = false;
    form_->show();
    CurrentView()->setFocus();
    // Previewed after moving_ is cleared, so the chosen picture shows in the pane.
    PreviewFocused();
  }
  form_->show();
  CurrentView()->setFocus();
}

bool TBrowser::PlayFocused() {
  // No new player once the player list is full.
  if (players_.Full()) return false;
  const int row = CurrentRow();
  const QString path = row >= 0 ? Q(EntryPath(list_, row)) : QString();
  const TFileKind kind =
      row >= 0 ? FileKindOf(list_.Entries[static_cast<size_t>(row)].Sr.Name) : TFileKind::Other;
  // Only an existing audio or video file is played; anything else gets the information box.
  if ((kind != TFileKind::Audio && kind != TFileKind::Video) || !QFileInfo::exists(path)) {
    ShowMessageBox(LangQ(18), LangQ(19), platform::MB_ICONINFORMATION);
    return false;
  }
  // With PlayerOwnedByMain the main form owns the player; otherwise it has no owner and players_
  // tracks it.
  const bool owned = Settings().PlayerOwnedByMain != 0;
  TMediaPlayerWindow* player = NewMediaPlayerWindow(path, owned ? form_ : nullptr);
  if (!player) return false;
  const std::string name = list_.Entries[static_cast<size_t>(row)].Sr.Name;
  // A player can report after the browser is gone (it closes later than the browser at shutdown).
  player->OnLoaded = [self = QPointer<TBrowser>(this), this, path, name, kind](TMediaPlayerWindow& p) {
    if (p.Failed()) {
      p.close();
      return;
    }
    if (!self) return;
    // Builds "<duration> [<width>x<height>] <ext>" from whole seconds; "mpg" and "mpeg" both read
    // "mpeg".
    QString text = Q(DurationText(p.LengthMs() / 1000)) + " ";
    if (kind == TFileKind::Video) {
      const QSize sz = p.VideoSize();
      text += QString::number(sz.width()) + "x" + QString::number(sz.height()) + " ";
    }
    QString format = Q(LowerExtension(name));
    if (format == "mpg" || format == "mpeg") format = "mpeg";
    text += format;
    for (int i = 0; i < model_->rowCount(); ++i) {
      if (Q(EntryPath(list_, i)) != path) continue;
      brwsfil& e = list_.Entries[static_cast<size_t>(i)];
      // The player's text replaces the details only when it is longer than what the row already
      // has.
      if (text.size() > static_cast<int>(Q(e.Details).size())) e.Details = S(text);
      model_->RowChanged(i);
    }
  };
  player->show();
  if (!owned) players_.Add(player);
  return true;
}

// ----- keys

bool TBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == previewViewport_.data() && event->type() == QEvent::Paint) {
    // At most one check is queued (resolutionCheckPending_), and only for a reduced preview
    // smaller than the pane now needs; the paint itself goes on unchanged.
    if (previewShown_ && previewScale_ != 1 && !resolutionCheckPending_) {
      uint32_t needW = 0, needH = 0;
      PreviewNeed(previewTrueWidth_, previewTrueHeight_, needW, needH);
      if (preview_.Width < needW || preview_.Height < needH) {
        resolutionCheckPending_ = true;
        QTimer::singleShot(0, this, [this] { CheckPreviewResolution(); });
      }
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // In the path edit, Enter navigates and any other key clears the preview and is passed on to the
  // edit.
  if (watched == form_->cbPath->lineEdit()) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      PathChosen(form_->cbPath->currentText());
      return true;
    }
    ClearPreview();
    return false;
  }
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Keys with Shift, Ctrl or Alt are left to the views.
  if (mods != Qt::NoModifier) return QObject::eventFilter(watched, event);
  switch (key->key()) {
    case Qt::Key_Backspace:
      // Backspace is consumed even in the volume list, where it does nothing.
      if (!list_.Folder.empty()) GoUp();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OpenFocused();
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

// The form owns the browser from here on through the unique_ptr.
void InstallBrowser(TMainFrame* form) { form->SetBrowserPart(std::make_unique<TBrowser>(form)); }
