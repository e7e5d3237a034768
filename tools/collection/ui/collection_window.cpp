/*
 * Runs the collection window: a scrolled grid of thumbnails, one cell per collection entry
 * numbered row by row from 1, with a toolbar whose buttons and menus turn the held keys and the
 * current cell into an operation set and then act on it. TCollGrid only knows rows, columns, the
 * top row and the selected cell; it draws the grid lines and hands each visible cell, key and
 * mouse event to callbacks that TFormColl installs. TFormColl derives the column and row counts
 * from the thumbnail size in the settings and the viewport size in Relayout, which each change of
 * the collection calls afterwards. Free functions give the rest of the program the window, entry
 * picking, picture choosing and the access table installed by InstallCollection, and the open flag
 * keeps the modal window from being started twice.
 */
#include "tools/collection/ui/collection_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/ui/viewer.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/qt/pixel_bridge.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/window_services.h"
#include "tools/compare/ui/compare_window.h"
#include "browser/ui/file_dialogs.h"
#include "browser/ui/settings_dialog.h"
#include "tools/collection/ui/add_dialog.h"

using namespace platform;

namespace {

// True from showEvent until closeEvent or done; PickFromCollection and the installed OpenWindow
// return without showing the window while it is set.
bool g_collectionOpen = false;
constexpr int kHelpTopic = 2;
constexpr int kFullText = 810;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Reads red from the low byte, green from the next and blue from the third, ignoring the top byte;
// for example 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
QColor WindowsColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A view of a pixel buffer as a 32-bit image (no copy).
QImage BufferImage(const TPixelBuffer& b) {
  // The image points into b.Pixels with four bytes per pixel and no row padding, so the buffer
  // must stay alive and unchanged while the image is used; DrawCell draws it at once.
  return QImage(b.Pixels, static_cast<int>(b.Width), static_cast<int>(b.Height),
                static_cast<qsizetype>(b.Width) * 4, QImage::Format_RGB32);
}

// Shift wins when both Shift and Ctrl are held; any other combination maps to None.
TOperationKeys KeysOf(Qt::KeyboardModifiers keys) {
  if (keys & Qt::ShiftModifier) return TOperationKeys::Shift;
  if (keys & Qt::ControlModifier) return TOperationKeys::Ctrl;
  return TOperationKeys::None;
}

// Reads the keyboard state at call time, for toolbar clicks, whose signals carry no modifiers.
Qt::KeyboardModifiers HeldKeys() { return QGuiApplication::queryKeyboardModifiers(); }

// The save type for several pictures: 0 "as is", a save type number, or −1 when cancelled.
}  // namespace

// ----- the grid

TCollGrid::TCollGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  // Strong focus lets clicks and Tab bring the arrow keys here; with the vertical bar always
  // shown, the viewport width that Relayout divides into columns does not change as rows come and
  // go.
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->setTracking(true);
}

// At least one column; the selected column is pulled back inside the new count so it never points
// past the last column.
void TCollGrid::SetColCount(int n) {
  colCount_ = std::max(1, n);
  col_ = std::min(col_, colCount_ - 1);
  viewport()->update();
}

// Negative counts become zero, and the scroll range is rebuilt from the new count.
void TCollGrid::SetRowCount(int n) {
  rowCount_ = std::max(0, n);
  UpdateScrollBar();
  viewport()->update();
}

// Clamps to the last row (0 on an empty grid) and returns early when nothing changes, so no
// scroll-bar update or repaint happens then.
void TCollGrid::SetTopRow(int row) {
  row = std::clamp(row, 0, std::max(0, rowCount_ - 1));
  if (row == topRow_) return;
  topRow_ = row;
  UpdateScrollBar();
  viewport()->update();
}

// Divides by the bare row height, without the grid line that CellRect adds; a 300-pixel viewport
// with rows of 104 gives 2. Never below 1, so paging always moves at least one row.
int TCollGrid::VisibleRows() const {
  return std::max(1, viewport()->height() / std::max(1, DefaultRowHeight));
}

// Clamps both coordinates, so a request outside the grid lands on the nearest cell; OnSelect runs
// on every call, even when the cell is unchanged.
void TCollGrid::Select(int row, int col) {
  row_ = std::clamp(row, 0, std::max(0, rowCount_ - 1));
  col_ = std::clamp(col, 0, colCount_ - 1);
  if (OnSelect) OnSelect();
  viewport()->update();
}

// Each cell is followed by a one-pixel grid line; the y offset is relative to the top row, so rows
// above it get negative coordinates.
QRect TCollGrid::CellRect(int row, int col) const {
  return QRect(col * (DefaultColWidth + 1), (row - topRow_) * (DefaultRowHeight + 1), DefaultColWidth,
               DefaultRowHeight);
}

// Inverse of CellRect: with 100-pixel columns, x = 205 gives column 2 (205 / 101). The caller must
// still check that the cell holds an entry, since the last row can be partly filled.
bool TCollGrid::CellAt(const QPoint& p, int& row, int& col) const {
  if (p.x() < 0 || p.y() < 0) return false;
  col = p.x() / (DefaultColWidth + 1);
  row = topRow_ + p.y() / (DefaultRowHeight + 1);
  return col < colCount_ && row < rowCount_;
}

