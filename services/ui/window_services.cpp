/*
 * Holds the process-wide state of the program's windows in function-local statics: the program
 * folder and its installed flag, the closing and first-start flags, the tinted texture, the
 * permanent windows and the language hooks. ApplyLanguage walks the permanent windows and feeds
 * each form's language control lines through ApplyControlLine, which finds the named child and
 * sets its caption, hint, text or radio items according to its class. It then runs the hooks and
 * installs Qt's catalogue for the language. Once ApplyLanguage has run, a window that registers
 * gets its texts at once.
 */
#include "services/ui/window_services.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <vector>

#include "services/language.h"
#include "services/settings.h"
#include "services/ui/help_window.h"
#include "services/ui/radio_group.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

// One instance lives behind State(). languageApplied becomes true only at the end of
// ApplyLanguage, and nothing here sets it back.
struct TState {
  QString programFolder;
  bool programInstalled = false;
  bool closing = false;
  bool firstStart = false;
  bool languageApplied = false;
  QImage texture;
};

// A function-local static, so the state is built on the first call, whatever the order of static
// initialisation.
TState& State() {
  static TState state;
  return state;
}

// The QPointer turns null when the form is destroyed, so dead entries are skipped and purged
// instead of dereferenced. A captionText of 0 means the title is left alone.
struct TPermanentWindow {
  QPointer<QWidget> form;
  int captionText;
};

std::vector<TPermanentWindow>& PermanentWindows() {
  static std::vector<TPermanentWindow> windows;
  return windows;
}

struct TLanguageHook {
  QPointer<QObject> owner;
  std::function<void()> hook;
};

std::vector<TLanguageHook>& LanguageHooks() {
  static std::vector<TLanguageHook> hooks;
  return hooks;
}

// Appends "/" to a non-empty folder that lacks it: "a/b" becomes "a/b/", while "" stays empty so
// callers can still tell that no folder is set.
QString WithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  return folder;
}

void SetHint(QWidget* w, const QString& value) {
  w->setToolTip(value);
  w->setStatusTip(value);
}

// The component of `form` called `name`, compared without regard to case; actions, menus and
// widgets all count. The form itself is not a component.
QObject* FindComponent(QWidget* form, const QString& name) {
  // Only the text after the last dot counts, so "FormT.But1" and "But1" both find But1, and a name
  // ending in a dot finds nothing. The search covers nested children; when two share a name, the
  // first in findChildren's order wins.
  QString wanted = name.section('.', -1).toLower();
  if (wanted.isEmpty()) return nullptr;
  const QList<QObject*> all = form->findChildren<QObject*>();
  for (QObject* o : all)
    if (o->objectName().toLower() == wanted) return o;
  return nullptr;
}

// A page of a QTabWidget: its tab text is the page's caption.
QTabWidget* TabOwner(QWidget* page) {
  // A tab page's parent is the tab widget's internal QStackedWidget, not the QTabWidget itself, so
  // the owner is found two steps up.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  if (!stack) return nullptr;
  return qobject_cast<QTabWidget*>(stack->parentWidget());
}

void ApplyControlLine(QWidget* form, const TLangControlLine& line) {
  // Pipes in the value become line breaks, so a hint written as "a|b" shows as two lines.
  const QString value = QString::fromStdString(PipesToLineBreaks(line.Value));
  const std::string& property = line.Property;
  // A line without a component addresses the form itself, and only its caption is used.
  if (line.Component.empty()) {
    if (property == "caption") form->setWindowTitle(value);
    return;
  }
  QObject* component = FindComponent(form, QString::fromStdString(line.Component));
  if (!component) return;

  // Actions are not widgets, so they are tested before the widget branches. A hint goes to both
  // the status tip and the tool tip.
  if (auto* action = qobject_cast<QAction*>(component)) {  // menu item
    if (property == "caption") action->setText(value);
    if (property == "hint") {
      action->setStatusTip(value);
      action->setToolTip(value);
    }
    return;
  }
  // A QMenu is a widget, so it has to be caught here before the general widget branches. Its hint
  // goes on the menu's own action.
  if (auto* menu = qobject_cast<QMenu*>(component)) {  // menu item with a submenu
    if (property == "caption") menu->setTitle(value);
    if (property == "hint") menu->menuAction()->setStatusTip(value);
    return;
  }
  auto* w = qobject_cast<QWidget*>(component);
  if (!w) return;
  // Hints apply to every widget class, including those that take no caption.
  if (property == "hint") {
    SetHint(w, value);
    return;
  }
  // Tested before QGroupBox, of which TRadioGroup is a subclass, so that its items can be set.
  if (auto* group = qobject_cast<TRadioGroup*>(w)) {
    if (property == "caption") group->setTitle(value);
    if (property == "items.text") {
      std::vector<std::string> items;
      // The group's current item count is passed along. When the split is refused (the tests show
      // 2 or 4 items offered for 3 are ignored), the items stay as they are.
      if (SplitRadioItems(line.Value, static_cast<size_t>(group->Items().size()), items)) {
        QStringList list;
        for (const std::string& item : items) list << QString::fromStdString(item);
        group->SetItems(list);
      }
    }
    return;
  }
  // Only line edits take "text". A caption line for a line edit falls through below and matches
  // nothing.
  if (property == "text") {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(value);
    return;
  }
  if (property != "caption") return;
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    button->setText(value);
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    check->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(value);
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {  // panel with a caption
    box->setTitle(value);
  } else if (QTabWidget* tabs = TabOwner(w)) {  // tab sheet
    int index = tabs->indexOf(w);
    if (index >= 0) tabs->setTabText(index, value);
  }
  // Tool buttons, tool bars, list boxes, spin edits, grids, images and bevels take hints only.
}

}  // namespace

