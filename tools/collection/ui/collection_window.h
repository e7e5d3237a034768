// TFormColl: the collection window. A grid of thumbnails (DrGrid) with the commands on the
// collection: adding files, pasting, deleting, marking, reordering, embedding and releasing
// pictures, viewing them in the viewer, saving them as files. The browser opens it as an ordinary
// window; other windows open it modally in pick mode (PickFromCollection) to let the user choose
// one entry. The table itself lives in tools/collection/collection.h.
//
// Each command acts on its operation set: Shift held = every entry, Ctrl = the marked entries,
// neither = the current entry (the selected cell).
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <functional>

#include "tools/collection/collection.h"

class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TFormPrev;

// The draw grid: equal cells, one-pixel grid lines, no fixed rows or columns, a vertical scroll bar
// that moves by rows. Cells are painted by DrawCell.
class TCollGrid : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TCollGrid(QWidget* parent = nullptr);

  int DefaultColWidth = 84;
  int DefaultRowHeight = 64;
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  void SetColCount(int n);
  void SetRowCount(int n);
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int Row() const { return row_; }
  int Col() const { return col_; }
  // Moves the selection (clamped to the grid); fires OnSelect.
  void Select(int row, int col);
  // Rows that fit the client height completely.
  int VisibleRows() const;
  // The cell under a point of the viewport; false when it lies outside every cell.
  bool CellAt(const QPoint& p, int& row, int& col) const;
  QRect CellRect(int row, int col) const;

  std::function<void(QPainter&, const QRect&, int col, int row)> DrawCell;
  std::function<void()> OnSelect;
  std::function<bool(QKeyEvent*)> OnKey;  // true: consumed
  std::function<void(QMouseEvent*)> OnMouseDown;
  std::function<void(QMouseEvent*)> OnMouseUp;
  std::function<void(QMouseEvent*)> OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBar();
  int colCount_ = 1, rowCount_ = 1, topRow_ = 0, row_ = 0, col_ = 0;
};

class TFormColl : public QDialog {
  Q_OBJECT
 public:
  explicit TFormColl(QWidget* parent = nullptr);

  // The current entry (1-based), 0 for none.
  int CurrentEntry() const;
  // Puts the selection on entry n, scrolling to it when asked.
  void SelectEntry(int n, bool scroll);
  // Layout, status texts and repaint after the entries changed.
  void Relayout();
  void UpdateStatus();

  // The commands (`keys` are the modifiers held when the command was given).
  void AddFiles(bool pictures);
  void PasteClipboard();
  void DeleteSet(Qt::KeyboardModifiers keys);
  void DeleteAll();
  void Embed(Qt::KeyboardModifiers keys);
  void Release(Qt::KeyboardModifiers keys);
  void Gather(bool shortcutsToo, Qt::KeyboardModifiers keys);
  void View(Qt::KeyboardModifiers keys);
  void ViewEntry(int n);
  void Save(Qt::KeyboardModifiers keys);
  void MenuCommand(int tag);  // PpM2: 1 unmark, 2 invert, 3 missing shortcuts, 4 duplicates

  // Pick mode: a double click chooses an entry and closes the window.
  bool PickMode = false;
  int Chosen = 0;
  // The entry the viewer showed last.
  int Viewed = 0;
  // Set by tests: the viewer is handed to this function instead of being shown modally.
  std::function<void(TFormPrev&)> ViewerRunner;
  // Set by tests: the files, folder and save type the dialogs would ask for.
  std::function<QStringList()> ChooseFiles;
  std::function<QString()> ChooseFolder;
  std::function<int()> ChooseType;

  QToolBar* ToolBar1;
  QToolButton *ToolOp, *ToolOp1, *ToolB1, *Tooldel, *Tooldelall, *ToolB10, *ToolB3, *ToolB4, *ToolB5, *ToolB6,
      *ToolB7, *ToolB8, *ToolB9, *Toolprop;
  QMenu *PpM1, *PpM2;
  TCollGrid* DrGrid;
  QStatusBar* StatusBar1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void done(int result) override;

 private:
  QToolButton* AddButton(const char* name, const QIcon& icon);
  void DrawCell(QPainter& painter, const QRect& rect, int col, int row);
  bool GridKey(QKeyEvent* event);
  void GridMouseDown(QMouseEvent* event);
  void GridDoubleClick(QMouseEvent* event);
  int Select(bool pictures, bool shortcuts, Qt::KeyboardModifiers keys);
  void RunViewer(int count, int start);
  void SaveOne(int n);
  // PpM1: the browser's file operation `tag` (1 convert … 4 delete, 5 to the trash) on the shortcuts.
  void FileOperation(int tag, Qt::KeyboardModifiers keys);
  void SaveMany(const std::vector<int>& entries);
  void GrowGrid();

  bool laidOut_ = false;
  bool firstLayout_ = true;
  bool recompute_ = false;
  bool inLayout_ = false;
  QString lastFolder_;
};

// The window of the run, created on first use.
TFormColl& FormColl();
// True while the collection window is open.
bool CollectionOpen();
// Lets the user choose an entry in the collection window (shown modally in pick mode): its index,
// or 0 when the window is already open or the user closed it without choosing.
int PickFromCollection();
// The shared choice of a picture from the collection (fromCollection) or from a file (the open
// dialog, the first chosen file loaded). On success `picture` is a new buffer the caller owns and
// `fileName` the entry's or the file's name (raw bytes); false when the user chose nothing, the
// collection window is in use, or the file could not be read.
bool ChoosePicture(QWidget* caller, bool fromCollection, TPixelBuffer& picture, std::string& fileName);
// The message that the collection is full.
void ShowCollectionFull();
// Installs the collection's calls for the windows below the frame (CollectionAccess).
void InstallCollection();