// Only fully visible rows count, so the range ends where the last row becomes the bottom full row:
// 20 rows with 3 full rows give a range of 0 to 17. The blocker keeps setValue from calling back
// into scrollContentsBy while topRow_ is being pushed to the bar.
void TCollGrid::UpdateScrollBar() {
  const int full = std::max(1, viewport()->height() / (DefaultRowHeight + 1));
  QScrollBar* bar = verticalScrollBar();
  const QSignalBlocker block(bar);
  bar->setRange(0, std::max(0, rowCount_ - full));
  bar->setPageStep(full);
  bar->setValue(topRow_);
}

// Called when the bar moves; the pixel offsets are ignored and the top row is read straight from
// the bar's value.
void TCollGrid::scrollContentsBy(int, int) {
  topRow_ = verticalScrollBar()->value();
  viewport()->update();
}

// The number of full rows depends on the viewport height, so the range and page step are rebuilt
// after each resize.
void TCollGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

// Grid lines are drawn for every column and every row band that reaches into the viewport, even
// past the last entry; only existing rows go to DrawCell, each clipped to its cell so a larger
// thumbnail cannot spill over.
void TCollGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  painter.fillRect(area, palette().base());
  painter.setPen(palette().color(QPalette::Mid));
  const int w = DefaultColWidth + 1, h = DefaultRowHeight + 1;
  for (int c = 1; c <= colCount_; ++c) painter.drawLine(c * w - 1, 0, c * w - 1, area.height());
  for (int r = 1; (r - 1) * h < area.height(); ++r)
    painter.drawLine(0, r * h - 1, colCount_ * w - 1, r * h - 1);
  if (!DrawCell) return;
  for (int row = topRow_; row < rowCount_ && (row - topRow_) * h < area.height(); ++row)
    for (int col = 0; col < colCount_; ++col) {
      const QRect cell = CellRect(row, col);
      painter.save();
      painter.setClipRect(cell);
      DrawCell(painter, cell, col, row);
      painter.restore();
    }
}

// OnKey gets the first say, so the window's Escape, Delete, Enter and Alt+arrow handling takes
// precedence over the navigation below; other Alt combinations go to the base class untouched.
void TCollGrid::keyPressEvent(QKeyEvent* event) {
  if (OnKey && OnKey(event)) return;
  if (event->modifiers() & Qt::AltModifier) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  int row = row_, col = col_;
  switch (event->key()) {
    case Qt::Key_Left:
      col = std::max(0, col - 1);
      break;
    case Qt::Key_Right:
      col = std::min(colCount_ - 1, col + 1);
      break;
    case Qt::Key_Up:
      row = std::max(0, row - 1);
      break;
    case Qt::Key_Down:
      row = std::min(rowCount_ - 1, row + 1);
      break;
    case Qt::Key_PageUp:
      row = std::max(0, row - VisibleRows());
      break;
    case Qt::Key_PageDown:
      row = std::min(rowCount_ - 1, row + VisibleRows());
      break;
    // Home and End move within the current row only.
    case Qt::Key_Home:
      col = 0;
      break;
    case Qt::Key_End:
      col = colCount_ - 1;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  // With no rows, Down and PageDown compute row -1, so the key is dropped here before anything is
  // selected.
  if (rowCount_ == 0) return;
  // Scrolls only as far as needed to bring the new row into view: to the top edge when above, to
  // the bottom edge when below.
  if (row < topRow_) SetTopRow(row);
  if (row >= topRow_ + VisibleRows()) SetTopRow(row - VisibleRows() + 1);
  Select(row, col);
}

void TCollGrid::mousePressEvent(QMouseEvent* event) {
  setFocus();
  int row = 0, col = 0;
  // Left clicks select the cell before OnMouseDown runs, so the window's handler already sees it
  // as current; other buttons leave the selection alone.
  if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), row, col)) Select(row, col);
  if (OnMouseDown) OnMouseDown(event);
}

void TCollGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event);
}

void TCollGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OnDoubleClick) OnDoubleClick(event);
}

// ----- the window

TFormColl& FormColl() {
  // QPointer clears itself if the form is destroyed, so a fresh one is built on the next call;
  // texts are applied only when the language has already been applied.
  static QPointer<TFormColl> form;
  if (!form) {
    form = new TFormColl();
    RegisterPermanentWindow(form);
    if (LanguageApplied()) ApplyLanguageToForm(form);
  }
  return *form;
}

bool CollectionOpen() { return g_collectionOpen; }

void ShowCollectionFull() { ShowMessageBox(LangQ(15), LangQ(kFullText), MB_OK | MB_ICONWARNING); }