QString ProgramFolder() {
  // The platform is asked only while the folder is empty, so a folder set earlier by
  // SetProgramFolder is kept, together with its installed flag.
  if (State().programFolder.isEmpty()) {
    State().programFolder = platform::ProgramFolder();
    State().programInstalled = platform::ProgramIsInstalled();
  }
  return State().programFolder;
}

void SetProgramFolder(const QString& folder, bool installed) {
  State().programFolder = WithSlash(folder);
  State().programInstalled = installed;
}

namespace {

QString UserDataFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return WithSlash(folder) + QStringLiteral("Orvane/");
}

}  // namespace

// Not installed: the file in the program folder. Installed: the user's copy when it exists,
// otherwise the installed file.
QString ProgramFileToRead(const QString& name) {
  const QString installed = ProgramFolder() + name;
  if (!State().programInstalled) return installed;
  const QString user = UserDataFolder() + name;
  return QFileInfo::exists(user) ? user : installed;
}

QString ProgramFileToWrite(const QString& name) {
  // An empty folder, or a program that is not installed, writes beside the program. Otherwise the
  // user data folder is created first (mkpath also succeeds when it already exists).
  if (ProgramFolder().isEmpty() || !State().programInstalled) return ProgramFolder() + name;
  QDir().mkpath(UserDataFolder());
  return UserDataFolder() + name;
}

QString ProgramDriveRoot() { return platform::VolumeRoot(ProgramFolder()); }

bool Closing() { return State().closing; }
void SetClosing(bool closing) { State().closing = closing; }
bool FirstStartSwitch() { return State().firstStart; }
void SetFirstStartSwitch(bool on) { State().firstStart = on; }
QString DefaultFileName() { return QStringLiteral("untitled.jpg"); }

int ShowMessageBox(const QString& caption, const QString& text, unsigned type) {
  return platform::MessageBox(nullptr, caption, text, type);
}

void CentreOnScreen(QWidget* form) {
  const QRect screen = platform::ScreenRect();
  // A form not yet shown and never sized by hand takes its layout's size now, within the screen.
  if (!form->isVisible() && !form->testAttribute(Qt::WA_Resized)) form->adjustSize();
  // Only a dimension larger than the screen is shrunk; the other one keeps its size.
  if (form->width() > screen.width() || form->height() > screen.height())
    form->resize(std::min(form->width(), screen.width()), std::min(form->height(), screen.height()));
  // Centring uses the frame geometry, so the title bar and borders count, and move() places the
  // frame's top-left corner.
  const QRect frame = form->frameGeometry();
  form->move(screen.left() + CentredOffset(screen.width(), frame.width()),
             screen.top() + CentredOffset(screen.height(), frame.height()));
}

void SetClientSize(QWidget* form, int width, int height, bool fix) {
  // The height limits are lifted first so that an earlier fixed height cannot clamp the resize;
  // afterwards the new height is pinned.
  if (fix) {
    form->setMinimumHeight(0);
    form->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  if (width != 0 || height != 0) {
    // A zero width or height keeps the current value of that dimension.
    form->resize(width != 0 ? width : form->width(), height != 0 ? height : form->height());
  }
  if (fix) form->setFixedHeight(form->height());
}

QString HelpFolder() { return ProgramFolder() + QStringLiteral("help/"); }

bool HelpAvailable() { return QFileInfo(HelpFolder()).isDir(); }

void OpenHelpTopic(int topic) {
  static const char* const kTopics[] = {nullptr, nullptr, "coll", "view",   "manag",
                                        "edit",  "alb",   "avi",  "morphm", "morphd"};
  // Topics 2 to 9 index the table; 0, 1 and anything outside are ignored, as is every topic when
  // the help folder is missing. For example, topic 4 shows "manag".
  if (topic < 2 || topic > 9 || !HelpAvailable()) return;
  TFormHelp::Instance()->ShowTopic(QString::fromLatin1(kTopics[topic]));
}

void OpenHelp() {
  if (!HelpAvailable()) return;
  TFormHelp::Instance()->ShowTopic(QStringLiteral("index"));
}

const QImage& TintedTexture() { return State().texture; }
void SetTintedTexture(const QImage& texture) { State().texture = texture; }

QString LangQ(int n) { return QString::fromStdString(LangText(n)); }
QString LangPluralQ(int n, int a, int b, int c) { return QString::fromStdString(LangTextPlural(n, a, b, c)); }

void ApplyLanguageToForm(QWidget* form) {
  if (!form) return;
  for (const TLangControlLine& line : LanguageTable().FormLines(form->objectName().toStdString()))
    ApplyControlLine(form, line);
}

void RegisterPermanentWindow(QWidget* form, int captionText) {
  // Unregistering first keeps a single entry per form, moved to the end, and also drops entries
  // whose forms were destroyed.
  UnregisterPermanentWindow(form);
  PermanentWindows().push_back({form, captionText});
  // A window made after the texts were applied (on first use) gets them now.
  if (State().languageApplied) {
    ApplyLanguageToForm(form);
    if (captionText != 0) form->setWindowTitle(LangQ(captionText));
  }
}

void UnregisterPermanentWindow(QWidget* form) {
  auto& list = PermanentWindows();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [form](const TPermanentWindow& w) { return w.form.isNull() || w.form == form; }),
             list.end());
}

