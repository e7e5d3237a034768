// The reader window's table of contents, bookmarks, search, editors and line operations: the
// commands that open the tool windows of reader_tools.h and apply their results to the document.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>

#include "platform/message_box.h"
#include "platform/system.h"
#include "services/ui/window_services.h"
#include "textreader/ansi_text.h"
#include "textreader/line_ops.h"
#include "textreader/ui/analysis_window.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"
#include "textreader/ui/speech_controller.h"

namespace {

// Each value indexes OtherOp and the names and stubs tables in WireTools, and LineOperationCommand
// switches on the same values, so all of them must keep one order.
enum TLineOperation {
  kFormat,
  kCentre,
  kRusEng,
  kEngRus,
  kRomanArabic,
  kArabicRoman,
  kUpper,
  kLower,
  kJoinLetters,
  kSpreadLetters,
  kSort,
  kReverse
};

}  // namespace

// Resets the case choice in ReaderSearch, which is one state for the whole program, then builds
// the search and line-operation actions and connects every tool command.
void TFormM::WireTools() {
  // The case choice starts off in every new window.
  ReaderSearch().CaseSensitive = false;
  // Actions with a key are also added to the window itself, so F7, F2 and F3 work while the menu
  // is closed; WindowShortcut limits them to this window.
  auto item = [this](QMenu* parent, const char* name, const char* stub, const QKeySequence& key = {}) {
    QAction* a = parent->addAction(QString::fromUtf8(stub));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WindowShortcut);
      addAction(a);
    }
    return a;
  };
  Find1 = item(Search1, "Find1", "Найти", QKeySequence(Qt::Key_F7));
  FindPrev1 = item(Search1, "FindPrev1", "Назад", QKeySequence(Qt::Key_F2));
  FindNext1 = item(Search1, "FindNext1", "Далее", QKeySequence(Qt::Key_F3));
  // These are parallel to the TLineOperation values: entry i names and labels the action that runs
  // operation i.
  const char* names[kLineOperations] = {"Format1", "Centre1", "RusEng1", "EngRus1", "RomAr1", "ArRom1",
                                        "Upper1",  "Lower1",  "Join1",   "Spread1", "Sort1",  "Reverse1"};
  const char* stubs[kLineOperations] = {"Формат", "Центр", "Рус>Eng", "Eng>Рус", "V>5",  "5>V",
                                        "ABC",    "abc",   "Abc",     "A b c",   "Сорт", "Обр"};
  for (int i = 0; i < kLineOperations; ++i) {
    OtherOp[i] = item(Other1, names[i], stubs[i]);
    // i is captured by value, so each action passes its own operation.
    connect(OtherOp[i], &QAction::triggered, this, [this, i] { LineOperationCommand(i); });
  }
  // The transliteration items follow the language area, which SetReaderLanguageArea can change, so
  // their visibility is recomputed on each opening of the menu and once here.
  connect(Other1, &QMenu::aboutToShow, this, [this] {
    OtherOp[kRusEng]->setVisible(ReaderCyrillicArea());
    OtherOp[kEngRus]->setVisible(ReaderCyrillicArea());
  });
  OtherOp[kRusEng]->setVisible(ReaderCyrillicArea());
  OtherOp[kEngRus]->setVisible(ReaderCyrillicArea());
  connect(Contents1, &QAction::triggered, this, &TFormM::ContentsCommand);
  Analysis1->setVisible(true);
  connect(Analysis1, &QAction::triggered, this, [this] { RunContentAnalysis(*this); });
  connect(CompareReg1, &QAction::triggered, this, &TFormM::CompareRegCommand);
  CompareReg1->setVisible(true);
  connect(Bookmarks1, &QAction::triggered, this, &TFormM::BookmarksCommand);
  connect(Find1, &QAction::triggered, this, &TFormM::FindCommand);
  connect(FindNext1, &QAction::triggered, this, &TFormM::FindNextCommand);
  connect(FindPrev1, &QAction::triggered, this, &TFormM::FindPreviousCommand);
  connect(EditAll1, &QAction::triggered, this, &TFormM::EditAllCommand);
  connect(EditLine1, &QAction::triggered, this, &TFormM::EditLineCommand);
  connect(DeleteSel1, &QAction::triggered, this, &TFormM::DeleteSelectionCommand);
}

