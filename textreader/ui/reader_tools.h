// The reader's tool windows: the table of contents TFormOgl, the bookmark list TFormZ, the search
// dialog TFormSch, the full-text editor TFormEd and the line editor TFormSt. They compute nothing
// themselves: headings, bookmark rules and search come from the Qt-free cores, and the reader
// window applies what they return.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "textreader/bookmarks.h"
#include "textreader/contents.h"
#include "textreader/reader_config.h"
#include "textreader/search.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class QAction;

// Library-wide state of the tools: the language area (the transliteration commands are offered
// only in the Cyrillic area) and its caption suffix, set by Configure; the search state.
void SetReaderLanguageArea(bool cyrillic, const QString& suffix);
bool ReaderCyrillicArea();
QString ReaderAreaSuffix();
TSearchState& ReaderSearch();

QString FromCp1251Q(std::string_view bytes);
std::string ToCp1251Q(const QString& text);

// Paints the plug-in's dialog backdrop (style 0 textured, 1 plain, 2 none) on a dialog.
void PaintToolBackdrop(QWidget* w);

class TFormOgl : public QDialog {
  Q_OBJECT
 public:
  // `doc` and `pages` (the document's page-number recogniser) outlive the window.
  TFormOgl(QWidget* parent, const TTextDoc& doc, TPageNumberRecogniser& pages, size_t last_visible,
           const QString& caption);
  ~TFormOgl() override;
  // The line of the heading chosen (0: none).
  size_t ChosenLine() const { return chosen_; }
  const std::vector<TContentsEntry>& Entries() const { return entries_; }
  bool Scanning() const { return scanning_; }
  // Runs the scan now (normally started by a 10 ms timer after the window is shown).
  void Scan();

  QListWidget* ListB1;  // headings
  QListView* Grid1;     // every line of the document
  QProgressBar* ProgressBar1;
  QPushButton* But1;  // go to
  QPushButton* But2;  // close

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void done(int result) override;

 private:
  void Choose();
  void ShowEntryLine(int row);
  const TTextDoc& doc_;
  TPageNumberRecogniser& pages_;
  size_t last_visible_;
  std::vector<TContentsEntry> entries_;
  size_t chosen_ = 0;
  bool scanning_ = false;
  bool stop_ = false;
  bool started_ = false;
};

class TFormZ : public QDialog {
  Q_OBJECT
 public:
  TFormZ(QWidget* parent, std::vector<TBookmark>& bookmarks);
  // The bookmark of the current state (Add), whether the current file exists (enables Add), and
  // what opening a row asks first (the update question): false keeps the window open.
  std::function<TBookmark()> TakeCurrent;
  std::function<bool()> CurrentFileExists;
  std::function<bool()> BeforeOpen;
  void Refresh(int select_row);
  int SelectedRow() const;
  // The row opened (-1: none).
  int OpenedRow() const { return opened_; }

  QTableWidget* Grid1;
  QPushButton* But1;  // open
  QPushButton* But2;  // add
  QPushButton* But3;  // delete
  QToolButton* SpB1;  // up
  QToolButton* SpB2;  // down

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Add();
  void Delete();
  void Move(int delta);
  void Open();
  void UpdateButtons();
  void LayoutColumns();
  std::vector<TBookmark>& bookmarks_;
  int opened_ = -1;
};

class TFormSch : public QDialog {
  Q_OBJECT
 public:
  TFormSch(QWidget* parent, const TSearchState& state);
  // The accepted text (Windows-1251) and the case choice.
  std::string Text() const;
  bool CaseSensitive() const;
  std::vector<std::string> History() const { return history_; }

  QComboBox* ComboBox1;
  QCheckBox* CheckBox1;
  QPushButton* But1;  // search
  QPushButton* But2;  // cancel

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Search();
  std::vector<std::string> history_;
  std::string text_;
};

class TFormEd : public QDialog {
  Q_OBJECT
 public:
  // `text` is the whole document (CR LF between lines) in Unicode; the caret goes to line
  // `top_line` (0-based).
  TFormEd(QWidget* parent, const QString& text, long top_line, const QFont& font, const QColor& background,
          const QColor& colour);
  ~TFormEd() override;
  bool Applied() const { return applied_; }
  QString Text() const;
  // The first visible line (0-based) when the text was applied.
  long TopLine() const { return top_line_; }

  QMenuBar* MainMenu1;
  QPlainTextEdit* Memo1;
  QAction *Exit1, *Apply1, *Undo1, *Cut1, *Copy1, *Paste1, *Delete1, *DateTime1;

 protected:
  void reject() override;

 private:
  void Apply();
  void UpdateMenu();
  bool applied_ = false;
  long top_line_ = 0;
};

class TFormSt : public QDialog {
  Q_OBJECT
 public:
  // `text` in Unicode; at most `room` characters (bytes of Windows-1251) can be typed.
  TFormSt(QWidget* parent, const QString& text, int room);
  QString Text() const;

  QLineEdit* Edit1;
  QPushButton* But1;  // OK
  QPushButton* But2;  // cancel

 protected:
  void paintEvent(QPaintEvent* event) override;
};