// N11: the first two marked entries, in table order, in the comparison window.
static void CompareTwoMarked() {
  // Scanning stops once two marked entries are found; nothing happens with fewer than two or while
  // the comparison window is busy.
  std::vector<int> marked;
  for (int n = 1; n <= CollCount() && marked.size() < 2; ++n)
    if (CollEntry(n).Marked) marked.push_back(n);
  if (marked.size() < 2 || ComparisonBusy()) return;
  TPixelBuffer a, b;
  bool ownA = false, ownB = false;
  // The second picture is not fetched when the first fails, leaving ownB false; only buffers
  // reported as owned are freed below, whether or not the comparison ran.
  if (GetCollPicture(marked[0], a, ownA) && GetCollPicture(marked[1], b, ownB) && !a.Empty() && !b.Empty())
    ComparePictures(a, b, QString::fromStdString(CollEntry(marked[0]).FileName), QString(),
                    QString::fromStdString(CollEntry(marked[1]).FileName), QString());
  if (ownA) FreePixelBuffer(a);
  if (ownB) FreePixelBuffer(b);
}

int PickFromCollection() {
  // Refuses while the window is open, since exec would re-enter it. PickMode lets a double click
  // set Chosen and accept; showEvent resets Chosen to 0, so closing without a pick returns 0, as
  // does a number no longer in the collection.
  if (g_collectionOpen) return 0;
  TFormColl& form = FormColl();
  form.PickMode = true;
  form.exec();
  form.PickMode = false;
  const int chosen = form.Chosen;
  return chosen >= 1 && chosen <= CollCount() ? chosen : 0;
}

