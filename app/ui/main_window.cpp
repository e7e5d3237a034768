/*
 * Builds the main window's frame and drives its start and its end. The constructor lays out the
 * widgets, menus and timers, and loads texts, settings, limits and matrices. It then parks the
 * window off-screen and queues PrepareStart and the batch flush at zero delay. AddTim fires 100 ms
 * later, resolves the start target and shows the window. Every list operation goes to browser_
 * when it is installed; without it the frame keeps the folder in frameFolder_ and the path box.
 * Keys reach HandleKey through an application-wide event filter.
 */
#include "app/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/command_line.h"
#include "services/language.h"
#include "services/settings.h"
#include "services/texture_tint.h"
#include "services/ui/window_services.h"
#include "app/ui/cool_bar.h"
#include "browser/ui/viewer.h"
#include "services/ui/help_window.h"
#include "services/ui/language_dialog.h"
#include "services/ui/display_box.h"
#include "editor/ops/convolution.h"
#include "editor/ui/editor_window.h"
#include "tools/album/ui/album_window.h"
#include "tools/morph/ui/morph_window.h"
#include "tools/video/ui/avi_window.h"
#include "imaging/decode_limits.h"
#include "imaging/picture_io.h"
#include "imaging/picture_cache.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "imaging/picture_types.h"
#include "services/ui/print_access.h"
#include "tools/scan/ui/scan_window.h"
#include "tools/wallpaper/ui/wallpaper_window.h"

namespace {

// One pointer for the whole run; QPointer turns null when the window is destroyed, so Form1() then
// returns nullptr.
QPointer<TForm1>& MainWindowPointer() {
  static QPointer<TForm1> form;
  return form;
}

// "C:/pics" becomes "C:/pics/", while "C:/pics/" is returned as it is.
QString FolderWithSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

// Window coordinates are stored as 16-bit values: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Presses a button or triggers an action of the window by its name; false when there is none.
bool PressByName(QWidget* form, const char* name) {
  if (auto* button = form->findChild<QAbstractButton*>(name)) {
    // A disabled button still counts as found, so the key is consumed without a click; a disabled
    // action is treated the same way.
    if (!button->isEnabled()) return true;
    button->click();
    return true;
  }
  if (auto* action = form->findChild<QAction*>(name)) {
    if (action->isEnabled()) action->trigger();
    return true;
  }
  return false;
}

}  // namespace

TForm1* Form1() { return MainWindowPointer(); }

void LoadSystemMatrices() {
  // The convolution matrices of the editor: "system.mtx" of the program (the user's copy when the
  // program is installed), or a new one holding the 3 x 3 blur when it is missing.
  const std::filesystem::path file = ProgramFileToRead("system.mtx").toStdString();
  // Emptied first, so a read never appends to matrices left from an earlier load.
  MatrixList().Count = 0;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    // A file that cannot be read is left as it is; the editor then works with the blur alone.
    if (ReadMatrixFile(file) != MatrixStatus::Ok || MatrixList().Count == 0) {
      // A read that fails partway may leave some entries behind; they are dropped so that the list
      // holds the blur alone.
      MatrixList().Count = 0;
      AppendMatrix(DefaultBlurMatrix());
    }
    return;
  }
  // Missing file: the list holds only the blur, and it is written to the writable location, which
  // can differ from the one read.
  AppendMatrix(DefaultBlurMatrix());
  WriteMatrixFile(ProgramFileToWrite("system.mtx").toStdString());
}