// ----- table of contents

void TFormM::ContentsCommand() {
  if (!Reader.Loaded()) return;
  const size_t lastVisible = static_cast<size_t>(std::max(0L, Page->TopLine())) +
                             static_cast<size_t>(std::max(1, Page->RowsPerPageCount()));
  // The caption is the menu text without its '&' markers, followed by the area suffix.
  TFormOgl form(this, Reader.Doc, Reader.PageNumbers, lastVisible,
                Contents1->text().remove('&') + ReaderAreaSuffix());
  form.exec();
  // ChosenLine is one-based, with 0 for no choice, while the page's top line is zero-based.
  if (form.ChosenLine() > 0) {
    Page->SetTopLine(static_cast<long>(form.ChosenLine()) - 1);
    Page->DrawFrame();
    RefreshTitle();
  }
}

// ----- bookmarks

TBookmark TFormM::TakeBookmark() const {
  // Flags gets one bit for each cleanup option 1 to 4 that is on, plus kBookmarkExpanded. While
  // expanded, the saved normal bounds are stored instead of the current geometry.
  TBookmark b;
  b.FileName = Reader.FileName;
  b.Position = ReadingPosition(Page->VerticalBar()->value(), Page->ScrollMax());
  b.Interval = Page->Interval();
  b.TopLine = static_cast<int32_t>(Page->TopLine());
  b.Flags = 0;
  for (int tag = 1; tag <= 4; ++tag)
    if (Reader.Options.Get(tag)) b.Flags |= CleanupFlagBit(tag);
  if (expanded_) b.Flags |= kBookmarkExpanded;
  b.CodePage = Reader.CodePage;
  const QRect r = expanded_ ? normalBounds_ : geometry();
  b.Left = r.left();
  b.Top = r.top();
  b.Width = r.width();
  b.Height = r.height();
  b.Scheme = CurrentAppearance();
  b.Scheme.Name = LangQ(68).toStdString();
  return b;
}

// Yes and No map to their answers, and any other outcome of the box counts as Cancel. The result
// is what the bookmark window's BeforeOpen returns, and false stops the open.
bool TFormM::BookmarkUpdateQuestion() {
  return AskBookmarkUpdate(Config.Bookmarks, TakeBookmark(), [] {
    switch (ShowMessageBox(LangQ(11), LangQ(49), platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL)) {
      case platform::IDYES:
        return TUpdateAnswer::kYes;
      case platform::IDNO:
        return TUpdateAnswer::kNo;
      default:
        return TUpdateAnswer::kCancel;
    }
  });
}

// The window edits Config.Bookmarks in place and uses the callbacks below to take the current
// position, enable Add and ask before opening.
void TFormM::BookmarksCommand() {
  TFormZ form(this, Config.Bookmarks);
  form.TakeCurrent = [this] { return TakeBookmark(); };
  form.CurrentFileExists = [this] {
    return !Reader.FileName.empty() && QFileInfo(QString::fromStdString(Reader.FileName)).isFile();
  };
  form.BeforeOpen = [this] { return BookmarkUpdateQuestion(); };
  form.exec();
  const int row = form.OpenedRow();
  if (row >= 0 && row < static_cast<int>(Config.Bookmarks.size())) {
    const TBookmark b = Config.Bookmarks[static_cast<size_t>(row)];
    ApplyBookmark(b);
    // ApplyBookmark opens a file, which must not clear the mark of the bookmark it came from.
    MarkOpened(Config.Bookmarks, row);
  }
}

