/*
 * The reader's main window, TFormM, builds a menu bar over a TPageView, loads its settings from
 * the registry (or from a built-in default), and routes each menu command to the reader core
 * `Reader`. Every load, paste, append, code-page change or cleanup ends in DocumentChanged, which
 * hands the new text to the page view and rebuilds the caption. The document stays in Windows-1251
 * throughout and is converted to Unicode only at the clipboard, the mail link and the editors. The
 * flags keepLoop_ and closing_ let the window hide or close without ending its dialog loop or
 * skipping the closing steps. A few free helpers convert colours between packed 0x00BBGGRR values
 * and QColor, and turn pipe-separated file filters into Qt's form.
 */
#include "textreader/ui/reader_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSaveFile>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "services/settings.h"
#include "services/ui/window_services.h"
#include "textreader/code_pages.h"
#include "textreader/lztxt.h"
#include "textreader/page_layout.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/scheme_dialog.h"
#include "textreader/ui/speech_controller.h"

#include "textreader/ui/pdf_export_window.h"

namespace {

// Holds the host's colour chooser in a function-local static. It stays empty until
// SetHostColourChooser is called, and ColourCommand does nothing while it is empty.
std::function<bool(uint32_t&)>& ColourChooser() {
  static std::function<bool(uint32_t&)> chooser;
  return chooser;
}

}  // namespace

void SetHostColourChooser(std::function<bool(uint32_t& colour)> chooser) {
  ColourChooser() = std::move(chooser);
}

// Returns false when no chooser is installed or when the chooser returns false. Only on true may
// `colour` hold a new value.
bool ChooseHostColour(uint32_t& colour) { return ColourChooser() && ColourChooser()(colour); }

// Red is in the low byte, green in the next and blue in the third. For example 0x0000FF gives
// QColor(255, 0, 0). The marker kWindowTextColour stands for the current palette's window-text
// colour instead of a fixed one.
QColor SchemeColour(uint32_t value) {
  if (value == kWindowTextColour) return QApplication::palette().color(QPalette::WindowText);
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// Packs the colour the same way SchemeColour unpacks it and drops alpha, so QColor(255, 0, 0)
// becomes 0x0000FF.
uint32_t ColourRefOf(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// Turns "desc|patterns|desc|patterns" into Qt's "desc (p1 p2);;desc (p3)". A last part without a
// partner is dropped, and the empty entries left by a trailing ';' are skipped. For example "Text
// (*.TXT)|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
QString QtFilter(const QString& pipes) {
  const QStringList parts = pipes.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    QString desc = parts[i].trimmed();
    // A description that already shows its patterns in brackets is cut before them.
    const qsizetype bracket = desc.indexOf('(');
    // The cut applies only when the bracket is not the first character, so a description that is
    // nothing but a bracket is kept whole.
    if (bracket > 0) desc = desc.left(bracket).trimmed();
    filters << desc + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

TFormM::TFormM(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormM"));
  setWindowTitle(QStringLiteral("ORV Text"));
  setMinimumSize(298, 150);
  setSizeGripEnabled(false);
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

  // Zero margins and spacing let the page view fill the whole client area under the menu bar.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu);
  Page = new TPageView(this);
  Page->setObjectName(QStringLiteral("Panel1"));
  layout->addWidget(Page);

  // This font holds only until the first show, when the front scheme (if any) replaces it.
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(13);
  Page->SetPageFont(font);

  // The page view calls back through these hooks for caption updates, language strings and the
  // error beep.
  TPageHost host;
  host.RefreshTitle = [this] { RefreshTitle(); };
  host.LangText = [](int n) { return LangQ(n); };
  host.Beep = [] { platform::Beep(); };
  Page->SetHost(std::move(host));
  // The page keeps a pointer into Reader.Doc, and DocumentChanged sets it again after every load.
  Page->SetDocument(&Reader.Doc);
  Page->HorizontalBar()->setPageStep(20);

  // The dialogs and the URL opener are stored as std::function members, so commands reach them
  // only through these members. The open dialog starts at the current file's name.
  OpenDialog = [this](const QString& filter) {
    return QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(Reader.FileName),
                                        QtFilter(filter));
  };
  SaveDialog = [this](const QString& filter, int& type) {
    QString selected;
    const QString qtFilter = QtFilter(filter);
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), qtFilter, &selected);
    const QStringList list = qtFilter.split(QStringLiteral(";;"));
    // Gives the 1-based position of the chosen filter in the list, or 0 when the selection is not
    // found (indexOf returns -1). SaveAsCommand rejects 0.
    type = static_cast<int>(list.indexOf(selected)) + 1;
    return name;
  };
  OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };

  // The menu is built before the settings are read, and the settings are read before the first
  // show, which applies the front scheme.
  BuildMenu();
  std::vector<uint8_t> bytes;
  // If the registry has no stored value, the built-in default resource is decoded instead.
  if (!platform::Registry::Current().ReadBinary(kReaderKey, kReaderConfigValue, bytes))
    bytes = DefaultConfigResource();
  Config = DecodeReaderConfig(bytes);
  resize(640, 480);
  CentreOnScreen(this);
}