bool ChoosePicture(QWidget* caller, bool fromCollection, TPixelBuffer& picture, std::string& fileName) {
  // The caller owns the result in both branches: an owned collection buffer is handed over as is,
  // a borrowed one is duplicated.
  picture = TPixelBuffer();
  if (fromCollection) {
    const int n = PickFromCollection();
    if (n < 1) return false;
    TPixelBuffer source;
    bool owned = false;
    if (!GetCollPicture(n, source, owned) || source.Empty()) {
      if (owned) FreePixelBuffer(source);
      return false;
    }
    if (owned) {
      picture = source;
    } else if (!DuplicateBuffer(source, picture)) {
      return false;
    }
    fileName = CollEntry(n).FileName;
    return true;
  }
  std::vector<std::string> files;
  // Only the first chosen file is loaded; a failed or empty load frees the buffer and shows an
  // error.
  if (!OpenPictureFiles(caller, false, files) || files.empty()) return false;
  if (!LoadPicture(files.front(), picture) || picture.Empty()) {
    FreePixelBuffer(picture);
    ShowMessageBox(LangQ(15), LangQ(25), platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  fileName = files.front();
  return true;
}

void InstallCollection() {
  TCollectionAccess access;
  // Callers elsewhere reach the window only through this table. AddFiles runs the add dialog
  // without growing the grid; AddPicture warns when the collection is full and returns true only
  // for an actual addition.
  access.WindowOpen = [] { return g_collectionOpen; };
  access.OpenWindow = [] {
    if (g_collectionOpen) return;
    TFormColl& form = FormColl();
    form.PickMode = false;
    form.exec();
  };
  access.AddFiles = [](const QStringList& files, bool pictures) {
    FormToColl().Execute(files, pictures, false);
  };
  access.AddPicture = [](const TPixelBuffer& picture, bool keepCopy, const QString& fileName) {
    const TAddResult result = AddToCollection(picture, keepCopy, fileName.toStdString());
    if (result == TAddResult::Full) ShowCollectionFull();
    return result == TAddResult::Added;
  };
  SetCollectionAccess(access);
  // Both windows are permanent but made on first use (FormColl, FormToColl), which costs the
  // start nothing: a window registered after the texts were applied gets them at once.
}

TFormColl::TFormColl(QWidget* parent) : QDialog(parent) {
  setObjectName("FormColl");
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setIconSize(QSize(16, 16));
  // The toolbar takes the tinted texture as its background only when one exists; otherwise it
  // keeps the style's palette.
  if (!TintedTexture().isNull()) {
    QPalette pal = ToolBar1->palette();
    pal.setBrush(QPalette::Window, QBrush(TintedTexture()));
    ToolBar1->setPalette(pal);
    ToolBar1->setAutoFillBackground(true);
  }
  ToolOp = AddButton("ToolOp", ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  ToolOp1 = AddButton("ToolOp1", ThemeIcon({"insert-link", "emblem-symbolic-link"}, QStyle::SP_FileLinkIcon));
  ToolB1 = AddButton("ToolB1", ThemeIcon({"edit-paste"}, QStyle::SP_FileDialogNewFolder));
  ToolBar1->addSeparator();
  Tooldel = AddButton("Tooldel", ThemeIcon({"edit-delete"}, QStyle::SP_DialogDiscardButton));
  Tooldelall = AddButton("Tooldelall", ThemeIcon({"edit-clear-all", "edit-clear", "user-trash"}, QStyle::SP_TrashIcon));
  ToolB10 = AddButton("ToolB10", ThemeIcon({"edit-select-all"}, QStyle::SP_FileDialogListView));
  ToolBar1->addSeparator();
  ToolB3 = AddButton("ToolB3", ThemeIcon({"insert-image", "go-down"}, QStyle::SP_ArrowDown));
  ToolB4 = AddButton("ToolB4", ThemeIcon({"insert-link", "go-up"}, QStyle::SP_ArrowUp));
  ToolB5 = AddButton("ToolB5", ThemeIcon({"go-first"}, QStyle::SP_MediaSkipBackward));
  ToolB6 = AddButton("ToolB6", ThemeIcon({"go-top", "go-previous"}, QStyle::SP_MediaSeekBackward));
  ToolBar1->addSeparator();
  ToolB7 = AddButton("ToolB7", ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_DesktopIcon));
  ToolB8 = AddButton("ToolB8", ThemeIcon({"document-save-as", "document-save"}, QStyle::SP_DialogSaveButton));
  ToolB9 = AddButton("ToolB9", ThemeIcon({"folder", "system-file-manager"}, QStyle::SP_DirIcon));
  Toolprop = AddButton("Toolprop", ThemeIcon({"preferences-system", "document-properties"}, QStyle::SP_FileDialogDetailedView));

  PpM2 = new QMenu(this);
  PpM2->setObjectName("PpM2");
  const char* names[] = {"N6", "N7", "N8", "N9"};
  const char* captions[] = {"Снять выд", "Инвертировать выд", "Убр ярл отс", "Убр дубл яр"};
  // Tags 1 to 4 map, in this order, to the cases of MenuCommand.
  for (int tag = 1; tag <= 4; ++tag) {
    QAction* item = PpM2->addAction(QString::fromUtf8(captions[tag - 1]));
    item->setObjectName(names[tag - 1]);
    connect(item, &QAction::triggered, this, [this, tag] { MenuCommand(tag); });
  }
  PpM2->addSeparator();
  QAction* compare = PpM2->addAction(QStringLiteral("Сравн два выд"));
  compare->setObjectName("N11");
  // Comparing needs no current entry, so it bypasses MenuCommand and its empty-collection check.
  connect(compare, &QAction::triggered, this, [] { CompareTwoMarked(); });
  ToolB10->setMenu(PpM2);
  ToolB10->setPopupMode(QToolButton::InstantPopup);
  // The browser's file operations on the files of the shortcut entries.
  PpM1 = new QMenu(this);
  PpM1->setObjectName("PpM1");
  const char* fileNames[] = {"N1", "N2", "N3", "N4", "N5"};
  const char* fileCaptions[] = {"Конв", "Копир", "Перем", "Уд", "Уд в кр"};
  // Tags 1 to 5 go to FileOperation with the modifiers held at the moment the item fires.
  for (int tag = 1; tag <= 5; ++tag) {
    QAction* item = PpM1->addAction(QString::fromUtf8(fileCaptions[tag - 1]));
    item->setObjectName(fileNames[tag - 1]);
    connect(item, &QAction::triggered, this,
            [this, tag] { FileOperation(tag, QGuiApplication::keyboardModifiers()); });
  }
  ToolB9->setMenu(PpM1);
  ToolB9->setPopupMode(QToolButton::InstantPopup);
  // The settings dialog; the thumbnails follow a changed size on the next paint.
  connect(Toolprop, &QToolButton::clicked, this, [this] {
    ShowSettingsDialog(this);
    Relayout();
    DrGrid->update();
  });

  DrGrid = new TCollGrid(this);
  DrGrid->setObjectName("DrGrid");
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(ToolBar1);
  col->addWidget(DrGrid, 1);
  col->addWidget(StatusBar1);

  DrGrid->DrawCell = [this](QPainter& p, const QRect& r, int c, int row) { DrawCell(p, r, c, row); };
  // recompute_ asks the next painted cell for one more status refresh, after UpdateStatus has
  // already run now.
  DrGrid->OnSelect = [this] {
    recompute_ = true;
    UpdateStatus();
  };
  DrGrid->OnKey = [this](QKeyEvent* e) { return GridKey(e); };
  DrGrid->OnMouseDown = [this](QMouseEvent* e) { GridMouseDown(e); };
  DrGrid->OnMouseUp = [this](QMouseEvent*) { UpdateStatus(); };
  DrGrid->OnDoubleClick = [this](QMouseEvent* e) { GridDoubleClick(e); };

  connect(ToolOp, &QToolButton::clicked, this, [this] { AddFiles(true); });
  connect(ToolOp1, &QToolButton::clicked, this, [this] { AddFiles(false); });
  connect(ToolB1, &QToolButton::clicked, this, [this] { PasteClipboard(); });
  // The held keys are read at click time and decide which entries each operation works on.
  connect(Tooldel, &QToolButton::clicked, this, [this] { DeleteSet(HeldKeys()); });
  connect(Tooldelall, &QToolButton::clicked, this, [this] { DeleteAll(); });
  connect(ToolB3, &QToolButton::clicked, this, [this] { Embed(HeldKeys()); });
  connect(ToolB4, &QToolButton::clicked, this, [this] { Release(HeldKeys()); });
  connect(ToolB5, &QToolButton::clicked, this, [this] { Gather(true, HeldKeys()); });
  connect(ToolB6, &QToolButton::clicked, this, [this] { Gather(false, HeldKeys()); });
  connect(ToolB7, &QToolButton::clicked, this, [this] { View(HeldKeys()); });
  connect(ToolB8, &QToolButton::clicked, this, [this] { Save(HeldKeys()); });
  resize(460, 380);
}

// NoFocus keeps the arrow keys with the grid after a toolbar click.
QToolButton* TFormColl::AddButton(const char* name, const QIcon& icon) {
  auto* b = new QToolButton(ToolBar1);
  b->setObjectName(name);
  b->setIcon(icon);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  ToolBar1->addWidget(b);
  return b;
}

int TFormColl::CurrentEntry() const {
  // Row by row, 1-based: with 4 columns, row 2 column 1 is entry 10. A cell past the last entry
  // gives 0.
  const int n = DrGrid->Row() * DrGrid->ColCount() + DrGrid->Col() + 1;
  return n <= CollCount() ? n : 0;
}

void TFormColl::SelectEntry(int n, bool scroll) {
  // Numbers outside the collection are ignored; with scroll on, the top row moves the least needed
  // to show the entry, as the grid's own key handling does.
  if (n < 1 || n > CollCount()) return;
  const int columns = DrGrid->ColCount();
  const int row = (n - 1) / columns, col = (n - 1) % columns;
  if (scroll) {
    const int visible = DrGrid->VisibleRows();
    if (row < DrGrid->TopRow())
      DrGrid->SetTopRow(row);
    else if (row >= DrGrid->TopRow() + visible)
      DrGrid->SetTopRow(row - visible + 1);
  }
  DrGrid->Select(row, col);
}

void TFormColl::UpdateStatus() {
  // Status line, hint and caption all come from CollStatusTexts for the current entry (0 when
  // none); the repaint lets the highlight follow.
  const TCollStatus st = CollStatusTexts(CurrentEntry());
  const QString entry = Q(st.EntryLine);
  if (StatusBar1->currentMessage() != entry) StatusBar1->showMessage(entry);
  StatusBar1->setToolTip(Q(st.Hint));
  setWindowTitle(Q(st.Caption));
  DrGrid->viewport()->update();
}

void TFormColl::Relayout() {
  // Guards against re-entry, since the resizes below raise resizeEvent, which calls Relayout
  // again.
  if (inLayout_) return;
  inLayout_ = true;
  const TSettings& s = Settings();
  // Each cell is the thumbnail plus 4 pixels of margin, at least 5 pixels; the grid adds a
  // one-pixel line to each.
  const int colWidth = std::max(1, s.ThumbWidth) + 4, rowHeight = std::max(1, s.ThumbHeight) + 4;
  DrGrid->DefaultColWidth = colWidth;
  DrGrid->DefaultRowHeight = rowHeight;
  // Falls back to a 1920 by 1080 area when the window has no screen yet.
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
  // On the first layout only, the window is sized to show ThumbColumns by ThumbRows cells: the gap
  // between the wanted and the current viewport is added to the window, capped at the screen. With
  // a 320-pixel window, a 300-pixel viewport and 4 columns of 104, the width becomes 440. It is
  // then moved by CentredOffset on any axis where it would cross the screen's edge.
  if (firstLayout_) {
    firstLayout_ = false;
    const int w = width() + (colWidth + 1) * std::max(1, s.ThumbColumns) - DrGrid->viewport()->width();
    const int h = height() + (rowHeight + 1) * std::max(1, s.ThumbRows) - DrGrid->viewport()->height();
    resize(std::min(w, screen.width()), std::min(h, screen.height()));
    // Activating the layout makes the viewport size reflect the resize before it is read.
    layout()->activate();
    QPoint at = pos();
    if (at.x() + frameGeometry().width() > screen.right()) at.setX(CentredOffset(screen.width(), width()));
    if (at.y() + frameGeometry().height() > screen.bottom())
      at.setY(CentredOffset(screen.height(), height()));
    move(at);
  }
  const int clientWidth = DrGrid->viewport()->width();
  // Columns are as many whole cells as fit; rows round up so a partly filled last row counts: 10
  // entries in 4 columns give 3 rows.
  const int columns = std::max(1, clientWidth / (colWidth + 1));
  DrGrid->SetColCount(columns);
  DrGrid->SetRowCount((CollCount() + columns - 1) / columns);
  const int widthRest = clientWidth % (colWidth + 1);
  const int clientHeight = DrGrid->viewport()->height();
  const int heightRest = clientHeight % (rowHeight + 1);
  // A leftover of 1 to 7 pixels beside the last column or below the last row is trimmed off the
  // window so the cells fill the viewport: a 410-pixel viewport with 101-pixel cells leaves 6 and
  // shrinks by 6. The height is trimmed only when the rows from the top row on reach at least the
  // viewport height minus 8.
  const bool narrower = widthRest >= 1 && widthRest <= 7;
  const bool lower = heightRest >= 1 && heightRest <= 7 &&
                     (DrGrid->RowCount() - DrGrid->TopRow()) * (rowHeight + 1) >= clientHeight - 8;
  if (narrower || lower) {
    resize(width() - (narrower ? widthRest : 0), height() - (lower ? heightRest : 0));
    layout()->activate();
  }
  // From here on resizeEvent may call Relayout.
  laidOut_ = true;
  UpdateStatus();
  inLayout_ = false;
}

void TFormColl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing sets the open flag, clears Chosen and lays out with the current settings;
  // minimised and maximised states are dropped so the computed size applies.
  g_collectionOpen = true;
  Chosen = 0;
  layout()->activate();
  Relayout();
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  DrGrid->setFocus();
}

void TFormColl::closeEvent(QCloseEvent* event) {
  g_collectionOpen = false;
  QDialog::closeEvent(event);
}

void TFormColl::done(int result) {
  // exec ends through done on accept, reject and Escape without necessarily raising closeEvent, so
  // the open flag is cleared here as well.
  g_collectionOpen = false;
  QDialog::done(result);
}

void TFormColl::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before the first layout, while hidden, or while Relayout itself resizes, the event is only
  // passed on.
  if (laidOut_ && isVisible() && !inLayout_) {
    layout()->activate();
    Relayout();
  }
}