TForm1::TForm1(const QStringList& args, QWidget* parent) : TMainFrame(parent), args_(args) {
  // Set before anything else, so Form1() already returns this window while the rest of the
  // constructor runs.
  MainWindowPointer() = this;
  setObjectName("Form1");
  SetClosing(false);
  // Kept hidden until the start finishes; RestoreWindowPosition shows it.
  hide();

  // Frame: cool bar over the list and the preview.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  CoolBar1 = new TCoolBar(central);
  CoolBar1->setObjectName("CoolBar1");
  auto* band = new QHBoxLayout(CoolBar1);
  band->setContentsMargins(2, 2, 2, 3);
  band->setSpacing(6);
  ToolBar2 = new QToolBar(CoolBar1);
  ToolBar2->setObjectName("ToolBar2");
  ToolBar2->setMovable(false);
  ToolBar2->setIconSize(QSize(16, 16));
  ToolBar2->setStyleSheet("QToolBar { background: transparent; border: none; }");
  cbPath = new QComboBox(CoolBar1);
  cbPath->setObjectName("cbPath");
  cbPath->setEditable(true);
  cbPath->setInsertPolicy(QComboBox::NoInsert);
  cbPath->setMinimumWidth(120);
  cbPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  band->addWidget(ToolBar2);
  band->addWidget(cbPath, 1);
  column->addWidget(CoolBar1);

  Splitter1 = new QSplitter(Qt::Horizontal, central);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setChildrenCollapsible(false);
  ListView = new QTreeView(Splitter1);
  ListView->setObjectName("ListView");
  ListView->setMinimumWidth(100);
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setAllColumnsShowFocus(true);
  // Three columns whose captions come from texts 11 to 13 in ApplyMainTexts.
  auto* model = new QStandardItemModel(0, 3, ListView);
  ListView->setModel(model);
  ListView->header()->resizeSection(0, 127);
  ListView->header()->resizeSection(1, 120);
  ListView->header()->resizeSection(2, 60);
  Img1 = new TSavScrollBox(Splitter1);
  Img1->setObjectName("Img1");
  Img1->setMinimumSize(10, 10);
  // Starts in fit mode 2, the same mode Ctrl+1 selects when no "fit2" button exists.
  Img1->SetFitMode(2);
  Img1->SetBackgr(0);
  // A bold label over the preview, hidden from the start.
  Lab1 = new QLabel(Img1);
  Lab1->setObjectName("Lab1");
  QFont bold = Lab1->font();
  bold.setBold(true);
  Lab1->setFont(bold);
  Lab1->hide();
  Splitter1->addWidget(ListView);
  Splitter1->addWidget(Img1);
  // Only the preview stretches, so resizing the window keeps the list's width; 328 plus 348 fills
  // the initial width of 676.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({328, 676 - 328});
  column->addWidget(Splitter1, 1);
  setCentralWidget(central);

  setMinimumSize(200, 150);
  // The menu bar's height is added so that the area below it starts 391 pixels high.
  resize(676, 391 + menuBar()->sizeHint().height());

  BuildMenu();

  Tim1 = new QTimer(this);
  Tim1->setObjectName("Tim1");
  // Tim1 ticks every 15 ms; Esc and closeEvent stop it.
  Tim1->setInterval(15);
  TimUpdt = new QTimer(this);
  TimUpdt->setObjectName("TimUpdt");
  TimUpdt->setInterval(1000);
  TimUpdt->setSingleShot(true);
  AddTim = new QTimer(this);
  AddTim->setObjectName("AddTim");
  // A single-shot timer, 100 ms after the constructor starts it, that runs AddTimTimer to finish
  // the start.
  AddTim->setInterval(100);
  AddTim->setSingleShot(true);
  AddTim->setTimerType(Qt::PreciseTimer);
  connect(AddTim, &QTimer::timeout, this, &TForm1::AddTimTimer);

  cbPath->setFocus();
  BuildTexture();

  // Language and settings: base texts, settings record, then the user's language on top.
  SetSystemBackgroundSource([] {
    QColor c = QApplication::palette().color(QPalette::Dark);
    // Packs the colour with red in the low byte: red 0x10, green 0x20, blue 0x30 gives 0x302010.
    return static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
  });
  LanguageTable().Clear();
  // The base file goes in first; the user's chosen file, loaded later, overrides its texts.
  LoadLanguageFile((ProgramFolder() + "ORV_Russian.lng").toStdString());
  // A first start writes several defaults; they go to the key file together, in one write
  // instead of one locked and synced write each, once the event loop runs: the start's one-shot
  // waits then anyway, and the window is not built around a synced write. Reads see them at once.
  startWrites_ = std::make_unique<platform::TRegistryBatch>(platform::Registry::Current());
  std::string chosen;
  {
    // Defaults first, so any value missing from the stored settings keeps its default.
    SetDefaults();
    LoadSettings(platform::Registry::Current());
    {
      // The decoded-pixel limit: a hostile or absurd header never costs more than this.
      auto& registry = platform::Registry::Current();
      const uint64_t limit = ReadPixelLimit(registry, kDefaultDecodedPixelLimit);
      SetDecodedPixelLimit(limit);
      // Written only when no value is stored, so a first start records the default and a stored
      // value is left as it is.
      if (registry.ReadString(kOrvaneKey, kPixelLimitValue).empty()) WritePixelLimit(registry, limit);
    }
    {
      // One memory budget over the decoded pictures the program keeps.
      auto& registry = platform::Registry::Current();
      // The default budget is derived from the machine's physical memory; a stored value replaces
      // it.
      const uint64_t budget = ReadPictureMemory(registry, DefaultPictureBudget(PhysicalMemoryBytes()));
      PictureCache().SetBudget(budget);
      if (registry.ReadString(kOrvaneKey, kPictureMemoryValue).empty()) WritePictureMemory(registry, budget);
    }
    chosen = ReadChosenLanguage(platform::Registry::Current());
  }
  // With no stored choice, only the base texts stay loaded.
  if (!chosen.empty()) LoadLanguageFile(chosen);

  SetFirstStartSwitch(CommandLine().FirstStart);
  LoadSystemMatrices();

  // Park the window off-screen until AddTim shows it where it was.
  move(platform::ScreenRect().width() + 9999, 0);
  Img1->SetBackgr(Settings().BackColour);
  Img1->SetIncrSmall(Settings().EnlargeSmall != 0);

  // The filter sees the key presses of every widget in the program; eventFilter keeps only those
  // meant for this window.
  qApp->installEventFilter(this);
  RegisterPermanentWindow(this);
  // Each language change applies the column captions, the title and the transliteration item
  // again.
  AddLanguageHook(this, [this] { ApplyMainTexts(); });
  UpdateTitle();
  AddTim->start();
  // Queued at zero delay, so it runs before AddTim's 100 ms timeout, while the start is still
  // pending.
  QTimer::singleShot(0, this, &TForm1::PrepareStart);
  // After the look ahead has started, so that its worker decodes while this thread writes.
  QTimer::singleShot(0, this, [this] { startWrites_.reset(); });
}