TFormM::~TFormM() = default;

void TFormM::BuildMenu() {
  // Creates a menu under `parent`, or on the menu bar when parent is null, and sets the name on
  // both the menu and its action.
  auto menu = [this](QMenu* parent, const char* name, const char* stub) {
    QMenu* m = parent ? parent->addMenu(QString::fromUtf8(stub)) : MainMenu->addMenu(QString::fromUtf8(stub));
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // When a key is given, the action is also added to the window itself so that its shortcut fires
  // with WindowShortcut context.
  auto item = [this](QMenu* parent, const char* name, const char* stub, const QKeySequence& key = {}) {
    QAction* a =
        parent ? parent->addAction(QString::fromUtf8(stub)) : MainMenu->addAction(QString::fromUtf8(stub));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WindowShortcut);
      addAction(a);
    }
    return a;
  };

  File1 = menu(nullptr, "File1", "Файл");
  Open1 = item(File1, "Open1", "Откр", QKeySequence(Qt::ALT | Qt::Key_O));
  OpenAppend1 = item(File1, "OpenAppend1", "Откр+");
  SaveAs1 = item(File1, "SaveAs1", "Сохр", QKeySequence(Qt::ALT | Qt::Key_S));
  Paste1 = item(File1, "Paste1", "Вст", QKeySequence(Qt::ALT | Qt::Key_P));
  Copy1 = item(File1, "Copy1", "Коп", QKeySequence(Qt::ALT | Qt::Key_C));
  Tools1 = menu(File1, "Tools1", "Инстр");
  Analysis1 = item(Tools1, "Analysis1", "Анализ", QKeySequence(Qt::ALT | Qt::Key_A));
  Contents1 = item(Tools1, "Contents1", "Оглав", QKeySequence(Qt::ALT | Qt::Key_Z));
  Measures1 = item(Tools1, "Measures1", "Меры", QKeySequence(Qt::ALT | Qt::Key_T));
  CompareReg1 = item(Tools1, "CompareReg1", "Реестр");
  Language1 = item(File1, "Language1", "Язык", QKeySequence(Qt::ALT | Qt::Key_L));
  File1->addSeparator();
  Exit1 = item(File1, "Exit1", "Вых", QKeySequence(Qt::ALT | Qt::Key_X));

  Edit1 = menu(nullptr, "Edit1", "Правка");
  EditAll1 = item(Edit1, "EditAll1", "Ред");
  EditLine1 = item(Edit1, "EditLine1", "РедСтр", QKeySequence(Qt::ALT | Qt::Key_E));
  DeleteSel1 = item(Edit1, "DeleteSel1", "Удал", QKeySequence(Qt::ALT | Qt::Key_D));
  Other1 = menu(Edit1, "Other1", "Др");
  SaveSel1 = item(Edit1, "SaveSel1", "СохрВыд");
  Mail1 = item(Edit1, "Mail1", "Почта");
  CopySel1 = item(Edit1, "CopySel1", "КопВыд");
  AppendClip1 = item(Edit1, "AppendClip1", "Доб");

  Search1 = menu(nullptr, "Search1", "Поиск");
  Speech1 = menu(nullptr, "Speech1", "Речь");

  Auto1 = menu(nullptr, "Auto1", "Авто");
  StartPause1 = item(Auto1, "StartPause1", "Пуск", QKeySequence(Qt::Key_F9));
  Slower1 = item(Auto1, "Slower1", "Медл", QKeySequence(Qt::Key_F10));
  Faster1 = item(Auto1, "Faster1", "Быстр", QKeySequence(Qt::Key_F11));
  Info1 = item(Auto1, "Info1", "Инф", QKeySequence(Qt::ALT | Qt::Key_Q));
  Expand1 = item(Auto1, "Expand1", "Разв", QKeySequence(Qt::ALT | Qt::Key_Return));

  Design1 = menu(nullptr, "Design1", "Вид");
  Font1 = item(Design1, "Font1", "Шрифт");
  Smaller1 = item(Design1, "Smaller1", "Меньше", QKeySequence(Qt::ALT | Qt::Key_Comma));
  Bigger1 = item(Design1, "Bigger1", "Больше", QKeySequence(Qt::ALT | Qt::Key_Period));
  TextColour1 = item(Design1, "TextColour1", "ЦвТ");
  BackColour1 = item(Design1, "BackColour1", "ЦвФ");
  Darker1 = item(Design1, "Darker1", "Темн", QKeySequence(Qt::ALT | Qt::Key_N));
  Brighter1 = item(Design1, "Brighter1", "Светл", QKeySequence(Qt::ALT | Qt::Key_M));
  LessTransp1 = item(Design1, "LessTransp1", "Непрозр", QKeySequence(Qt::CTRL | Qt::Key_Comma));
  MoreTransp1 = item(Design1, "MoreTransp1", "Прозр", QKeySequence(Qt::CTRL | Qt::Key_Period));
  Design1->addSeparator();
  AddScheme1 = item(Design1, "AddScheme1", "ДобСх");
  DelScheme1 = item(Design1, "DelScheme1", "УдСх");
  ChooseScheme1 = item(Design1, "ChooseScheme1", "ВыбСх", QKeySequence(Qt::Key_F4));

  Encoding1 = menu(nullptr, "Encoding1", "Кодир");
  // The four checkable options send tags 1 to 4 to CleanupCommand. Their check marks are refreshed
  // from Reader.Options each time the menu opens.
  const char* optNames[] = {"Opt1", "Opt2", "Opt3", "Opt4"};
  for (int i = 0; i < 4; ++i) {
    Opt[i] = item(Encoding1, optNames[i], "Опц");
    Opt[i]->setCheckable(true);
    connect(Opt[i], &QAction::triggered, this, [this, i] { CleanupCommand(i + 1); });
  }
  Encoding1->addSeparator();
  // The three code pages form an exclusive group and send pages 1 to 3. EncodingMenuShown relies
  // on this, because it indexes Cp[page - 1].
  const char* cpNames[] = {"Cp1", "Cp2", "Cp3"};
  const char* cpStubs[] = {"Кир Win", "Кир DOS", "KOI8-R"};
  auto* group = new QActionGroup(this);
  for (int i = 0; i < 3; ++i) {
    Cp[i] = item(Encoding1, cpNames[i], cpStubs[i]);
    Cp[i]->setCheckable(true);
    group->addAction(Cp[i]);
    connect(Cp[i], &QAction::triggered, this, [this, i] { CodePageCommand(i + 1); });
  }
  Bookmarks1 = item(nullptr, "Bookmarks1", "Закл", QKeySequence(Qt::Key_F6));
  About1 = item(nullptr, "About1", "?", QKeySequence(Qt::Key_F1));

  // Commands of later parts stay hidden until they are built.
  for (QAction* a : {Analysis1, CompareReg1, Language1}) a->setVisible(false);
  // The speech controller is created after the menus because it adds to the Speech1 and File1
  // menus and reads the page and document.
  WireTools();
  Speech = new TSpeechController(this, Speech1, File1, Page, &Reader.Doc);
  // The transparency commands are shown only where the page view reports window alpha as
  // supported.
  LessTransp1->setVisible(TPageView::WindowAlphaSupported());
  MoreTransp1->setVisible(TPageView::WindowAlphaSupported());

  connect(Open1, &QAction::triggered, this, [this] { OpenCommand(false); });
  connect(OpenAppend1, &QAction::triggered, this, [this] { OpenCommand(true); });
  connect(SaveAs1, &QAction::triggered, this, [this] {
    // Lines are 1-based, so the whole document is the range 1..Count.
    if (Reader.Loaded()) SaveAsCommand(1, static_cast<long>(Reader.Doc.Count()));
  });
  connect(Paste1, &QAction::triggered, this, &TFormM::PasteCommand);
  connect(Copy1, &QAction::triggered, this, &TFormM::CopyDocument);
  connect(Measures1, &QAction::triggered, this, &TFormM::MeasuresCommand);
  connect(Exit1, &QAction::triggered, this, &TFormM::close);
  connect(SaveSel1, &QAction::triggered, this, [this] {
    if (ValidSelection())
      SaveAsCommand(Page->SelectionFirst(), Page->SelectionLast());
    else
      Beep();
  });
  connect(Mail1, &QAction::triggered, this, &TFormM::MailSelection);
  connect(CopySel1, &QAction::triggered, this, &TFormM::CopySelection);
  connect(AppendClip1, &QAction::triggered, this, &TFormM::AppendClipboardCommand);
  connect(StartPause1, &QAction::triggered, Page, &TPageView::ToggleAutoScroll);
  connect(Slower1, &QAction::triggered, Page, &TPageView::Slower);
  connect(Faster1, &QAction::triggered, Page, &TPageView::Faster);
  connect(Info1, &QAction::triggered, this, [this] { Page->SetInformationMode(!Page->InformationMode()); });
  connect(Expand1, &QAction::triggered, this, &TFormM::ToggleExpanded);
  connect(Font1, &QAction::triggered, this, [this] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, Page->PageFont(), this);
    if (ok) Page->SetPageFont(f);
  });
  connect(Smaller1, &QAction::triggered, Page, &TPageView::FontSmaller);
  connect(Bigger1, &QAction::triggered, Page, &TPageView::FontBigger);
  connect(TextColour1, &QAction::triggered, this, [this] { ColourCommand(false); });
  connect(BackColour1, &QAction::triggered, this, [this] { ColourCommand(true); });
  connect(Darker1, &QAction::triggered, Page, &TPageView::BrightnessDown);
  connect(Brighter1, &QAction::triggered, Page, &TPageView::BrightnessUp);
  connect(LessTransp1, &QAction::triggered, Page, &TPageView::LessTransparent);
  connect(MoreTransp1, &QAction::triggered, Page, &TPageView::MoreTransparent);
  connect(AddScheme1, &QAction::triggered, this, [this] { SchemeCommand(1); });
  connect(DelScheme1, &QAction::triggered, this, [this] { SchemeCommand(2); });
  connect(ChooseScheme1, &QAction::triggered, this, [this] { SchemeCommand(3); });
  connect(About1, &QAction::triggered, this, [this] { ShowReaderInformation(this); });
  connect(Encoding1, &QMenu::aboutToShow, this, &TFormM::EncodingMenuShown);
  connect(Edit1, &QMenu::aboutToShow, this, &TFormM::EditMenuShown);
  // The clipboard is checked each time the menu opens, so Paste is enabled only while text is on
  // it.
  connect(File1, &QMenu::aboutToShow, this, [this] {
    Paste1->setEnabled(QApplication::clipboard()->mimeData() &&
                       QApplication::clipboard()->mimeData()->hasText());
  });
  connect(Design1, &QMenu::aboutToShow, this, [this] {
    DelScheme1->setEnabled(!Config.Schemes.empty());
    ChooseScheme1->setEnabled(!Config.Schemes.empty());
  });
}