void TFormColl::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (!isVisible() || !screen()) return;
  const QRect work = screen()->availableGeometry();
  const QPoint at = pos();
  // The position is passed through SnapToEdge against the left and top of the screen's available
  // area, and the window moves only when that changes it.
  const QPoint snapped(SnapToEdge(at.x(), work.left()), SnapToEdge(at.y(), work.top()));
  if (snapped != at) move(snapped);
}

void TFormColl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    OpenHelpTopic(kHelpTopic);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormColl::DrawCell(QPainter& painter, const QRect& rect, int col, int row) {
  // Numbering matches CurrentEntry; cells past the last entry stay blank. The first painted entry
  // after a selection change also refreshes the status.
  const int n = row * DrGrid->ColCount() + col + 1;
  if (n > CollCount()) return;
  if (recompute_) {
    recompute_ = false;
    UpdateStatus();
  }
  const TSettings& s = Settings();
  // Runs for each painted entry, so thumbnails follow a changed size in the settings.
  RefitThumb(n, std::max(1, s.ThumbWidth), std::max(1, s.ThumbHeight));
  const colltype& e = CollEntry(n);
  // A marked entry gets the settings' back colour; the current entry is painted over it with the
  // highlight colour.
  if (e.Marked) painter.fillRect(rect, WindowsColour(s.BackColour));
  if (n == CurrentEntry()) painter.fillRect(rect, palette().color(QPalette::Highlight));
  if (!e.Thumb.Empty()) {
    // Centred in the cell; a thumbnail larger than the cell gets a negative offset and is clipped
    // by the grid.
    const int x = rect.left() + (rect.width() - static_cast<int>(e.Thumb.Width)) / 2;
    const int y = rect.top() + (rect.height() - static_cast<int>(e.Thumb.Height)) / 2;
    painter.drawImage(x, y, BufferImage(e.Thumb));
  }
  // The 16-pixel file or link icon goes in the bottom-left corner when the settings ask for it for
  // this kind of entry.
  const bool mark = e.IsPicture ? s.MarkPictures != 0 : s.MarkShortcuts != 0;
  if (mark) {
    const QIcon icon = style()->standardIcon(e.IsPicture ? QStyle::SP_FileIcon : QStyle::SP_FileLinkIcon);
    painter.drawPixmap(rect.left(), rect.bottom() + 1 - 16, icon.pixmap(16, 16));
  }
}