// Interval, cleanup options, geometry and scheme are set before the file opens. If the open fails,
// they stay set and the rest is skipped. While expanded, the bounds go to normalBounds_.
void TFormM::ApplyBookmark(const TBookmark& b) {
  Page->SetInterval(b.Interval);
  for (int tag = 1; tag <= 4; ++tag) Reader.Options.Set(tag, (b.Flags & CleanupFlagBit(tag)) != 0);
  const QRect bounds(b.Left, b.Top, b.Width, b.Height);
  // A bookmark with zero width or height leaves the window where it is.
  if (bounds.width() > 0 && bounds.height() > 0) {
    if (expanded_)
      normalBounds_ = bounds;
    else
      setGeometry(bounds);
  }
  ApplyScheme(b.Scheme);
  // Special characters are blanked only after the code page is set.
  Reader.Options.BlankSpecial = false;
  if (!OpenFile(QString::fromStdString(b.FileName), false)) return;
  Page->SetTopLine(b.TopLine);
  // The expanded state, code page and cleanup option 1 are restored after the open. The top line
  // is set again afterwards, so the bookmark's line is the one left at the top.
  if (((b.Flags & kBookmarkExpanded) != 0) != expanded_) ToggleExpanded();
  if (IsValidCodePage(b.CodePage) && b.CodePage != Reader.CodePage) Reader.ChangeCodePage(b.CodePage);
  if ((b.Flags & CleanupFlagBit(1)) != 0) Reader.ApplyCleanupOption(1);
  Page->SetTopLine(b.TopLine);
  title_.clear();
  RefreshTitle();
  Page->DrawFrame();
  Page->VerticalBar()->setFocus();
}

// ----- search

void TFormM::FindCommand() {
  TSearchState& state = ReaderSearch();
  TFormSch form(this, state);
  const bool accepted = form.exec() == QDialog::Accepted;
  // The case choice and history are stored even when the dialog is cancelled. Only an accepted,
  // non-empty text replaces the search text.
  state.CaseSensitive = form.CaseSensitive();
  state.History = form.History();
  if (!accepted || form.Text().empty()) return;
  state.Text = form.Text();
  // Selecting the top line makes the search start from the top of the page shown.
  Page->SetSelection(Page->TopLine(), Page->TopLine());
  FindNextCommand();
}

namespace {

// A found line is scrolled to the top (its one-based Cursor minus one), and a miss is reported
// with the searched text. In every case the selection moves to Cursor, where the next search
// starts.
void ShowFindOutcome(TFormM& form, const TFindOutcome& outcome) {
  const TSearchState& state = ReaderSearch();
  if (outcome.Result == TFindResult::kBeep) platform::Beep();
  if (outcome.Result == TFindResult::kFound) {
    form.Page->SetTopLine(outcome.Cursor - 1);
    form.RefreshTitle();
  }
  if (outcome.Result == TFindResult::kNotFound)
    ShowMessageBox(LangQ(11), LangQ(80) + "\n\"" + FromCp1251Q(state.Text) + "\"",
                   platform::MB_ICONINFORMATION);
  form.Page->SetSelection(outcome.Cursor, outcome.Cursor);
}

}  // namespace

// Does nothing until a text has been searched for or while no document is loaded.
void TFormM::FindNextCommand() {
  const TSearchState& state = ReaderSearch();
  if (state.Text.empty() || !Reader.Loaded()) return;
  ShowFindOutcome(*this, FindNext(Reader.Doc, state.Text, state.CaseSensitive, Page->SelectionFirst()));
}

void TFormM::FindPreviousCommand() {
  const TSearchState& state = ReaderSearch();
  if (state.Text.empty() || !Reader.Loaded()) return;
  ShowFindOutcome(*this, FindPrevious(Reader.Doc, state.Text, state.CaseSensitive, Page->SelectionFirst()));
}

// ----- editing

void TFormM::EditAllCommand() {
  if (!Reader.Loaded()) return;
  QString text;
  for (size_t n = 1; n <= Reader.Doc.Count(); ++n) {
    if (n > 1) text += '\n';
    text += FromCp1251Q(Reader.Doc.Line(n));
  }
  TFormEd form(this, text, Page->TopLine(), Page->PageFont(), Page->Background(), Page->TextColour());
  form.exec();
  // Only applied edits replace the document. The text is converted back to Windows-1251, rebuilt
  // and rewrapped, and the top line is taken from the editor. A rebuilt document without text
  // beeps and changes nothing.
  if (form.Applied()) {
    std::string bytes = ToCp1251Q(form.Text());
    TTextDoc doc = MakeTextDoc(bytes);
    if (!doc.Text) return Beep();
    SplitLines(doc, Reader.WrapWidth());
    Reader.Doc = std::move(doc);
    DocumentChanged(false);
    Page->SetTopLine(form.TopLine());
    Page->DrawFrame();
    RefreshTitle();
  }
  activateWindow();
}