void AddLanguageHook(QObject* owner, std::function<void()> hook) {
  LanguageHooks().push_back({owner, std::move(hook)});
}

void ApplyLanguage() {
  // Iterates over a copy, so the list may change during the pass without breaking the loop.
  for (const TPermanentWindow& w : std::vector<TPermanentWindow>(PermanentWindows())) {
    if (w.form.isNull()) continue;
    ApplyLanguageToForm(w.form);
    if (w.captionText != 0) w.form->setWindowTitle(LangQ(w.captionText));
  }
  auto& hooks = LanguageHooks();
  // Hooks whose owners were destroyed are removed before any hook runs.
  hooks.erase(
      std::remove_if(hooks.begin(), hooks.end(), [](const TLanguageHook& h) { return h.owner.isNull(); }),
      hooks.end());
  // Runs over a copy again, so a hook added during the pass waits for the next ApplyLanguage.
  for (const TLanguageHook& h : std::vector<TLanguageHook>(hooks))
    if (!h.owner.isNull()) h.hook();
  ApplyToolkitTranslation();
  // Set last, after the windows, the hooks and Qt's catalogue.
  State().languageApplied = true;
}

// Decided by entry 11 alone: a language file whose entry 11 has any other text counts as not
// Russian.
bool InterfaceIsRussian() { return LangQ(11) == QStringLiteral("Имя"); }

bool ApplyToolkitTranslation() {
  // The translator and its language survive between calls, so a repeat call with the same language
  // does nothing.
  static QTranslator* installed = nullptr;
  static QString installedLanguage;
  const QString language = InterfaceIsRussian() ? QStringLiteral("ru") : QString();
  // Returns early only when the language is unchanged and the translator matches it: one installed
  // for "ru", none for English.
  if (language == installedLanguage && (installed != nullptr) == !language.isEmpty()) return true;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  installedLanguage = language;
  // English uses Qt's built-in texts, so no catalogue is installed.
  if (language.isEmpty()) return true;
  auto* translator = new QTranslator();
  // "qt_ru" pulls in qtbase_ru and the other modules' catalogues that are installed.
  if (!translator->load(QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // installed stays null here, so the next call with the same language fails the early-return
    // test and tries to load again.
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

bool LanguageApplied() { return State().languageApplied; }

void LoadLanguages() {
  // Cleared first so that entries of an earlier language do not survive. The chosen file is loaded
  // after the base file, over it.
  LanguageTable().Clear();
  LoadLanguageFile((ProgramFolder() + QStringLiteral("ORV_Russian.lng")).toStdString());
  const std::string chosen = ReadChosenLanguage(platform::Registry::Current());
  if (!chosen.empty()) LoadLanguageFile(chosen);
}

QIcon ThemeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
  // The theme setup runs once, in the initialiser of a static, on the first call.
  static const bool themed = [] {
    // Without a desktop session Qt's theme is empty or the bare "hicolor", which holds no action
    // icons; the program depends on Adwaita for that case.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
    return true;
  }();
  (void)themed;
  for (const char* name : names) {
    const QString n = QString::fromLatin1(name);
    // Each name is tried plain and then with "-symbolic" before the next name is tried.
    if (QIcon::hasThemeIcon(n)) return QIcon::fromTheme(n);
    const QString symbolic = n + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) return QIcon::fromTheme(symbolic);
  }
  return QApplication::style()->standardIcon(fallback);
}

void ToggleFullScreen(QWidget* window, bool& on, QRect& bounds) {
  if (!on) {
    // Bounds are saved only from a window that is not maximised, so a maximised window keeps the
    // bounds saved earlier. If none were ever saved, the rectangle stays invalid and the window is
    // only restored.
    if (!window->isMaximized()) bounds = window->geometry();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    // Changing window flags hides a Qt widget, so each branch shows the window again after setting
    // them.
    window->showMaximized();
    on = true;
  } else {
    window->setWindowFlag(Qt::FramelessWindowHint, false);
    // Shown first, then given the saved geometry, which the restore would otherwise replace.
    window->showNormal();
    if (bounds.isValid()) window->setGeometry(bounds);
    on = false;
  }
}