void TFormM::Beep() { platform::Beep(); }

// A selection is valid only when it is a 1-based inclusive range inside the document. For example,
// first = 0 (nothing selected) or last beyond Count fails.
bool TFormM::ValidSelection() const {
  const long first = Page->SelectionFirst(), last = Page->SelectionLast();
  return first > 0 && first <= last && static_cast<size_t>(last) <= Reader.Doc.Count();
}

void TFormM::EditMenuShown() {
  const bool sel = ValidSelection();
  // All selection commands and the Other submenu follow the same validity check.
  for (QAction* a : {DeleteSel1, SaveSel1, CopySel1, EditLine1, Mail1}) a->setEnabled(sel);
  Other1->menuAction()->setEnabled(sel);
  AppendClip1->setEnabled(QApplication::clipboard()->mimeData() &&
                          QApplication::clipboard()->mimeData()->hasText());
}

void TFormM::EncodingMenuShown() {
  for (int i = 0; i < 4; ++i) Opt[i]->setChecked(Reader.Options.Get(i + 1));
  // A code page outside the known set is shown as Windows-1251, which keeps Cp[page - 1] inside
  // the three-element array.
  const int page = IsValidCodePage(Reader.CodePage) ? Reader.CodePage : kCpWindows1251;
  Cp[page - 1]->setChecked(true);
  Encoding1->setDefaultAction(Cp[page - 1]);
}