TForm1::~TForm1() {
  // At shutdown the application object may already be gone.
  if (qApp) qApp->removeEventFilter(this);
  UnregisterPermanentWindow(this);
}

void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  // Actions are children of the window and carry object names, so PressByName can find them.
  auto item = [this](QMenu* menu, const char* name, const QString& placeholder,
                     const QKeySequence& keys = {}) {
    auto* action = new QAction(placeholder, this);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcut(keys);
    menu->addAction(action);
    return action;
  };
  auto submenu = [this](QMenu* parentMenu, const char* name, const QString& placeholder) {
    auto* menu = new QMenu(placeholder, this);
    menu->setObjectName(name);
    // The menu's own action is named after the menu with "Item" appended.
    menu->menuAction()->setObjectName(QString(name) + "Item");
    if (parentMenu)
      parentMenu->addMenu(menu);
    else
      menuBar()->addMenu(menu);
    return menu;
  };

  File1 = submenu(nullptr, "File1", "Фл");
  N16 = item(File1, "N16", "Language...", QKeySequence(Qt::ALT | Qt::Key_L));
  N18 = item(File1, "N18", "Translit Rus", QKeySequence(Qt::ALT | Qt::Key_T));
  File1->addSeparator();
  CD1 = item(File1, "CD1", "ВыдCD");
  // The data tags pass to CdDoor: tag 0 opens the door and tag 1 closes it.
  CD1->setData(0);
  CD2 = item(File1, "CD2", "ЗакрCD");
  CD2->setData(1);
  File1->addSeparator();
  N1 = item(File1, "N1", "Вых", QKeySequence(Qt::ALT | Qt::Key_X));

  N3 = submenu(nullptr, "N3", "Инстр");
  N4 = item(N3, "N4", "Ред", QKeySequence(Qt::ALT | Qt::Key_E));
  N5 = item(N3, "N5", "Морф", QKeySequence(Qt::ALT | Qt::Key_M));
  N10 = item(N3, "N10", "Скан");
  N19 = item(N3, "N19", "Прин");
  N8 = item(N3, "N8", "Обои");
  N30 = item(N3, "N30", "HTML");
  N31 = submenu(N3, "N31", "Vid");
  N310 = item(N31, "N310", "toAVI");
  N9 = item(N3, "N9", "Мед пр");
  // The tool windows arrive with their own parts; until one is there its item stays hidden.
  for (QAction* a : {N5, N10, N19, N8, N30, N310}) a->setVisible(false);
  N31->menuAction()->setVisible(false);
  N10->setEnabled(false);

  N11 = submenu(nullptr, "N11", "Внш");
  // N11 stays hidden and disabled; Ctrl+Shift+M shows it only while it is enabled.
  N11->menuAction()->setVisible(false);
  N11->menuAction()->setEnabled(false);

  N7 = submenu(nullptr, "N7", "Ин");
  N74 = item(N7, "N74", "Сп");
  N74->setVisible(HelpAvailable());
  // Help availability is checked again each time the N7 menu opens.
  connect(N7, &QMenu::aboutToShow, this, [this] { N74->setVisible(HelpAvailable()); });

  // The editor takes the previewed picture (or opens empty).
  connect(N4, &QAction::triggered, this, [this] { OpenEditor(browser_ ? browser_->PreviewedFile() : QString()); });
  // The morph window (Alt+M) works on its own pictures; the browser hides meanwhile.
  N5->setVisible(true);
  // The browser is hidden for the duration of the call and shown again when it returns.
  connect(N5, &QAction::triggered, this, [this] {
    hide();
    OpenMorphWindow();
    show();
  });
  // The album takes the browser's selected pictures (or the collection's, chosen in the window).
  N30->setVisible(true);
  connect(N30, &QAction::triggered, this, [this] {
    const QStringList pictures = browser_ ? browser_->SelectedPictures() : QStringList();
    hide();
    OpenAlbumWindow(this, pictures);
    show();
  });
  connect(N16, &QAction::triggered, this, &TForm1::LanguageDialog);
  connect(N18, &QAction::triggered, this, &TForm1::TransliterateCommand);
  connect(CD1, &QAction::triggered, this, [this] { CdDoor(0); });
  connect(CD2, &QAction::triggered, this, [this] { CdDoor(1); });
  // Only a visible window closes here; closeEvent does the rest.
  connect(N1, &QAction::triggered, this, [this] {
    if (isVisible()) close();
  });
  connect(N74, &QAction::triggered, this, [] { OpenHelp(); });
  connect(N9, &QAction::triggered, this, [this] {
    if (browser_) browser_->PlayFocusedMedia();
  });
  // The AVI maker takes the browser's selected pictures (or the collection's).
  N31->menuAction()->setVisible(true);
  N310->setVisible(true);
  connect(N310, &QAction::triggered, this, [this] {
    const QStringList files = browser_ ? browser_->SelectedPictures() : QStringList();
    hide();  // the browser hides while a tool window runs
    OpenAviMaker(files);
    show();
  });
  // Printing, wallpaper and scanning (the scanning window lists the devices, or none).
  for (QAction* a : {N19, N8, N10}) a->setVisible(true);
  N10->setEnabled(true);
  connect(N19, &QAction::triggered, this, [this] {
    const QString file = browser_ ? browser_->PreviewedFile() : QString();
    // The print dialog receives the file only if it is a regular file that is recognised as a
    // picture; otherwise it gets an empty name.
    const bool picture = QFileInfo(file).isFile() && IsPictureFile(file.toStdString());
    hide();
    PrintPictureFile(this, picture ? file : QString());
    show();
  });
  connect(N8, &QAction::triggered, this, [this] {
    hide();
    OpenWallpaperWindow();
    show();
  });
  connect(N10, &QAction::triggered, this, [this] {
    hide();
    OpenScanWindow();
    show();
  });
  // Called after all visibility changes, so N3 reflects its final items.
  UpdateToolsMenu();
}

