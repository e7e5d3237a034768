// TFormM: the reader's one window. It holds the document (TReaderDocument), shows it in the page
// (TPageView), carries the reader's commands in its menu and keeps the display schemes and
// bookmarks, which it reads from the value "Config" when it is created and writes back when it
// closes. The window is run modally by the plug-in's Run and Openmod.
//
// The plug-in's language choice is in the menu but hidden.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "textreader/reader_config.h"
#include "textreader/reader_document.h"

class QAction;
class QMenu;
class QMenuBar;
class TPageView;
class TSpeechController;
class TFormReg;

class TFormM : public QDialog {
  Q_OBJECT
 public:
  explicit TFormM(QWidget* parent = nullptr);
  ~TFormM() override;

  // Hides the reader while another window runs in its place (analysis, PDF settings) and shows it
  // again at the end of the scope. The reader's own modal loop keeps running meanwhile.
  class TStepAside {
   public:
    explicit TStepAside(TFormM& reader);
    ~TStepAside();
    TStepAside(const TStepAside&) = delete;
    TStepAside& operator=(const TStepAside&) = delete;

   private:
    TFormM& reader_;
    bool wasVisible_;
  };

  // The file dialogs, replaceable by tests: the open dialog returns the chosen file (empty when
  // cancelled); the save dialog returns the chosen file and sets the number (1..) of the filter
  // entry chosen.
  std::function<QString(const QString& filter)> OpenDialog;
  std::function<QString(const QString& filter, int& type)> SaveDialog;
  // Opens a URL (the e-mail command); replaceable by tests. Returns false when nothing opened it.
  std::function<bool(const QString& url)> OpenUrl;

  // Run: a file (memory check first; false and a warning when memory is short).
  bool OpenFile(const QString& path, bool append);
  // Openmod: one blank line of 80 spaces, code page 1.
  void StartBlank();
  // Writes lines first..last as save type `type` (1..3 text in that code page, 4 and 5 HTML
  // paragraphs or preformatted, 6 PDF when that export is built in, 7 LZTXT, 8 GIF). True when
  // written; failures are reported in message boxes.
  bool SaveLines(const QString& path, int type, long first, long last);
  // The save types the Save as dialog offers, in the order of its filter entries.
  static std::vector<int> SaveTypesOffered();

  void RefreshTitle();
  void ApplyScheme(const TScheme& scheme);
  TScheme CurrentAppearance() const;
  // Scheme dialog modes: 1 add, 2 delete, 3 choose.
  void SchemeCommand(int mode);
  void ToggleExpanded();
  bool Expanded() const { return expanded_; }
  int BackdropStyle() const { return backdropStyle_; }

  TReaderDocument Reader;
  TReaderConfig Config;
  bool HasDocument = false;

  // Controls, by their names.
  QMenuBar* MainMenu;
  TPageView* Page;
  QMenu *File1, *Tools1, *Edit1, *Other1, *Search1, *Speech1, *Auto1, *Design1, *Encoding1;
  QAction *Open1, *OpenAppend1, *SaveAs1, *Paste1, *Copy1, *Analysis1, *Contents1, *Measures1, *CompareReg1,
      *Language1, *Exit1;
  QAction *EditAll1, *EditLine1, *DeleteSel1, *SaveSel1, *Mail1, *CopySel1, *AppendClip1;
  QAction *StartPause1, *Slower1, *Faster1, *Info1, *Expand1;
  QAction *Font1, *Smaller1, *Bigger1, *TextColour1, *BackColour1, *Darker1, *Brighter1, *LessTransp1,
      *MoreTransp1, *AddScheme1, *DelScheme1, *ChooseScheme1;
  QAction* Opt[4];
  QAction* Cp[3];
  QAction *Bookmarks1, *About1;
  TSpeechController* Speech = nullptr;  // the Speech menu

  // ----- contents, bookmarks, search and editing (reader_commands.cpp)
  void ContentsCommand();
  void BookmarksCommand();
  void FindCommand();
  void FindNextCommand();
  void FindPreviousCommand();
  void EditAllCommand();
  void EditLineCommand();
  void DeleteSelectionCommand();
  // Edit > Other operations, by the index into OtherOp.
  void LineOperationCommand(int op);
  TBookmark TakeBookmark() const;
  // The question whether to update the bookmark opened from the list; false: stop the action.
  bool BookmarkUpdateQuestion();
  void ApplyBookmark(const TBookmark& bookmark);
  QAction *Find1, *FindPrev1, *FindNext1;
  // Format, Centre, Rus->Eng, Eng->Rus, Roman->Arabic, Arabic->Roman, upper case, lower case,
  // "A b c -> Abc", "Abc -> A b c", Sort, Reverse.
  static constexpr int kLineOperations = 12;
  QAction* OtherOp[kLineOperations];

  // ----- registry comparison (reg_compare_window.cpp): the window, made on first use; the menu
  // item is hidden while it is open.
  void CompareRegCommand();
  TFormReg* RegForm = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc closes through closeEvent, like the frame's close button.
  void reject() override;
  void showEvent(QShowEvent* event) override;
  // While the reader steps aside or its frame changes (ToggleExpanded), a hide only hides the
  // window: QDialog's own hide would also end the modal loop the plug-in runs the reader in.
  void setVisible(bool visible) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenu();
  void WireTools();
  void LineOperationDone();
  void OpenCommand(bool append);
  void SaveAsCommand(long first, long last);
  // The HTML and GIF exports (reader_exports.cpp).
  bool ExportHtmlLines(const QString& path, int variant, long first, long last);
  bool ExportGifLines(const QString& path, long first, long last);
  void PasteCommand();
  void AppendClipboardCommand();
  void CopyDocument();
  void CopySelection();
  void MailSelection();
  void MeasuresCommand();
  void EncodingMenuShown();
  void EditMenuShown();
  void CodePageCommand(int page);
  void CleanupCommand(int tag);
  void ColourCommand(bool background);
  void DocumentChanged(bool appended);
  bool ValidSelection() const;
  void Beep();

  QString title_;
  bool expanded_ = false;
  bool keepLoop_ = false;  // stepping aside or reframing: hiding keeps the modal loop
  bool closing_ = false;  // inside closeEvent: reject() only hides
  QRect normalBounds_;
  bool activatedOnce_ = false;
  int backdropStyle_ = 0;
  bool snapping_ = false;
};

// Display colours of a scheme: the system window-text colour for 0x80000008, else 0x00BBGGRR.
QColor SchemeColour(uint32_t value);
uint32_t ColourRefOf(const QColor& colour);
// "Desc|*.a;*.b|Desc2|*.c" as a Qt dialog filter "Desc (*.a *.b);;Desc2 (*.c)".
QString QtFilter(const QString& pipes);

// The colour choice of the host (service 19), installed by the plug-in; without it the colour
// commands do nothing.
void SetHostColourChooser(std::function<bool(uint32_t& colour)> chooser);
// Asks the host's colour selection for a colour (0x00BBGGRR in and out); false when there is none
// or it was cancelled.
bool ChooseHostColour(uint32_t& colour);