// Builds the caption from the file name, the reading position, the remaining time and, while the
// speed countdown runs, the speed percentage.
void TFormM::RefreshTitle() {
  QString title = QStringLiteral("ORV Text");
  if (!Reader.FileName.empty())
    title += " -  " + QFileInfo(QString::fromStdString(Reader.FileName)).fileName();
  title += "   " + QString::fromStdString(ReadingPosition(Page->VerticalBar()->value(), Page->ScrollMax()));
  const QString remaining = Page->RemainingTime();
  if (!remaining.isEmpty()) title += "   " + remaining;
  if (Page->SpeedCountdownLeft() > 0) title += LangPluralQ(18, SpeedValue(Page->Interval())) + "%";
  // The page calls this often, so the caption is set only when the text changes. DocumentChanged
  // clears title_ to force the next update.
  if (title != title_) {
    title_ = title;
    setWindowTitle(title);
  }
}

bool TFormM::OpenFile(const QString& path, bool append) {
  // Speech stops only for a fresh open; appending keeps it running.
  if (!append) Speech->Stop();
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    ShowMessageBox(LangQ(11), LangQ(12) + "\n\"" + path + "\"", platform::MB_ICONWARNING);
    return false;
  }
  const TMemoryStatus memory = SystemMemoryStatus();
  // Figures of 0 mean the system did not tell: no check then.
  if (memory.TotalPhysical > 0 &&
      !EnoughMemoryFor(
          static_cast<uint64_t>(info.size()), memory.AvailablePhysical,
          memory.AvailablePageFile - std::min(memory.AvailablePageFile, memory.AvailablePhysical))) {
    ShowMessageBox(LangQ(11), LangQ(21), platform::MB_ICONWARNING);
    return false;
  }
  const std::string previous = Reader.FileName;
  // Reader.Open reads the name from Reader.FileName, so the name is set first and put back if the
  // open fails.
  Reader.FileName = path.toStdString();
  // An append with nothing loaded is treated as an ordinary open.
  const bool appending = append && Reader.Loaded();
  const TOpenResult result = Reader.Open(appending);
  if (result != TOpenResult::kOk) {
    Reader.FileName = previous;
    ShowMessageBox(LangQ(11), LangQ(12) + "\n\"" + path + "\"", platform::MB_ICONWARNING);
    return false;
  }
  HasDocument = true;
  DocumentChanged(appending);
  return true;
}