void TFormM::EditLineCommand() {
  const long first = Page->SelectionFirst();
  // Works only when exactly one line is selected.
  if (!ValidSelection() || first != Page->SelectionLast()) return Beep();
  const size_t line = static_cast<size_t>(first);
  const size_t longest = LongestLine(Reader.Doc);
  // The line's room is first grown to the longest line's length, or it beeps. For example, room 40
  // with a longest line of 80 grows the room to 80, and the editor then takes min(80,
  // kMaxLineLength) characters.
  if (LineRoom(Reader.Doc, line) < longest && !EnsureRoom(Reader.Doc, line, longest)) return Beep();
  const size_t room = std::min<size_t>(LineRoom(Reader.Doc, line), kMaxLineLength);
  // Expanded tabs and trimmed trailing blanks are written back even when the text is accepted
  // unchanged.
  const std::string shown(TrimRight(ExpandTabs(Reader.Doc.Line(line))));
  TFormSt form(this, FromCp1251Q(shown), static_cast<int>(room));
  if (form.exec() != QDialog::Accepted) return;
  SetLine(Reader.Doc, line, ToCp1251Q(form.Text()));
  LineOperationDone();
}

void TFormM::DeleteSelectionCommand() {
  if (!ValidSelection()) return Beep();
  if (Speech) Speech->Stop();  // the lines being read may go
  const size_t select = DeleteSelectedLines(Reader.Doc, static_cast<size_t>(Page->SelectionFirst()),
                                            static_cast<size_t>(Page->SelectionLast()));
  Page->SetSelection(static_cast<long>(select), static_cast<long>(select));
  LineOperationDone();
}

// Runs after any change to the lines. Metrics are recomputed first because the count and lengths
// of the lines may have changed.
void TFormM::LineOperationDone() {
  Page->RecomputeMetrics();
  Page->DrawFrame();
  RefreshTitle();
}

// Transforms a copy of the selected lines and writes them back from the first selected line.
// Nothing changes unless ReplaceLines succeeds.
void TFormM::LineOperationCommand(int op) {
  if (!ValidSelection()) return Beep();
  const size_t first = static_cast<size_t>(Page->SelectionFirst());
  const size_t last = static_cast<size_t>(Page->SelectionLast());
  std::vector<std::string> lines = LinesOf(Reader.Doc, first, last);
  switch (op) {
    case kFormat: {
      const size_t width = FormatWidth(Reader.Doc);
      THeadingRecogniser headings(Reader.PageNumbers);
      for (std::string& l : lines) {
        // The trimmed, tab-expanded and collapsed title only decides whether the line is a
        // heading. FormatLine reformats the untouched line to the document's width.
        const std::string title = CollapseSpacedLetters(StarredTitle(std::string(Trim(ExpandTabs(l)))));
        l = FormatLine(l, width, headings.IsHeadingQuiet(title));
      }
      break;
    }
    case kCentre: {
      const size_t width = CentreWidth(Reader.Doc, first, last);
      // A zero width leaves the lines as they are.
      if (width == 0) return;
      for (std::string& l : lines) l = CentreLine(l, width);
      break;
    }
    case kSort:
      // With fewer than two lines there is nothing to sort.
      if (lines.size() < 2) return;
      lines = SortedLines(std::move(lines));
      break;
    case kReverse:
      lines = ReversedLines(std::move(lines));
      break;
    default:
      for (std::string& l : lines) {
        switch (op) {
          case kRusEng:
            l = TransliterateToLatin(l);
            break;
          case kEngRus:
            l = TransliterateToCyrillic(l);
            break;
          case kRomanArabic:
            l = RomanToArabic(l);
            break;
          case kArabicRoman:
            l = ArabicToRoman(l);
            break;
          case kUpper:
            l = ToUpperCase(l);
            break;
          case kLower:
            l = ToLowerCase(l);
            break;
          case kJoinLetters:
            l = JoinSpacedLetters(l);
            break;
          case kSpreadLetters:
            l = SpreadLetters(l);
            break;
          // An unknown operation returns before anything is written.
          default:
            return;
        }
      }
  }
  if (!ReplaceLines(Reader.Doc, first, lines)) return Beep();
  LineOperationDone();
}
