/*
 * The reader's tool dialogs and the helpers they share. The contents window scans the document for
 * headings with a progress bar and returns a line to jump to, and the bookmark window edits the
 * list it is given in place. The search box returns a text and a case choice, and two editors
 * change the whole text or one line. Each dialog is built by a reader command, run modally and
 * read after exec. File-level state keeps the language area, two window sizes and the last
 * bookmark row between dialogs.
 */
#include "textreader/ui/reader_tools.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "platform/system.h"
#include "services/ui/window_services.h"
#include "textreader/ansi_text.h"
#include "textreader/code_pages.h"
#include "textreader/ui/scheme_dialog.h"

namespace {

// Set only by SetReaderLanguageArea and read by the two functions after it.
bool g_cyrillic = false;
QString g_suffix;
// The contents window's and editor's destructors save their sizes here, and the next window of
// each kind starts with them.
QSize g_contentsSize(560, 460);
QSize g_editorSize(720, 520);
// The last current bookmark row, restored each time the bookmark window is shown.
int g_bookmarkRow = 0;

// The document's lines for the line grid, converted only when shown.
class TLinesModel : public QAbstractListModel {
 public:
  // The model holds a reference, so the document must outlive it. Row r shows line r + 1,
  // converted and tab-expanded only when the view asks for that row.
  explicit TLinesModel(const TTextDoc& doc, QObject* parent) : QAbstractListModel(parent), doc_(doc) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(doc_.Count());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return FromCp1251Q(ExpandTabs(doc_.Line(static_cast<size_t>(index.row()) + 1)));
  }

 private:
  const TTextDoc& doc_;
};

