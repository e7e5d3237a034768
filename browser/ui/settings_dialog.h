// TFormProp: the settings dialog. Edits the settings record (ten numbers, five choices, sixteen
// flags, the background colour) on four pages and lists the loaded plug-ins. Changes reach the
// record when the dialog closes (the colour and the backdrop style at once); only "Сохр" writes
// the registry.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TRadioGroup;
namespace platform {
class RegistryAccess;
}

// What the plug-in page shows, supplied by the plug-in host: the plug-ins' file names, the
// description of one of them (shown when it is selected), and its Configure call with an argument
// ("i" for Btt5, "" for Btt6). Without a source the page is disabled.
struct TPluginPageSource {
  std::function<QStringList()> Names;
  std::function<QString(int index)> Info;
  std::function<void(int index, const QString& argument)> Configure;
};
void SetPluginPageSource(TPluginPageSource source);
// Calls Configure of plug-in `plugin` (numbered from 1, as in the picture type tables) with `argument`.
void ConfigurePlugin(int plugin, const QString& argument);
// Called when the backdrop style changed, so the open dialogs redraw their backdrops.
void SetBackdropStyleHook(std::function<void()> hook);

class TFormProp : public QDialog {
  Q_OBJECT
 public:
  // `registry` is where "Загр" and "Сохр" read and write the record.
  TFormProp(QWidget* parent, platform::RegistryAccess& registry);

  // Fills the controls from the record.
  void Fill();
  // Copies the controls into the record.
  void Store();

  QTabWidget* PageCtr;
  std::array<QLineEdit*, 10> Ed;        // Ed1..Ed10
  std::array<TRadioGroup*, 5> RadioGr;  // RadioGr1..RadioGr5
  std::array<QCheckBox*, 16> CheckB;    // CheckB1..CheckB16
  std::array<QPushButton*, 3> But;      // But1..But3 (presets)
  QFrame* Pan1;
  std::array<QFrame*, 4> Pages;  // Pan01, Pan02, Pan04, Pan03: the page panels with backdrops
  QPushButton *Btt1, *Btt2, *Btt3, *Btt4, *Btt5, *Btt6;
  QListWidget* ListB1;
  QPlainTextEdit* Mem1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void ShowColour();
  void DrawBackdrops();
  platform::RegistryAccess& registry_;
  QString remembered_;
};

// Shows the settings dialog modally on the program's registry; callers reapply their display
// settings afterwards.
void ShowSettingsDialog(QWidget* parent);