// Gives the reader a document of 80 spaces in Windows-1251 with no file name.
void TFormM::StartBlank() {
  HasDocument = true;
  Reader.FileName.clear();
  Reader.OpenBytes(std::string(80, ' '), TTextFileType::kPlain, false);
  Reader.CodePage = kCpWindows1251;
  DocumentChanged(false);
}

// Sets the document pointer again, tells the page whether text was appended, and clears the cached
// caption so RefreshTitle always applies it.
void TFormM::DocumentChanged(bool appended) {
  Page->SetDocument(&Reader.Doc);
  Page->DocumentLoaded(appended);
  title_.clear();
  RefreshTitle();
}

void TFormM::OpenCommand(bool append) {
  // Built in the pipe-separated form that QtFilter converts. The trailing ';' on the first pattern
  // list yields an empty entry, which QtFilter drops.
  const QString filter =
      LangQ(22) + "|*.txt;*.asc;*.ans;*.rtf;*.diz;*.nfo;*.lztxt;*.log;*.ini;*.rus;*.eng;|" + LangQ(23) +
      "(*.TXT)|*.txt|" + LangQ(23) + "(*.RTF)|*.rtf|" + LangQ(23) + "(*.DIZ)|*.diz|" + LangQ(23) +
      "(*.NFO)|*.nfo|" + LangQ(24) + "(*.LZTXT)|*.lztxt|" + LangQ(25) + "(*.*)|*.*";
  const QString path = OpenDialog ? OpenDialog(filter) : QString();
  if (path.isEmpty()) return;
  // The bookmark question runs only after a file is chosen, and a "no" cancels the open.
  if (!BookmarkUpdateQuestion()) return;
  OpenFile(path, append);
}

// The order of this list is the order of the save dialog's filters, which SaveAsCommand uses to
// map the chosen entry back to a type.
std::vector<int> TFormM::SaveTypesOffered() {
  return {1, 2, 3, 4, 5, 6, 7, 8};
}

void TFormM::SaveAsCommand(long first, long last) {
  const std::vector<int> types = SaveTypesOffered();
  QString filter;
  // Types 1 to 3 use texts 26 to 28, and types 4 and 5 use texts 29 and 30. Any type other than 1
  // to 7 gets the GIF entry.
  for (int t : types) {
    if (!filter.isEmpty()) filter += '|';
    switch (t) {
      case 1:
      case 2:
      case 3:
        filter += LangQ(25 + t) + "(*.TXT)|*.txt";
        break;
      case 4:
      case 5:
        filter += LangQ(25 + t) + "(*.HTM)|*.htm;*.html";
        break;
      case 6:
        filter += LangQ(31) + "(*.PDF)|*.pdf";
        break;
      case 7:
        filter += LangQ(32) + "(*.LZTXT)|*.lztxt";
        break;
      default:
        filter += LangQ(35) + "(*.GIF)|*.gif";
    }
  }
  int entry = 0;
  const QString chosen = SaveDialog ? SaveDialog(filter, entry) : QString();
  if (chosen.isEmpty() || entry < 1 || entry > static_cast<int>(types.size())) return;
  // For example, choosing the third filter gives entry 3 and types[2], which is type 3.
  const int type = types[static_cast<size_t>(entry - 1)];
  // SaveAsFileName is told whether the chosen name exists, and the overwrite question then
  // concerns the name it returns.
  const QString name =
      QString::fromStdString(SaveAsFileName(chosen.toStdString(), type, QFileInfo::exists(chosen)));
  if (QFileInfo::exists(name)) {
    const int answer = ShowMessageBox(LangQ(11), LangQ(16) + " \"" + name + "\" " + LangQ(17),
                                      platform::MB_ICONWARNING | platform::MB_YESNO);
    if (answer != platform::IDYES) return;
  }
  SaveLines(name, type, first, last);
}