// Buttons are not auto-default, so Enter does not press whichever button has the focus. The
// dialogs set a default button or handle Enter themselves.
QPushButton* Button(QWidget* parent, const char* name, const char* stub) {
  auto* b = new QPushButton(QString::fromUtf8(stub), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

void SetReaderLanguageArea(bool cyrillic, const QString& suffix) {
  g_cyrillic = cyrillic;
  g_suffix = suffix;
}
bool ReaderCyrillicArea() { return g_cyrillic; }
QString ReaderAreaSuffix() { return g_suffix; }
// One state for the whole program, made on the first call, so search text, history and case choice
// carry over between searches and windows.
TSearchState& ReaderSearch() {
  static TSearchState state;
  return state;
}

QString FromCp1251Q(std::string_view bytes) {
  const std::u16string u = Cp1251ToUnicode(bytes);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string ToCp1251Q(const QString& text) {
  return UnicodeToCp1251(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// Paints nothing while the reader is closing or when the backdrop style is 2. Style 0 with a
// texture tiles the tinted texture, and every other case fills with the button colour.
void PaintToolBackdrop(QWidget* w) {
  if (ReaderClosing() || ReaderBackdropStyle() == 2) return;
  QPainter p(w);
  if (ReaderBackdropStyle() == 0 && !TintedTexture().isNull())
    p.drawTiledPixmap(w->rect(), QPixmap::fromImage(TintedTexture()));
  else
    p.fillRect(w->rect(), w->palette().color(QPalette::Button));
}

// ----- TFormOgl

TFormOgl::TFormOgl(QWidget* parent, const TTextDoc& doc, TPageNumberRecogniser& pages, size_t last_visible,
                   const QString& caption)
    : QDialog(parent), doc_(doc), pages_(pages), last_visible_(last_visible) {
  // The upper list shows the entries and the lower grid the document's lines. The grid owns its
  // model, and the Go button stays disabled until a scan finds entries.
  setObjectName(QStringLiteral("FormOgl"));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  ListB1 = new QListWidget(this);
  ListB1->setObjectName(QStringLiteral("ListB1"));
  QFont mono(QStringLiteral("Courier New"));
  // The monospace hint picks another fixed-pitch font when Courier New is missing.
  mono.setStyleHint(QFont::Monospace);
  ListB1->setFont(mono);
  Grid1 = new QListView(this);
  Grid1->setObjectName(QStringLiteral("Grid1"));
  Grid1->setModel(new TLinesModel(doc_, Grid1));
  Grid1->setUniformItemSizes(true);
  Grid1->setFont(mono);
  Grid1->setStyleSheet(
      QStringLiteral("QListView { background: palette(button); color: palette(window-text); }"
                     " QListView::item { padding-left: 5px; }"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  But1 = Button(this, "But1", "Перейти");
  But2 = Button(this, "But2", "Закрыть");
  But1->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ProgressBar1, 1);
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  layout->addWidget(ListB1, 3);
  layout->addWidget(Grid1, 2);
  layout->addLayout(buttons);
  connect(But1, &QPushButton::clicked, this, &TFormOgl::Choose);
  connect(But2, &QPushButton::clicked, this, &TFormOgl::close);
  connect(ListB1, &QListWidget::itemDoubleClicked, this, &TFormOgl::Choose);
  // Moving through the entries scrolls the grid to each entry's line.
  connect(ListB1, &QListWidget::currentRowChanged, this, &TFormOgl::ShowEntryLine);
  ApplyLanguageToForm(this);
  resize(g_contentsSize);
}

TFormOgl::~TFormOgl() { g_contentsSize = size(); }

void TFormOgl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The scan runs once per window. It is deferred by a short timer so that the dialog is shown and
  // its event loop is running before the long scan starts.
  if (!started_) {
    started_ = true;
    QTimer::singleShot(10, this, &TFormOgl::Scan);
  }
}

void TFormOgl::Scan() {
  // The scan processes events from its progress callback, so a second call made during it returns
  // at once.
  if (scanning_) return;
  scanning_ = true;
  stop_ = false;
  // The bar takes an int, so both the line count and the progress are capped at 2^30.
  ProgressBar1->setRange(0, static_cast<int>(std::min<size_t>(doc_.Count(), 1u << 30)));
  entries_ = ScanContents(doc_, pages_, [this](size_t done, size_t) {
    ProgressBar1->setValue(static_cast<int>(std::min<size_t>(done, 1u << 30)));
    QCoreApplication::processEvents();
    // Returning false stops the scan; a close request sets stop_.
    return !stop_;
  });
  scanning_ = false;
  ProgressBar1->setValue(ProgressBar1->maximum());
  // Gives the entry for the last visible line, or a negative row when there is none to preselect.
  const int current = MarkCurrentPosition(entries_, last_visible_);
  ListB1->clear();
  for (const TContentsEntry& e : entries_) ListB1->addItem(FromCp1251Q(e.Text));
  But1->setEnabled(!entries_.empty());
  if (current >= 0) ListB1->setCurrentRow(current);
  ListB1->setFocus();
}

void TFormOgl::ShowEntryLine(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // Entry lines are one-based and model rows zero-based; the line is scrolled to the top of the
  // grid.
  const QModelIndex index =
      Grid1->model()->index(static_cast<int>(entries_[static_cast<size_t>(row)].Line) - 1, 0);
  Grid1->setCurrentIndex(index);
  Grid1->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TFormOgl::Choose() {
  const int row = ListB1->currentRow();
  // Nothing is chosen while the scan runs.
  if (scanning_ || row < 0 || row >= static_cast<int>(entries_.size())) return;
  chosen_ = entries_[static_cast<size_t>(row)].Line;
  accept();
}

void TFormOgl::done(int result) {
  // While the scan runs, closing asks it to stop; the next request closes.
  if (scanning_) {
    stop_ = true;
    return;
  }
  QDialog::done(result);
}

void TFormOgl::closeEvent(QCloseEvent* event) {
  // The window's close button is handled the same way: the event is ignored and the scan is told
  // to stop.
  if (scanning_) {
    stop_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormOgl::keyPressEvent(QKeyEvent* event) {
  // Enter chooses only while the entry list has the focus; elsewhere the dialog handles it as
  // usual.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ListB1->hasFocus()) {
    Choose();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormOgl::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }

// ----- TFormZ

TFormZ::TFormZ(QWidget* parent, std::vector<TBookmark>& bookmarks) : QDialog(parent), bookmarks_(bookmarks) {
  // The columns are number, shortened name, position and full path. One whole row is selected at a
  // time, and the cells can't be edited. Changes go straight into the vector the window was given.
  setObjectName(QStringLiteral("FormZ"));
  setWindowTitle(QStringLiteral("Закладки"));
  auto* layout = new QVBoxLayout(this);
  Grid1 = new QTableWidget(this);
  Grid1->setObjectName(QStringLiteral("Grid1"));
  Grid1->setColumnCount(4);
  Grid1->horizontalHeader()->hide();
  Grid1->verticalHeader()->hide();
  Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid1->setWordWrap(false);
  layout->addWidget(Grid1, 1);
  auto* row = new QHBoxLayout;
  But1 = Button(this, "But1", "Открыть");
  But2 = Button(this, "But2", "Добавить");
  But3 = Button(this, "But3", "Удалить");
  SpB1 = new QToolButton(this);
  SpB1->setObjectName(QStringLiteral("SpB1"));
  SpB1->setArrowType(Qt::UpArrow);
  SpB2 = new QToolButton(this);
  SpB2->setObjectName(QStringLiteral("SpB2"));
  SpB2->setArrowType(Qt::DownArrow);
  for (QWidget* w : {static_cast<QWidget*>(But1), static_cast<QWidget*>(But2), static_cast<QWidget*>(But3)})
    row->addWidget(w);
  row->addStretch(1);
  row->addWidget(SpB1);
  row->addWidget(SpB2);
  layout->addLayout(row);
  connect(But1, &QPushButton::clicked, this, &TFormZ::Open);
  connect(But2, &QPushButton::clicked, this, &TFormZ::Add);
  connect(But3, &QPushButton::clicked, this, &TFormZ::Delete);
  connect(SpB1, &QToolButton::clicked, this, [this] { Move(-1); });
  connect(SpB2, &QToolButton::clicked, this, [this] { Move(+1); });
  connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this] { Open(); });
  // Only real rows are remembered, so emptying the table keeps the last row.
  connect(Grid1, &QTableWidget::currentCellChanged, this, [](int r) {
    if (r >= 0) g_bookmarkRow = r;
  });
  ApplyLanguageToForm(this);
  resize(640, 320);
}

int TFormZ::SelectedRow() const { return Grid1->currentRow(); }

void TFormZ::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing rebuilds the table and selects the remembered row.
  Refresh(g_bookmarkRow);
}

// Rebuilds every item from the list. The name column is left empty here and filled by
// LayoutColumns. Cells after the number get a shade from BookmarkRowShade for their row.
void TFormZ::Refresh(int select_row) {
  const QFontMetrics fm(Grid1->font());
  const int rows = static_cast<int>(bookmarks_.size());
  Grid1->setRowCount(rows);
  const uint32_t face = Grid1->palette().color(QPalette::Button).rgb() & 0xFFFFFF;
  for (int r = 0; r < rows; ++r) {
    const TBookmark& b = bookmarks_[static_cast<size_t>(r)];
    const QString path = QString::fromStdString(b.FileName);
    const QString texts[4] = {QString::number(r + 1), QString(), QString::fromStdString(b.Position), path};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      if (c == 0 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c > 0) item->setBackground(QColor::fromRgb(BookmarkRowShade(face, r)));
      Grid1->setItem(r, c, item);
    }
    Grid1->setRowHeight(r, fm.height() + 4);
  }
  LayoutColumns();
  // The row is clamped into the list: row 7 of 5 bookmarks selects row 4.
  if (rows > 0) Grid1->setCurrentCell(std::clamp(select_row, 0, rows - 1), 0);
  UpdateButtons();
}

// BookmarkColumns gets measured widths. The number column fits the count plus one digit (12
// bookmarks measure "120") and the position column fits "100.0%". Names are shortened to the name
// column less 6 pixels.
void TFormZ::LayoutColumns() {
  const QFontMetrics fm(Grid1->font());
  int widestName = 0, widestPath = 0;
  for (const TBookmark& b : bookmarks_) {
    const QString path = QString::fromStdString(b.FileName);
    widestName = std::max(widestName, fm.horizontalAdvance(path.section('/', -1)));
    widestPath = std::max(widestPath, fm.horizontalAdvance(path));
  }
  const int client = Grid1->viewport()->width();
  const TGridColumns c =
      BookmarkColumns(fm.horizontalAdvance(QString::number(bookmarks_.size()) + "0"),
                      fm.horizontalAdvance(QStringLiteral("100.0%")), widestName, widestPath, client);
  Grid1->setColumnWidth(0, c.Number);
  Grid1->setColumnWidth(1, c.Name);
  Grid1->setColumnWidth(2, c.Position);
  Grid1->setColumnWidth(3, c.Path);
  const int room = c.Name - 6;
  // Bounded by both counts, because a resize can come before Refresh has set the rows.
  for (int r = 0; r < Grid1->rowCount() && r < static_cast<int>(bookmarks_.size()); ++r) {
    const std::string name =
        ShortenedName(bookmarks_[static_cast<size_t>(r)].FileName, room,
                      [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); });
    if (QTableWidgetItem* item = Grid1->item(r, 1)) item->setText(QString::fromStdString(name));
  }
}

void TFormZ::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutColumns();
}

void TFormZ::UpdateButtons() {
  const bool any = !bookmarks_.empty();
  // Add needs the callback and an existing current file; the other buttons need at least one
  // bookmark.
  But2->setEnabled(CurrentFileExists && CurrentFileExists());
  for (QWidget* w : {static_cast<QWidget*>(But1), static_cast<QWidget*>(But3), static_cast<QWidget*>(SpB1),
                     static_cast<QWidget*>(SpB2)})
    w->setEnabled(any);
}

void TFormZ::Add() {
  if (!TakeCurrent) return;
  // A refused bookmark beeps and leaves the table as it was.
  if (!AddBookmark(bookmarks_, TakeCurrent())) {
    platform::Beep();
    return;
  }
  Refresh(0);
}

void TFormZ::Delete() {
  // DeleteBookmark and MoveBookmark return the row to select afterwards.
  const int row = DeleteBookmark(bookmarks_, SelectedRow());
  Refresh(row);
}

void TFormZ::Move(int delta) { Refresh(MoveBookmark(bookmarks_, SelectedRow(), delta)); }

void TFormZ::Open() {
  const int row = SelectedRow();
  // A missing file is reported with its path and the window stays open. The row is marked opened
  // and returned through opened_ only if BeforeOpen does not refuse.
  if (row < 0 || row >= static_cast<int>(bookmarks_.size())) return;
  const QString file = QString::fromStdString(bookmarks_[static_cast<size_t>(row)].FileName);
  if (!QFileInfo::exists(file)) {
    ShowMessageBox(LangQ(11), LangQ(12) + "\n\"" + file + "\"", platform::MB_ICONWARNING);
    return;
  }
  if (BeforeOpen && !BeforeOpen()) return;
  MarkOpened(bookmarks_, row);
  opened_ = row;
  accept();
}

void TFormZ::keyPressEvent(QKeyEvent* event) {
  // Enter anywhere in the window opens the selected bookmark.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormZ::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }

// ----- TFormSch

TFormSch::TFormSch(QWidget* parent, const TSearchState& state) : QDialog(parent), history_(state.History) {
  // Works on a copy of the history, which History() returns. The combo's list starts with it, and
  // its edit text starts with the first entry, or empty when there is none.
  setObjectName(QStringLiteral("FormSch"));
  setWindowTitle(QStringLiteral("Поиск"));
  auto* layout = new QVBoxLayout(this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  // NoInsert stops Enter from adding to the list; Search records the text in the history instead.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& h : history_) ComboBox1->addItem(FromCp1251Q(h));
  ComboBox1->setCurrentIndex(history_.empty() ? -1 : 0);
  ComboBox1->setEditText(history_.empty() ? QString() : FromCp1251Q(history_.front()));
  CheckBox1 = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setChecked(state.CaseSensitive);
  But1 = Button(this, "But1", "Найти");
  But2 = Button(this, "But2", "Отмена");
  But1->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addWidget(CheckBox1);
  row->addStretch(1);
  row->addWidget(But1);
  row->addWidget(But2);
  layout->addWidget(ComboBox1);
  layout->addLayout(row);
  connect(But1, &QPushButton::clicked, this, &TFormSch::Search);
  connect(But2, &QPushButton::clicked, this, &TFormSch::reject);
  connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TFormSch::Search);
  ApplyLanguageToForm(this);
  resize(380, sizeHint().height());
}

// Empty text leaves the dialog open. Otherwise the text is kept in Windows-1251, remembered in the
// history, and the dialog is accepted.
void TFormSch::Search() {
  const std::string text = ToCp1251Q(ComboBox1->currentText());
  if (text.empty()) return;
  text_ = text;
  RememberSearchText(history_, text);
  accept();
}

std::string TFormSch::Text() const { return text_; }
bool TFormSch::CaseSensitive() const { return CheckBox1->isChecked(); }
void TFormSch::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }

// ----- TFormEd

TFormEd::TFormEd(QWidget* parent, const QString& text, long top_line, const QFont& font,
                 const QColor& background, const QColor& colour)
    : QDialog(parent) {
  // A top-level window with minimise and maximise buttons and no wrapping, in the reader's font
  // and colours, with tab stops four spaces wide.
  setObjectName(QStringLiteral("FormEd"));
  setWindowTitle(QStringLiteral("Редактор"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu1);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setFont(font);
  Memo1->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::Text, colour);
  Memo1->setPalette(pal);
  Memo1->setPlainText(text);
  layout->addWidget(Memo1);

  auto menu = [this](const char* name, const char* stub) {
    QMenu* m = MainMenu1->addMenu(QString::fromUtf8(stub));
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  auto item = [this](QMenu* m, const char* name, const char* stub, const QKeySequence& key = {}) {
    QAction* a = m->addAction(QString::fromUtf8(stub));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      // These shortcuts act only while the editor or one of its children has the focus.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(a);
    }
    return a;
  };
  QMenu* file = menu("FileE1", "Файл");
  Exit1 = item(file, "ExitE1", "Выход без сохранения");
  Apply1 = item(file, "ApplyE1", "Применить");
  QMenu* edit = menu("EditE1", "Правка");
  Undo1 = item(edit, "UndoE1", "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z));
  Cut1 = item(edit, "CutE1", "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X));
  Copy1 = item(edit, "CopyE1", "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = item(edit, "PasteE1", "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V));
  Delete1 = item(edit, "DeleteE1", "Удалить");
  DateTime1 = item(edit, "DateTimeE1", "Дата и время");
  connect(file, &QMenu::aboutToShow, this, &TFormEd::UpdateMenu);
  connect(edit, &QMenu::aboutToShow, this, &TFormEd::UpdateMenu);
  connect(Exit1, &QAction::triggered, this, &TFormEd::close);
  connect(Apply1, &QAction::triggered, this, &TFormEd::Apply);
  connect(Undo1, &QAction::triggered, Memo1, &QPlainTextEdit::undo);
  connect(Cut1, &QAction::triggered, Memo1, &QPlainTextEdit::cut);
  connect(Copy1, &QAction::triggered, Memo1, &QPlainTextEdit::copy);
  connect(Paste1, &QAction::triggered, Memo1, &QPlainTextEdit::paste);
  connect(Delete1, &QAction::triggered, this, [this] { Memo1->textCursor().removeSelectedText(); });
  connect(DateTime1, &QAction::triggered, this, [this] {
    Memo1->insertPlainText(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
  });
  connect(Memo1, &QPlainTextEdit::selectionChanged, this, &TFormEd::UpdateMenu);
  connect(Memo1, &QPlainTextEdit::undoAvailable, this, &TFormEd::UpdateMenu);
  connect(Memo1, &QPlainTextEdit::modificationChanged, this, &TFormEd::UpdateMenu);
  // Cleared after the text is loaded, so Apply stays disabled until something changes.
  Memo1->document()->setModified(false);
  ApplyLanguageToForm(this);
  resize(g_editorSize);
  // The caret on the reader's top line, that line at the top of the view.
  QTextCursor cursor(Memo1->document()->findBlockByNumber(static_cast<int>(std::max(0L, top_line))));
  Memo1->setTextCursor(cursor);
  Memo1->verticalScrollBar()->setValue(static_cast<int>(std::max(0L, top_line)));
  UpdateMenu();
}

TFormEd::~TFormEd() { g_editorSize = size(); }

// Runs when a menu opens and when the selection, undo state or modification changes, so Paste
// follows the clipboard as it is when the menu opens.
void TFormEd::UpdateMenu() {
  const bool selection = Memo1->textCursor().hasSelection();
  Cut1->setEnabled(selection);
  Copy1->setEnabled(selection);
  Delete1->setEnabled(selection);
  Undo1->setEnabled(Memo1->document()->isUndoAvailable());
  const QMimeData* data = QApplication::clipboard()->mimeData();
  Paste1->setEnabled(data && data->hasText());
  Apply1->setEnabled(Memo1->document()->isModified());
}

QString TFormEd::Text() const { return Memo1->toPlainText(); }

void TFormEd::Apply() {
  if (!Memo1->document()->isModified()) return;
  applied_ = true;
  // The block at the top-left of the view becomes the reader's new top line.
  top_line_ = Memo1->cursorForPosition(QPoint(0, 0)).blockNumber();
  accept();
}

void TFormEd::reject() {
  // Escape, the close button and Exit all come here. Unapplied changes are discarded only after a
  // Yes; otherwise the editor stays open.
  if (!applied_ && Memo1->document()->isModified() &&
      ShowMessageBox(LangQ(11), LangQ(130), platform::MB_ICONQUESTION | platform::MB_YESNO) !=
          platform::IDYES)
    return;
  QDialog::reject();
}

// ----- TFormSt

TFormSt::TFormSt(QWidget* parent, const QString& text, int room) : QDialog(parent) {
  // The title gives room through a plural-aware language string. The field takes at most room
  // characters and starts with the text cut to that length.
  setObjectName(QStringLiteral("FormSt"));
  setWindowTitle(LangPluralQ(50, room));
  auto* layout = new QVBoxLayout(this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(room);
  Edit1->setText(text.left(room));
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", "Отмена");
  But1->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(But1);
  row->addWidget(But2);
  layout->addWidget(Edit1);
  layout->addLayout(row);
  connect(But1, &QPushButton::clicked, this, &TFormSt::accept);
  connect(But2, &QPushButton::clicked, this, &TFormSt::reject);
  connect(Edit1, &QLineEdit::returnPressed, this, &TFormSt::accept);
  ApplyLanguageToForm(this);
  // The width fits the text plus 60 pixels, kept between 360 and 900: a 500-pixel text gives 560.
  resize(std::min(900, std::max(360, QFontMetrics(Edit1->font()).horizontalAdvance(text) + 60)),
         sizeHint().height());
}

QString TFormSt::Text() const { return Edit1->text(); }
void TFormSt::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }
