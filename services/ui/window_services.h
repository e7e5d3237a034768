// Process-wide services of the program's windows: the program folder, the closing flag, message
// boxes, centring and sizing of forms, help, the tinted texture, and the language texts applied to
// the permanent windows.
#pragma once

#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QString>
#include <functional>
#include <initializer_list>

class QRect;
class QWidget;

// Folder of the executable, ending in "/". Tests point it at a temporary folder.
QString ProgramFolder();
// `installed`: the folder belongs to an installed program and is never written (tests set it).
void SetProgramFolder(const QString& folder, bool installed = false);
// Files the program keeps in its folder and may change (system.mtx): in the build tree they lie in
// the program folder; an installed program, whose folder may be read-only, reads the user's copy
// in the user's data folder ($XDG_DATA_HOME/Orvane/) when there is one, else the installed file,
// and always writes the user's copy (creating that folder).
QString ProgramFileToRead(const QString& name);
QString ProgramFileToWrite(const QString& name);
// The root of the volume the program lies on, ending in "/": the default target of copy and move.
QString ProgramDriveRoot();

// Set when the main window starts closing; late painting does nothing once it is set.
bool Closing();
void SetClosing(bool closing);
// True when an argument of the command line was "/fst". Recorded only.
bool FirstStartSwitch();
void SetFirstStartSwitch(bool on);
// The name offered for pictures that have no file yet.
QString DefaultFileName();

// A modal message box (platform/message_box.h type word and answers), normally captioned with
// language text 15. Returns the answer (IDOK, IDYES, …).
int ShowMessageBox(const QString& caption, const QString& text, unsigned type);

// left := (screen width − form width) / 2, top likewise.
void CentreOnScreen(QWidget* form);
// Alt+Enter full screen: a window that is not maximised remembers its bounds in `bounds`, and the
// window becomes borderless and maximised; called again, it gets its frame and those bounds back.
// `on` and `bounds` are the window's own state.
void ToggleFullScreen(QWidget* window, bool& on, QRect& bounds);
// Sets the client size; with `fix` the height can no longer be changed by the user.
void SetClientSize(QWidget* form, int width, int height, bool fix);

// Help pages in help/ beside the program, shown in the help window. Topics: 2 collection,
// 3 viewer, 4 main window, 5 editor, 6 album, 7 AVI maker, 8 and 9 morphing.
QString HelpFolder();
bool HelpAvailable();
void OpenHelpTopic(int topic);
void OpenHelp();

// The texture of tool bars and dialog backdrops (resource J1 tinted by the button colour); a null
// image when the resource is missing.
const QImage& TintedTexture();
void SetTintedTexture(const QImage& texture);

// A tool bar or button icon by its freedesktop icon names, tried in order ("go-up",
// "zoom-fit-best", …), so the desktop's icon theme draws it; where the desktop has no theme the
// Adwaita theme installed with the program serves, and the style's own glyph `fallback` last.
QIcon ThemeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback);

// Language texts as Qt strings.
QString LangQ(int n);
QString LangPluralQ(int n, int a, int b = 0, int c = 0);

// Applies the control lines of the form's name (its objectName) to its controls.
void ApplyLanguageToForm(QWidget* form);
// Permanent windows get their texts from ApplyLanguage, in registration order, and at once when
// they register after the texts were first applied (register a window once its controls exist). A
// caption text other than 0 sets the window title from that numbered text afterwards.
void RegisterPermanentWindow(QWidget* form, int captionText = 0);
void UnregisterPermanentWindow(QWidget* form);
// Texts that are not control properties (column captions, dialog titles …) are set by hooks run
// at the end of every ApplyLanguage.
void AddLanguageHook(QObject* owner, std::function<void()> hook);
void ApplyLanguage();
bool LanguageApplied();

// Empties the language table and loads the base file, then the file the user chose (Langv070).
void LoadLanguages();
// True while the interface texts are Russian (text 11 is "Имя").
bool InterfaceIsRussian();
// Qt's own texts (the buttons of message boxes, the file and print dialogs) follow the interface
// language: Qt's translation catalogue of that language is installed, or none for English.
// ApplyLanguage calls it; false when the catalogue is not installed on this machine.
bool ApplyToolkitTranslation();