bool TFormM::SaveLines(const QString& path, int type, long first, long last) {
  if (!Reader.Loaded()) return false;
  // PDF export goes straight to its own window, before the writability check below.
  if (type == 6) return ExportPdfCommand(this, path, first, last);
  QSaveFile file(path);
  // Opening the QSaveFile creates its temporary file, which checks that the target location is
  // writable for every remaining type.
  if (!file.open(QIODevice::WriteOnly)) {
    ShowMessageBox(LangQ(11), LangQ(19) + "\n\"" + path + "\"\n" + LangQ(20), platform::MB_ICONERROR);
    return false;
  }
  // These types write through their own exporters, so the temporary file is discarded and the
  // target is left untouched. HTML passes type - 4, which is 0 or 1.
  if (type == 4 || type == 5 || type == 8) {
    file.cancelWriting();
    return type == 8 ? ExportGifLines(path, first, last) : ExportHtmlLines(path, type - 4, first, last);
  }
  if (type == 7) {
    file.cancelWriting();
    if (WriteLztxt(path.toStdString(), Reader.Doc, static_cast<size_t>(first), static_cast<size_t>(last)) !=
        TLztxtError::kNone) {
      ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
      return false;
    }
    return true;
  }
  if (type < 1 || type > 3) {
    file.cancelWriting();
    return false;
  }
  // The document stays in Windows-1251: the joined copy is translated, never the text block.
  std::string text = JoinLines(Reader.Doc, static_cast<size_t>(first), static_cast<size_t>(last));
  // The type number (1 to 3) is used as the target code page, and the source is always
  // Windows-1251.
  TranslateCodePage(reinterpret_cast<uint8_t*>(text.data()), text.size(), kCpWindows1251, type);
  // A short write or a failed commit leaves the existing file unchanged, because an uncommitted
  // QSaveFile is discarded.
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
    return false;
  }
  return true;
}

void TFormM::PasteCommand() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  // Replaces the document with the clipboard text converted to Windows-1251. The file name is then
  // cleared so that the caption and the mail subject no longer name the old file.
  Reader.OpenClipboardText(ToCp1251Q(data->text()), false);
  Reader.FileName.clear();
  HasDocument = true;
  DocumentChanged(false);
}

void TFormM::AppendClipboardCommand() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  // Appends only when a document is loaded and otherwise starts a new one. The file name is kept
  // in both cases.
  const bool appending = Reader.Loaded();
  Reader.OpenClipboardText(ToCp1251Q(data->text()), appending);
  HasDocument = true;
  DocumentChanged(appending);
}

void TFormM::CopyDocument() {
  if (!Reader.Loaded()) return;
  QApplication::clipboard()->setText(FromCp1251Q(JoinLines(Reader.Doc, 1, Reader.Doc.Count())));
}

void TFormM::CopySelection() {
  if (!ValidSelection()) return Beep();
  QApplication::clipboard()->setText(FromCp1251Q(JoinLines(
      Reader.Doc, static_cast<size_t>(Page->SelectionFirst()), static_cast<size_t>(Page->SelectionLast()))));
}

void TFormM::MailSelection() {
  if (!ValidSelection()) return Beep();
  QString body;
  // Each line is converted to Unicode and ended with CR LF.
  for (long line = Page->SelectionFirst(); line <= Page->SelectionLast(); ++line)
    body += FromCp1251Q(Reader.Doc.Line(static_cast<size_t>(line))) + "\r\n";
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"),
                     QFileInfo(QString::fromStdString(Reader.FileName)).fileName());
  query.addQueryItem(QStringLiteral("body"), body);
  QUrl url(QStringLiteral("mailto:"));
  url.setQuery(query);
  // The mailto URL is fully encoded. A missing opener or a refusal to open gives a beep.
  if (!OpenUrl || !OpenUrl(url.toString(QUrl::FullyEncoded))) Beep();
}