bool TFormColl::GridKey(QKeyEvent* event) {
  // Returns true for keys the grid must not handle. Alt with an arrow swaps the current entry with
  // its neighbour in that direction and keeps it selected; with 4 columns, Alt+Up on entry 7 swaps
  // it with entry 3. At an edge nothing moves but the key is still consumed.
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (key == Qt::Key_Escape) {
    close();
    return true;
  }
  if (key == Qt::Key_Delete) {
    DeleteSet(mods);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    View(mods);
    return true;
  }
  if (!(mods & Qt::AltModifier)) return false;
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) return false;
  const int current = CurrentEntry();
  // Without a current entry or focus, Alt+arrows fall through to the grid, which passes Alt keys
  // to the base class.
  if (current == 0 || !DrGrid->hasFocus()) return false;
  const int columns = DrGrid->ColCount(), count = CollCount();
  int other = 0;
  if (key == Qt::Key_Left && current > 1) other = current - 1;
  if (key == Qt::Key_Right && current < count) other = current + 1;
  if (key == Qt::Key_Up && current > columns) other = current - columns;
  if (key == Qt::Key_Down && current + columns <= count) other = current + columns;
  if (other != 0) {
    SwapCollEntries(current, other);
    SelectEntry(other, true);
  }
  return true;
}

void TFormColl::GridMouseDown(QMouseEvent* event) {
  // Right click with Shift marks every entry from the current to the clicked one, both included;
  // with Ctrl it toggles each of them; alone it shows the clicked entry in the viewer. Ctrl with a
  // left click toggles only the clicked entry.
  int row = 0, col = 0;
  if (!DrGrid->CellAt(event->position().toPoint(), row, col)) return;
  const int n = row * DrGrid->ColCount() + col + 1;
  if (n > CollCount()) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (event->button() == Qt::RightButton) {
    // With no current entry the range is the clicked entry alone.
    const int current = CurrentEntry() != 0 ? CurrentEntry() : n;
    const int from = std::min(current, n), to = std::max(current, n);
    if (mods & Qt::ShiftModifier) {
      for (int k = from; k <= to; ++k) CollEntry(k).Marked = 1;
    } else if (mods & Qt::ControlModifier) {
      for (int k = from; k <= to; ++k) CollEntry(k).Marked = CollEntry(k).Marked ? 0 : 1;
    } else {
      ViewEntry(n);
    }
  } else if (event->button() == Qt::LeftButton && (mods & Qt::ControlModifier)) {
    CollEntry(n).Marked = CollEntry(n).Marked ? 0 : 1;
  }
  DrGrid->viewport()->update();
}