void TForm1::UpdateToolsMenu() {
  bool any = false;
  for (QAction* a : N3->actions())
    if (a->isVisible() && !a->isSeparator()) any = true;
  // Ctrl+Shift+M can hide File1; N3 then stays hidden too, even when it has visible items.
  N3->menuAction()->setVisible(any && File1->menuAction()->isVisible());
}

void TForm1::BuildTexture() {
  TPixelBuffer j1;
  if (!LoadResourcePicture("J1", j1) || j1.Empty()) return;  // no texture: a plain cool bar
  // Format_RGB32 stores a pixel as 0xffRRGGBB, which is why each copied row has its alpha byte
  // forced to 0xFF.
  QImage image(static_cast<int>(j1.Width), static_cast<int>(j1.Height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < j1.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
    std::copy(PixelRow(j1, static_cast<int32_t>(y)), PixelRow(j1, static_cast<int32_t>(y)) + j1.Width, row);
    const QColor face = palette().color(QPalette::Button);
    // Each row is tinted towards the palette's button colour, so the texture matches the current
    // style.
    TintPixels(row, j1.Width, static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
    for (uint32_t x = 0; x < j1.Width; ++x) row[x] |= 0xFF000000u;
  }
  // The QImage owns its own copy of the pixels, so the buffer can be freed now.
  FreePixelBuffer(j1);
  SetTintedTexture(image);
}


void TForm1::UpdateTitle() {
  const QString title = LangQ(15);
  const QString file = browser_ ? browser_->PreviewedFile() : QString();
  QString caption = title;
  QString zoom;
  QSize size;
  // The file name is non-empty only when a browser exists, so browser_ is dereferenced only in
  // that case.
  if (Img1->HasPicture() && !file.isEmpty() && browser_->PreviewTitle(zoom, size)) {
    const QString appTitle = title + " - " + QFileInfo(file).fileName().toLower();
    // For example: "Title - a.jpg   Z   (640x480)", where Z is the zoom text; the file name is
    // lower-cased.
    caption = appTitle + "   " + zoom + "   (" + QString::number(size.width()) + "x" +
              QString::number(size.height()) + ")";
  }
  // Set only on change, which avoids repeated title updates from frequent calls.
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TForm1::ApplyMainTexts() {
  if (auto* model = qobject_cast<QStandardItemModel*>(ListView->model()))
    model->setHorizontalHeaderLabels({LangQ(11), LangQ(12), LangQ(13)});
  UpdateTitle();
  // The transliteration item is shown only while text 11 equals the fixed caption compared here.
  N18->setVisible(LangQ(11) == QStringLiteral("Имя"));
}

// Parsed again on each call, so the file-system checks reflect the current disk.
TCommandLine TForm1::CommandLine() const {
  std::vector<std::string> list;
  for (const QString& a : args_) list.push_back(a.toStdString());
  return ParseCommandLine(list);
}

// With no command-line target, the stored open path is treated as a folder; an empty stored path
// gives None.
TCommandLine::Kind TForm1::StartTarget(const TCommandLine& commandLine, QString& target) const {
  if (commandLine.TargetKind != TCommandLine::Kind::None) {
    target = QString::fromStdString(commandLine.Target);
    return commandLine.TargetKind;
  }
  target = QString::fromStdString(ReadOpenPath(platform::Registry::Current()));
  return target.isEmpty() ? TCommandLine::Kind::None : TCommandLine::Kind::Folder;
}

void TForm1::PrepareStart() {
  // AddTim is inactive once the start has finished or the window has closed; nothing is left to
  // prepare then.
  if (!AddTim->isActive()) return;
  // The start's folder is known now, while the one-shot waits: the browser may look ahead into it.
  QString target;
  if (browser_ && StartTarget(CommandLine(), target) == TCommandLine::Kind::Folder) {
    // The window shows at its stored size, or as it is, within the screen; the splitter keeps the
    // list's width, so the preview pane gets the rest of the window's width (and less than its
    // height).
    const QSize screen = platform::ScreenRect().size();
    QSize window = size();
    if (const std::optional<TWinpos> pos = ReadWinpos(platform::Registry::Current()))
      window = pos->Maximised() ? screen : StoredSize(*pos);
    window = window.boundedTo(screen);
    const int list = Splitter1->sizes().value(0, 0);
    // Window 676 with list 328 gives max(348, 338) = 348; with list 500 it gives max(176, 338) =
    // 338.
    const QSize pane(std::max(window.width() - list, window.width() / 2), window.height());
    browser_->PrepareStart(FolderWithSlash(QFileInfo(target).absoluteFilePath()), pane);
  }
  // The hidden window gets ready for its first show meanwhile: its native window, its widgets'
  // style and its layout; and so does the viewer the browser opens. Nothing is shown.
  create();
  ensurePolished();
  if (layout()) layout()->activate();
  if (browser_) PrepareViewerWindow();
}

void TForm1::AddTimTimer() {
  const TCommandLine commandLine = CommandLine();
  QString target;
  const auto kind = StartTarget(commandLine, target);

  bool found = false;
  // For a file, the frame goes to the folder holding it and focuses the file there.
  if (kind == TCommandLine::Kind::File) {
    const QFileInfo file(target);
    const QString folder = FolderWithSlash(file.absolutePath());
    if (!browser_) {
      frameFolder_ = folder;
      AddToPathHistory(folder);
    } else {
      browser_->GoToFolder(folder);
      // If the file is found and opened, the show and first-entry focus below are skipped;
      // RestoreWindowPosition still shows the window.
      found = browser_->FocusEntry(file.absoluteFilePath());
      if (found) {
        ListView->setFocus();
        browser_->OpenFocusedAtStart();
      }
    }
  } else if (kind == TCommandLine::Kind::Folder) {
    const QString folder = FolderWithSlash(QFileInfo(target).absoluteFilePath());
    if (browser_) {
      browser_->GoToFolder(folder);
    } else {
      frameFolder_ = folder;
      AddToPathHistory(folder);
    }
  } else if (kind == TCommandLine::Kind::RunPlugin) {
    // Hidden first, so closeEvent sees the window as never shown and keeps the stored Winpos.
    hide();
    const QString name = QString::fromStdString(UpperCaseAscii(commandLine.PluginName));
    // The runner's result is not used; the program ends either way.
    if (pluginRunner_) pluginRunner_(name);
    startupCompleted_ = true;
    close();
    emit StartupFinished();
    return;
  }

  // Covers None, Unusable, a folder, and a file that was not found: the window shows with the
  // first entry focused.
  if (!found) {
    show();
    ListView->setFocus();
    if (browser_) browser_->FocusFirstEntry();
  }
  if (browser_) browser_->RefreshList();
  // A space appended to each column caption makes the header repaint.
  if (auto* model = qobject_cast<QStandardItemModel*>(ListView->model())) {
    for (int c = 0; c < model->columnCount(); ++c) {
      QStandardItem* h = model->horizontalHeaderItem(c);
      if (h) h->setText(h->text() + ' ');
    }
  }
  // This is the call that shows the window at its stored or centred place.
  RestoreWindowPosition();
  UpdateTitle();
  startupCompleted_ = true;
  emit StartupFinished();
}

QSize TForm1::StoredSize(const TWinpos& pos) const {
  // Left 100 and Right 150 with a minimum width of 200 give a width of 200.
  return QSize(std::max(pos.Right - pos.Left, minimumWidth()),
               std::max(pos.Bottom - pos.Top, minimumHeight()));
}

void TForm1::RestoreWindowPosition() {
  const QRect screen = platform::ScreenRect();
  const std::optional<TWinpos> pos = ReadWinpos(platform::Registry::Current());
  if (pos) {
    // Show comes before showMaximized so the normal geometry stays the stored one.
    setGeometry(QRect(QPoint(pos->Left, pos->Top), StoredSize(*pos)));
    show();
    if (pos->Maximised()) showMaximized();
  } else {
    show();
    CentreOnScreen(this);
  }
  const QRect frame = frameGeometry();
  // Measured from the screen's origin; a window found off-screen is restored from maximised first,
  // so it can be centred.
  if (WindowOffScreen(frame.left() - screen.left(), frame.top() - screen.top(), frame.width(), frame.height(),
                      screen.width(), screen.height())) {
    if (isMaximized()) showNormal();
    CentreOnScreen(this);
  }
}

void TForm1::SaveWindowPosition() {
  // A maximised or minimised window stores its normal rectangle; State records the maximised state
  // on its own.
  const QRect r = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  if (!r.isValid()) return;
  TWinpos pos;
  pos.Left = Clamp16(r.left());
  pos.Top = Clamp16(r.top());
  // Right and Bottom are exclusive: left 10 with width 676 gives Right 686.
  pos.Right = Clamp16(r.left() + r.width());
  pos.Bottom = Clamp16(r.top() + r.height());
  pos.State = isMaximized() ? 1 : 0;
  WriteWinpos(platform::Registry::Current(), pos);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A second close, for example one caused by quit, is accepted at once without saving again.
  if (closed_) {
    event->accept();
    return;
  }
  closed_ = true;
  SetClosing(true);
  Tim1->stop();
  TimUpdt->stop();
  AddTim->stop();
  // Read before hide(), which would make isVisible false.
  const bool wasShown = startupCompleted_ && isVisible();
  hide();
  {
    // The folder and the window's place reach the key file in one write.
    const platform::TRegistryBatch batch(platform::Registry::Current());
    const QString folder = CurrentFolder();
    // SaveOpenPath is given a test for whether a folder is on a removable volume.
    SaveOpenPath(platform::Registry::Current(), folder.toStdString(), [](const std::string& f) {
      return platform::IsOnRemovableVolume(QString::fromStdString(f));
    });
    // A window that never got its place (ended before the start finished) keeps the old Winpos.
    if (wasShown) SaveWindowPosition();
  }
  if (browser_) browser_->Shutdown();
  TFormHelp::CloseIfOpen();
  event->accept();
  QCoreApplication::quit();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Snapping applies only to a visible, normal window that is not closing.
  if (!isVisible() || closed_ || isMaximized()) return;
  const QRect area = platform::WorkArea();
  const QRect frame = frameGeometry();
  const int left = SnapToEdge(frame.left(), area.left());
  const int top = SnapToEdge(frame.top(), area.top());
  // Moves only when snapping changes the position, so the moveEvent this move causes finds nothing
  // to change.
  if (left != frame.left() || top != frame.top()) move(left, top);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || closed_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only key presses of widgets in this window are handled, and only while this window is active.
  if (!widget || widget->window() != this || !isActiveWindow()) return false;
  // The event reaches the filter once per receiver on its way up; act on the first only.
  QWidget* focus = QApplication::focusWidget();
  // Without a focus widget, only events sent to the window itself are handled.
  if (focus ? widget != focus : widget != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A key handled by HandleKey is consumed and never reaches the widget.
  if (HandleKey(key->key(), key->modifiers())) return true;
  // H and h must not start the list's type-ahead search.
  if (widget == ListView || ListView->isAncestorOf(widget)) {
    if (key->text() == "h" || key->text() == "H") return true;
  }
  return false;
}

bool TForm1::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  // Only Shift, Ctrl and Alt count; keypad and other modifier flags are masked off before
  // comparing.
  const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrl = mods == Qt::ControlModifier;
  const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
  if (key == Qt::Key_F1 && mods == 0) {
    OpenHelpTopic(4);
    return true;
  }
  // With Shift held, the 1 key may arrive as Exclam, so both are accepted.
  if ((key == Qt::Key_1 || key == Qt::Key_Exclam) &&
      mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
    // Capped at 255 so the counter cannot grow without limit; the third press and every later one
    // show the box.
    if (aboutKeys_ < 255) ++aboutKeys_;
    if (aboutKeys_ >= 3) ShowAbout();
    return true;
  }
  if (ctrlShift && key == Qt::Key_M) {
    // The visibility of File1 decides the new state that N7 and an enabled N11 follow.
    const bool show = !File1->menuAction()->isVisible();
    File1->menuAction()->setVisible(show);
    N7->menuAction()->setVisible(show);
    if (N11->menuAction()->isEnabled()) N11->menuAction()->setVisible(show);
    UpdateToolsMenu();
    return true;
  }
  if (ctrlShift && key == Qt::Key_P) {
    cbPath->setVisible(!cbPath->isVisible());
    UpdateCoolBar();
    return true;
  }
  if (ctrlShift && key == Qt::Key_T) {
    ToolBar2->setVisible(!ToolBar2->isVisible());
    UpdateCoolBar();
    return true;
  }
  // Returns false when there is no ToolB9, so F2 goes on to the focused widget.
  if (key == Qt::Key_F2 && mods == 0) return PressByName(this, "ToolB9");
  if (key == Qt::Key_F5 && mods == 0) {
    if (browser_) browser_->RefreshList();
    return true;
  }
  if (key == Qt::Key_Escape && mods == 0) {
    Tim1->stop();
    return false;  // the focused control still sees Esc
  }
  if (ctrl && (key == Qt::Key_1 || key == Qt::Key_2 || key == Qt::Key_3)) {
    static const char* const kButtons[] = {"fit2", "fit1", "nofit"};
    const int index = key - Qt::Key_1;
    if (!PressByName(this, kButtons[index])) {
      // The fallback when no fit button exists: Ctrl+1 gives mode 2, Ctrl+2 mode 1, Ctrl+3 mode 0.
      Img1->SetFitMode(2 - index);
      UpdateTitle();
    }
    return true;
  }
  if (ctrl && key == Qt::Key_A) {
    if (browser_) browser_->SelectAllFiles();
    return true;
  }
  if (ctrlShift && key == Qt::Key_A) {
    if (browser_) browser_->SelectAllEntries();
    return true;
  }
  if (ctrlShift && key == Qt::Key_I) {
    if (browser_) browser_->InvertSelection();
    return true;
  }
  if (ctrl && (key == Qt::Key_Comma || key == Qt::Key_Period)) {
    int& style = Settings().BackdropStyle;
    // Cycles through 0 to 2: comma steps back (0 to 2) and period steps forward (0 to 1).
    style = key == Qt::Key_Comma ? (style + 2) % 3 : (style + 1) % 3;
    // A negative stored value can stay negative after %, so it is raised to 0.
    if (style < 0) style = 0;
    return true;
  }
  return false;
}

void TForm1::AddToPathHistory(const QString& folder) {
  const QString shown = QDir::toNativeSeparators(folder);
  // Compared exactly and case-sensitively, in the native-separator form the box displays.
  const int index = cbPath->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index >= 0) {
    cbPath->setCurrentIndex(index);
  } else if (QFileInfo(folder).isDir()) {
    cbPath->insertItem(0, shown);
    cbPath->setCurrentIndex(0);
  }
}

QString TForm1::CurrentFolder() const { return browser_ ? browser_->CurrentFolder() : frameFolder_; }

// isHidden reflects an explicit hide regardless of the parent, so the band is hidden only when
// both parts are hidden.
void TForm1::UpdateCoolBar() { CoolBar1->setVisible(!ToolBar2->isHidden() || !cbPath->isHidden()); }

void TForm1::ShowAbout() {
  const QString text = LangQ(15) + "  " + QStringLiteral(ORV_VERSION_TEXT) + "\n\n" + LangQ(16);
  ShowMessageBox(LangQ(15), text, platform::MB_ICONINFORMATION);
}

TLanguageChoice MainLanguageChoice() {
  TLanguageChoice choice;
  choice.Folder = ProgramFolder();
  choice.Title = QStringLiteral("Orvane  -  Select Language");
  choice.BaseFile = QStringLiteral("ORV_Russian.lng");
  choice.ChosenPath = QString::fromStdString(ReadChosenLanguage(platform::Registry::Current()));
  // Stores the chosen path, then reloads the language files and applies the texts to the windows
  // again.
  choice.Choose = [](const QString& path) {
    WriteChosenLanguage(platform::Registry::Current(), path.toStdString());
    LoadLanguages();
    ApplyLanguage();
  };
  return choice;
}

void TForm1::LanguageDialog() {
  // Ignored while the window is hidden, as during the start or while a tool window runs.
  if (!isVisible()) return;
  TFormSLng dialog(MainLanguageChoice(), this);
  dialog.exec();
}

void TForm1::TransliterateCommand() {
  if (!isVisible()) return;
  Transliterate();
  ApplyLanguage();
}

// Tag 0, from CD1, passes true; any other tag passes false.
void TForm1::CdDoor(int tag) { platform::SetCdDoor(tag == 0); }

void TForm1::OpenEditor(const QString& fileName) {
  hide();  // the browser hides while a tool window runs
  OpenInEditor(fileName);
  show();
}