void TFormM::MeasuresCommand() {
  QDialog list(this);
  list.setObjectName(QStringLiteral("FormMeasures"));
  list.setWindowTitle(Measures1->text().remove('&'));
  auto* layout = new QVBoxLayout(&list);
  auto* box = new QListWidget(&list);
  // Gathers the language strings 200 to 250, skips the empty ones and turns each line of a string
  // into its own row.
  for (int n = 200; n <= 250; ++n) {
    const QString text = LangQ(n);
    if (!text.isEmpty()) box->addItems(text.split('\n'));
  }
  layout->addWidget(box);
  list.resize(420, 360);
  list.exec();  // Esc closes
}

void TFormM::CodePageCommand(int page) {
  // Speech stops before the text is decoded again in the new code page. The change is then
  // reported to the page the same way as an append.
  Speech->Stop();
  if (!Reader.Loaded()) return;
  Reader.ChangeCodePage(page);
  DocumentChanged(true);
}

void TFormM::CleanupCommand(int tag) {
  Speech->Stop();
  // Applied options refresh the page, and kAskReload reopens the current file only on a "yes".
  // Anything the core refuses gives a beep.
  switch (Reader.ApplyCleanupOption(tag)) {
    case TCleanupAction::kApplied:
      DocumentChanged(true);
      break;
    case TCleanupAction::kAskReload:
      if (ShowMessageBox(LangQ(11), LangQ(14), platform::MB_ICONQUESTION | platform::MB_YESNO) ==
          platform::IDYES)
        OpenFile(QString::fromStdString(Reader.FileName), false);
      break;
    case TCleanupAction::kBeep:
      Beep();
      break;
  }
}

void TFormM::ColourCommand(bool background) {
  if (!ColourChooser()) return;
  // The current colour is packed and handed to the chooser, and only the chosen side (text or
  // background) is replaced.
  uint32_t colour = ColourRefOf(background ? Page->Background() : Page->TextColour());
  if (!ColourChooser()(colour)) return;
  if (background)
    Page->SetColours(SchemeColour(colour), Page->TextColour());
  else
    Page->SetColours(Page->Background(), SchemeColour(colour));
}

TScheme TFormM::CurrentAppearance() const {
  const QFont f = Page->PageFont();
  TScheme s;
  s.FontName = f.family().toStdString();
  // A font set in pixels is converted at 96 dpi. For example, 13 px gives 13 * 72 / 96 = 9.75,
  // which rounds to 10 points.
  s.Size = f.pointSize() > 0 ? f.pointSize() : qRound(f.pixelSize() * 72.0 / 96.0);
  s.TextColour = ColourRefOf(Page->TextColour());
  s.Background = ColourRefOf(Page->Background());
  // Bit 1 means bold and bit 2 means italic, and ApplyScheme reads the same bits.
  s.Style = (f.bold() ? 1u : 0u) | (f.italic() ? 2u : 0u);
  s.CharSet = 204;
  return s;
}

void TFormM::ApplyScheme(const TScheme& scheme) {
  QFont f(QString::fromStdString(scheme.FontName));
  // The size is clamped to 1..72 points, so a damaged or zero size still gives a usable font.
  f.setPointSize(std::clamp(scheme.Size, 1, 72));
  f.setBold((scheme.Style & 1) != 0);
  f.setItalic((scheme.Style & 2) != 0);
  Page->SetColours(SchemeColour(scheme.Background), SchemeColour(scheme.TextColour));
  Page->SetPageFont(f);
}

void TFormM::SchemeCommand(int mode) {
  if (mode == 1) {
    // Adding refuses beyond kMaxSchemes. The new scheme goes to the front, which is the one
    // applied at the first show, and the insertion is kept whatever the dialog returns.
    if (Config.Schemes.size() >= kMaxSchemes) return Beep();
    TScheme s = CurrentAppearance();
    s.Name = LangQ(68).toStdString();
    Config.Schemes.insert(Config.Schemes.begin(), s);
  } else if (Config.Schemes.empty()) {
    return;
  }
  // Mode 1 adds, mode 2 deletes and mode 3 applies. Rows outside the list are ignored.
  TFormSk dialog(this, mode, Config.Schemes);
  if (dialog.exec() != QDialog::Accepted) return;
  const int row = dialog.SelectedRow();
  if (mode == 2 && row >= 0 && row < static_cast<int>(Config.Schemes.size()))
    Config.Schemes.erase(Config.Schemes.begin() + row);
  if (mode == 3 && row >= 0 && row < static_cast<int>(Config.Schemes.size()))
    ApplyScheme(Config.Schemes[row]);
}

// Hides the reader for the lifetime of this object and shows and activates it again afterwards,
// but only if it was visible at the start. keepLoop_ keeps the hide from ending the dialog's event
// loop.
TFormM::TStepAside::TStepAside(TFormM& reader) : reader_(reader), wasVisible_(reader.isVisible()) {
  if (!wasVisible_) return;
  reader_.keepLoop_ = true;
  reader_.hide();
  reader_.keepLoop_ = false;
}