void TFormColl::GridDoubleClick(QMouseEvent* event) {
  // In pick mode a double click on an entry ends the dialog with it as Chosen, and one past the
  // last entry does nothing; otherwise it views as Enter does.
  if (PickMode) {
    int row = 0, col = 0;
    if (!DrGrid->CellAt(event->position().toPoint(), row, col)) return;
    const int n = row * DrGrid->ColCount() + col + 1;
    if (n > CollCount()) return;
    Chosen = n;
    accept();
    return;
  }
  View(event->modifiers());
}

int TFormColl::Select(bool pictures, bool shortcuts, Qt::KeyboardModifiers keys) {
  // Chooses the operation set from the held keys and the current entry and returns its size; each
  // caller stops on 0.
  return SelectOperationSet(pictures, shortcuts, KeysOf(keys), CurrentEntry());
}

void TFormColl::GrowGrid() {
  // Only adds rows, and only while the view reaches the last row, so new entries appear during an
  // add run without moving a scrolled view; Relayout recounts fully afterwards.
  const int columns = DrGrid->ColCount();
  const int needed = (CollCount() + columns - 1) / columns;
  if (DrGrid->TopRow() + DrGrid->VisibleRows() >= DrGrid->RowCount() && needed > DrGrid->RowCount())
    DrGrid->SetRowCount(needed);
}

void TFormColl::AddFiles(bool pictures) {
  QStringList chosen;
  // ChooseFiles, when set, replaces the open dialog; non-picture files are dropped without notice.
  if (ChooseFiles) {
    chosen = ChooseFiles();
  } else {
    std::vector<std::string> names;
    if (!OpenPictureFiles(this, true, names)) return;
    for (const std::string& name : names) chosen << QString::fromStdString(name);
  }
  QStringList files;
  for (const QString& f : chosen)
    if (IsPictureFile(f.toStdString())) files << f;
  if (files.isEmpty()) return;
  lastFolder_ = QFileInfo(files.first()).absolutePath();
  // JPEG best quality is on for picture entries and off for shortcut entries during the run, then
  // restored; OnAdded is cleared again so the shared dialog stops calling into this window.
  const bool best = JpegBestQuality();
  SetJpegBestQuality(pictures);
  TFormToColl& dialog = FormToColl();
  dialog.OnAdded = [this] { GrowGrid(); };
  dialog.Execute(files, pictures, true);
  dialog.OnAdded = nullptr;
  SetJpegBestQuality(best);
  Relayout();
  DrGrid->setFocus();
}

void TFormColl::PasteClipboard() {
  TPixelBuffer picture;
  if (!PasteFromClipboard(picture)) {
    QApplication::beep();
    return;
  }
  // The clipboard buffer is freed here whatever the result.
  if (AddToCollection(picture, true, kClipboardName) == TAddResult::Full) ShowCollectionFull();
  FreePixelBuffer(picture);
  Relayout();
}

void TFormColl::DeleteSet(Qt::KeyboardModifiers keys) {
  if (Select(true, true, keys) == 0) return;
  const std::vector<int> entries = OperationSetEntries();
  // Walks the list from its end, so with entries in table order, each deletion leaves the numbers
  // still to be deleted unchanged.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) DeleteCollEntry(*it);
  Relayout();
}

void TFormColl::DeleteAll() {
  DeleteAllCollEntries();
  Relayout();
}

void TFormColl::Embed(Qt::KeyboardModifiers keys) {
  // The chosen shortcut entries' files are added again as picture entries at best JPEG quality;
  // PlaceEmbedded gets the count from before the run.
  if (Select(false, true, keys) == 0) return;
  const std::vector<std::string> files = EmbedCandidates();
  if (files.empty()) return;
  QStringList list;
  for (const std::string& f : files) list << Q(f);
  const int before = CollCount();
  const bool best = JpegBestQuality();
  SetJpegBestQuality(true);
  FormToColl().Execute(list, true, false);
  SetJpegBestQuality(best);
  PlaceEmbedded(before);
  Relayout();
}

void TFormColl::Release(Qt::KeyboardModifiers keys) {
  if (Select(true, false, keys) == 0) return;
  ReleaseSet();
  Relayout();
}

void TFormColl::Gather(bool shortcutsToo, Qt::KeyboardModifiers keys) {
  if (Select(true, shortcutsToo, keys) == 0) return;
  GatherSet();
  Relayout();
}

void TFormColl::MenuCommand(int tag) {
  if (CollCount() == 0) return;
  switch (tag) {
    case 1:
      UnmarkAll();
      break;
    case 2:
      InvertMarks();
      break;
    case 3:
      RemoveMissingShortcuts();
      break;
    case 4:
      RemoveDuplicateShortcuts();
      break;
    default:
      return;
  }
  Relayout();
}