TFormM::TStepAside::~TStepAside() {
  if (!wasVisible_) return;
  reader_.show();
  reader_.activateWindow();
}

void TFormM::setVisible(bool visible) {
  // QDialog::setVisible(false) would end a running exec(). While keepLoop_ is set, only the widget
  // is hidden and the loop goes on.
  if (!visible && keepLoop_) {
    QWidget::setVisible(false);
    return;
  }
  QDialog::setVisible(visible);
}

void TFormM::ToggleExpanded() {
  // Changing the frame flags re-creates the window, which hides it first.
  keepLoop_ = true;
  hide();
  if (!expanded_) {
    // The normal geometry is saved before going frameless and maximised, and it is restored after
    // showNormal on the way back.
    normalBounds_ = geometry();
    expanded_ = true;
    setWindowFlag(Qt::FramelessWindowHint, true);
    Page->BottomPanel()->hide();
    showMaximized();
  } else {
    expanded_ = false;
    setWindowFlag(Qt::FramelessWindowHint, false);
    Page->BottomPanel()->show();
    showNormal();
    setGeometry(normalBounds_);
  }
  keepLoop_ = false;
  // Focus goes to the vertical scroll bar when it is shown, and otherwise to the horizontal one.
  if (Page->VerticalBar()->isVisible())
    Page->VerticalBar()->setFocus();
  else
    Page->HorizontalBar()->setFocus();
}

void TFormM::keyPressEvent(QKeyEvent* event) {
  // Only Ctrl, Alt and Shift are compared, so other modifiers such as keypad state do not block
  // these keys.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_F12) {
    if (!Speech->SayFirstSelectedLine()) Beep();
    return;
  }
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_A) {
    Page->SelectAll();
    return;
  }
  if (mods == (Qt::ControlModifier | Qt::AltModifier) &&
      (event->key() == Qt::Key_Comma || event->key() == Qt::Key_Period)) {
    // Period steps the backdrop style forward and Comma steps it back (+2 is -1 mod 3). For
    // example, style 0 with Comma becomes 2.
    backdropStyle_ = (backdropStyle_ + (event->key() == Qt::Key_Period ? 1 : 2)) % 3;
    SetReaderBackdropStyle(backdropStyle_);
    return;
  }
  // Other keys go to QDialog, where Esc leads to reject.
  QDialog::keyPressEvent(event);
}

void TFormM::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The front scheme, the page metrics and the frame are set up only on the first show. Alpha is
  // applied again on every show.
  if (!activatedOnce_) {
    activatedOnce_ = true;
    if (!Config.Schemes.empty()) ApplyScheme(Config.Schemes.front());
    Page->RecomputeMetrics();
    Page->DrawFrame();
  }
  Page->ApplyAlpha();
}

void TFormM::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // snapping_ stops the move() below from snapping again inside its own moveEvent. Snapping is
  // skipped while expanded or hidden.
  if (snapping_ || expanded_ || !isVisible()) return;
  const QRect work = platform::WorkArea();
  const QRect frame = frameGeometry();
  const int left = SnapToEdge(frame.left(), work.left());
  const int top = SnapToEdge(frame.top(), work.top());
  if (left != frame.left() || top != frame.top()) {
    snapping_ = true;
    move(left, top);
    snapping_ = false;
  }
}

void TFormM::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Alpha is applied again each time the window becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Page->ApplyAlpha();
}

void TFormM::closeEvent(QCloseEvent* event) {
  // A "no" to the bookmark question cancels the close.
  if (!BookmarkUpdateQuestion()) {
    event->ignore();
    return;
  }
  Speech->Stop();
  Page->StopAutoScroll();
  Page->SetSuspended(true);
  // The page is detached before the text is cleared, so it keeps no pointer into the cleared
  // lines.
  Page->SetDocument(nullptr);
  Reader.Doc.Clear();
  platform::Registry::Current().WriteBinary(kReaderKey, kReaderConfigValue, EncodeReaderConfig(Config));
  expanded_ = false;
  // QDialog::closeEvent calls reject on a visible dialog, and closing_ makes that reject go
  // straight to QDialog::reject instead of calling close again.
  closing_ = true;
  QDialog::closeEvent(event);
  closing_ = false;
}

void TFormM::reject() {
  // A plain reject would hide the window without the bookmark question and the settings write.
  if (closing_) {
    QDialog::reject();
    return;
  }
  // Esc and other rejects go through close, so they get the bookmark question and the settings
  // write.
  close();
}