void TFormColl::View(Qt::KeyboardModifiers keys) {
  if (ViewerBusy()) return;
  // Ctrl views the marked entries, anything else the Shift set. The viewer starts at the current
  // entry's position within the set when it belongs to it, else at the first: with 2, 5 and 9 in
  // the set and 5 current, it starts at 2.
  const bool marked = (keys & Qt::ControlModifier) != 0;
  const int current = CurrentEntry();
  const int count =
      SelectOperationSet(true, true, marked ? TOperationKeys::Ctrl : TOperationKeys::Shift, current);
  if (count == 0) return;
  int start = 1;
  if (current != 0 && CollEntry(current).InOperation) {
    start = 0;
    for (int n = 1; n <= current; ++n) start += CollEntry(n).InOperation ? 1 : 0;
  }
  RunViewer(count, start);
}

void TFormColl::ViewEntry(int n) {
  if (ViewerBusy() || n < 1 || n > CollCount()) return;
  if (SelectOperationSet(true, true, TOperationKeys::None, n) == 0) return;
  RunViewer(1, 1);
}

void TFormColl::RunViewer(int count, int start) {
  // The viewer asks for pictures by position k from 1 to count; the source walks the table to the
  // k-th InOperation entry and remembers it in Viewed, which becomes current when the viewer is
  // accepted. ViewerRunner, when set, replaces the modal run; the source is cleared afterwards
  // because it captures this window.
  TFormPrev& viewer = FormPrev();
  viewer.First = 1;
  viewer.Last = count;
  viewer.Current = start;
  viewer.SourceMode = 1;
  viewer.Source = [this](int k, QString& name, TPixelBuffer& picture, bool& owned) {
    int seen = 0;
    for (int n = 1; n <= CollCount(); ++n) {
      if (!CollEntry(n).InOperation || ++seen != k) continue;
      GetCollPicture(n, picture, owned);
      name = Q(CollEntry(n).FileName);
      Viewed = n;
      return;
    }
  };
  if (ViewerRunner)
    ViewerRunner(viewer);
  else
    viewer.Execute();
  const bool accepted = viewer.Accepted;
  viewer.Source = nullptr;
  if (accepted) SelectEntry(Viewed, true);
  Relayout();
}

void TFormColl::Save(Qt::KeyboardModifiers keys) {
  // Works on picture entries only: one goes through the save-as dialog, several go to one folder
  // with one save type.
  if (Select(true, false, keys) == 0) return;
  const std::vector<int> entries = OperationSetEntries();
  if (entries.size() == 1)
    SaveOne(entries.front());
  else
    SaveMany(entries);
}

void TFormColl::SaveOne(int n) {
  // The save-as flow brings the folder memory, the type from the filter and the overwrite question.
  SavePictureAs(this, CollEntry(n).Picture, FileNamePart(CollEntry(n).FileName));
}

void TFormColl::SaveMany(const std::vector<int>& entries) {
  // ChooseFolder and ChooseType, when set, replace the dialogs; an empty folder or negative type
  // ends the save. Each entry's path and save type come from CollSaveTarget, and replaceAll and
  // cancelled carry over from one file to the next.
  QString folder =
      ChooseFolder ? ChooseFolder() : QFileDialog::getExistingDirectory(this, QString(), lastFolder_);
  if (folder.isEmpty()) return;
  lastFolder_ = folder;
  if (!folder.endsWith('/')) folder += '/';
  const int type = ChooseType ? ChooseType() : ChooseSaveType(this, true);
  if (type < 0) return;
  QProgressDialog progress(this);
  progress.setWindowTitle(LangQ(809));
  progress.setRange(0, static_cast<int>(entries.size()));
  progress.setMinimumDuration(0);
  // SavePictureChecked asks before overwriting in the comparison window and asks whether to go on
  // after a failed write; cancel there ends the loop.
  bool replaceAll = false, cancelled = false;
  for (size_t i = 0; i < entries.size() && !cancelled && !progress.wasCanceled(); ++i) {
    const colltype& e = CollEntry(entries[i]);
    const TSaveTarget target = CollSaveTarget(folder.toStdString(), e.FileName, type);
    progress.setLabelText(DisplayPath(FileNamePart(target.Path)));
    progress.setValue(static_cast<int>(i));
    // Lets the progress dialog paint and its cancel button work between saves.
    QApplication::processEvents();
    SavePictureChecked(this, e.Picture, target.Path, target.SaveType, replaceAll, cancelled);
  }
  progress.setValue(static_cast<int>(entries.size()));
}

void TFormColl::FileOperation(int tag, Qt::KeyboardModifiers keys) {
  // Works on shortcut entries only; tags 1 to 3 are passed on as the command numbers themselves.
  if (Select(false, true, keys) == 0) return;
  std::vector<TCommandEntry> selection;
  for (int n : OperationSetEntries()) selection.push_back({CollEntry(n).FileName});
  // Tag 4 deletes for good, tag 5 moves to the trash; the entries stay as they are.
  const int command = tag == 5 ? kCmdDelete : tag;
  FileCommand(this, command, selection, true, tag == 4);
  // The table is unchanged, so a repaint follows instead of Relayout.
  DrGrid->update();
}
