/*
 * Builds the Qt dialogs that the file commands use, and the host that connects them to the
 * file-command engine. TQtFileCommandHost answers the engine's questions with these dialogs or
 * with message boxes: rename, save type, folder choice, conflicts, the overwrite comparison and
 * failures. It also drives the one shared progress window through ProgressStart, Progress,
 * Interrupted and ProgressEnd. Paths travel as raw byte strings; they are decoded with
 * QFile::decodeName only for display and encoded back with encodeName before going to the engine.
 * FileCommand and SavePictureChecked create a host on the stack for one run, owned by the given
 * widget.
 */
#include "browser/ui/file_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "browser/ui/settings_dialog.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "platform/message_box.h"
#include "services/ui/backdrop.h"
#include "services/ui/window_services.h"
#include "tools/compare/ui/compare_window.h"

namespace {

// Splits only at the last '/': "/a/b.jpg" gives "b.jpg", a path without a slash comes back whole,
// and a trailing slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The button is parented to the dialog, and its object name is set before ApplyLanguageToForm runs
// at the end of each constructor.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// ----- rename one

TFormRenam::TFormRenam(QWidget* parent, const std::string& path) : QDialog(parent), path_(path) {
  AttachBackdrop(this);
  setObjectName("FormRenam");
  setWindowTitle(LangQ(520));
  // The edit starts with the file's name only; the folder part stays in path_ and is not editable.
  Ed1 = new QLineEdit(DisplayPath(FileNameOf(path)), this);
  Ed1->setObjectName("Ed1");
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", LangQ(2));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Ed1);
  layout->addLayout(buttons);
  // Enter in the edit box presses the default button.
  But1->setDefault(true);
  connect(But1, &QPushButton::clicked, this, &TFormRenam::Confirm);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguageToForm(this);
  SetClientSize(this, 420, 73, true);
}

void TFormRenam::Confirm() {
  bool exists = false;
  const std::string text = QFile::encodeName(Ed1->text()).toStdString();
  // A name left as it was keeps its own bytes (the edit cannot hold bytes that are not UTF-8).
  const std::string name = Ed1->text() == DisplayPath(FileNameOf(path_)) ? FileNameOf(path_) : text;
  // RenameOneTarget yields the new full path on success; otherwise `exists` tells whether the name
  // was taken (warning) or refused for another reason (beep). In both failure cases the dialog
  // stays open for another try.
  const auto target = RenameOneTarget(path_, name, exists);
  if (target) {
    Result = target;
    accept();
  } else if (exists) {
    ShowMessageBox(LangQ(15), LangQ(525), platform::MB_ICONWARNING);
  } else {
    QApplication::beep();
  }
}

std::optional<std::string> RenameOne(QWidget* parent, const std::string& path) {
  TFormRenam form(parent, path);
  // Result is still empty when the dialog is closed or cancelled, so the caller gets nothing back.
  form.exec();
  return form.Result;
}

// ----- rename many

TFormRenM::TFormRenM(QWidget* parent, const std::vector<std::string>& paths)
    : QDialog(parent), paths_(paths) {
  AttachBackdrop(this);
  setObjectName("FormRenM");
  setWindowTitle(LangPluralQ(524, static_cast<int>(paths.size())));
  Ed1 = new QLineEdit(this);
  Ed1->setObjectName("Ed1");
  SpEd1 = new QSpinBox(this);
  SpEd1->setObjectName("SpEd1");
  // The counter may start at 0 and begins at 1. It is fed with the base name into
  // RenameManyPreview and RenameManyApply.
  SpEd1->setRange(0, 2000000000);
  SpEd1->setValue(1);
  L3 = new QLabel(this);
  L3->setObjectName("L3");
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", LangQ(2));
  auto* row = new QHBoxLayout;
  row->addWidget(Ed1, 1);
  row->addWidget(SpEd1);
  row->addWidget(But1);
  row->addWidget(But2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(L3);
  connect(Ed1, &QLineEdit::textChanged, this, &TFormRenM::UpdatePreview);
  connect(SpEd1, &QSpinBox::valueChanged, this, &TFormRenM::UpdatePreview);
  But1->setDefault(true);
  connect(But1, &QPushButton::clicked, this, &TFormRenM::Confirm);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguageToForm(this);
  SetClientSize(this, 460, 99, true);
  // Filling the label here shows the first and last names before the user types anything.
  UpdatePreview();
}

void TFormRenM::UpdatePreview() {
  // Only the first and last generated names are computed for paths_.size() items; L3 shows them
  // separated by dots, with a tooltip for text that does not fit.
  const auto [first, last] = RenameManyPreview(QFile::encodeName(Ed1->text()).toStdString(), SpEd1->value(),
                                               static_cast<int64_t>(paths_.size()));
  const QString text = LangQ(521) + DisplayPath(first) + "  ....  " + DisplayPath(last);
  L3->setText(text);
  L3->setToolTip(text);
}

void TFormRenM::Confirm() {
  // The result is either 0 for success or a message number that is shown as is. Only 523 also
  // closes the dialog; any other failure leaves it open with Renamed false.
  const int result = RenameManyApply(paths_, QFile::encodeName(Ed1->text()).toStdString(), SpEd1->value());
  if (result == 0) {
    Renamed = true;
    accept();
    return;
  }
  if (result == 523) Renamed = true;  // some were renamed before the failure
  ShowMessageBox(LangQ(15), LangQ(result), platform::MB_ICONERROR);
  if (result == 523) reject();
}

bool RenameMany(QWidget* parent, const std::vector<std::string>& paths) {
  TFormRenM form(parent, paths);
  form.exec();
  return form.Renamed;
}

// ----- save type chooser

TFormImTp::TFormImTp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormImTp");
  setWindowTitle(LangQ(720));
  ListB1 = new QListWidget(this);
  ListB1->setObjectName("ListB1");
  CheckB1 = new QCheckBox("Выб по расш", this);
  CheckB1->setObjectName("CheckB1");
  But1 = Button(this, "But1", "OK");
  But2 = Button(this, "But2", "Св");
  But3 = Button(this, "But3", LangQ(2));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(But2);
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListB1);
  layout->addWidget(CheckB1);
  layout->addLayout(buttons);
  connect(CheckB1, &QCheckBox::toggled, ListB1, [this](bool on) { ListB1->setEnabled(!on); });
  // The settings button depends on both the row and the list's enabled state, so it is updated
  // from both signals.
  connect(ListB1, &QListWidget::currentRowChanged, this, [this] { UpdateSettingsButton(); });
  connect(CheckB1, &QCheckBox::toggled, this, [this] { UpdateSettingsButton(); });
  // "Св": the format options of a plug-in's type, shown by the plug-in itself.
  connect(But2, &QPushButton::clicked, this, [this] {
    const int row = ListB1->currentRow();
    // List rows are 0-based while SaveType is 1-based, hence row + 1.
    if (row < 0 || row >= SaveTypeCount()) return;
    ConfigurePlugin(SaveType(row + 1).Plugin, "." + QString::fromStdString(SaveType(row + 1).Name));
  });
  connect(ListB1, &QListWidget::itemDoubleClicked, But1, &QPushButton::click);
  connect(But1, &QPushButton::clicked, this, [this] {
    // "By extension" counts only while the checkbox is visible, that is when Fill allowed it.
    // Without a current row the click does nothing and the dialog stays open.
    if (CheckB1->isVisible() && CheckB1->isChecked()) {
      Result = 0;
    } else if (ListB1->currentRow() >= 0) {
      Result = ListB1->currentRow() + 1;
    } else {
      return;
    }
    accept();
  });
  connect(But3, &QPushButton::clicked, this, [this] {
    // Closing the window also leaves Result at -1, because Fill resets it.
    Result = -1;
    reject();
  });
  ApplyLanguageToForm(this);
}

void TFormImTp::Fill(bool allowByExtension) {
  ListB1->clear();
  for (int i = 1; i <= SaveTypeCount(); ++i) {
    const std::string& filter = SaveType(i).Filter;
    // The visible name is the filter text before the first '|', trimmed: a filter "JPEG |*.jpg"
    // shows as "JPEG".
    ListB1->addItem(QString::fromStdString(filter.substr(0, filter.find('|'))).trimmed());
  }
  // The last used type is 1-based; a value of 0 or less selects the first row.
  ListB1->setCurrentRow(std::max(0, LastSaveType() - 1));
  CheckB1->setVisible(allowByExtension);
  CheckB1->setChecked(false);
  ListB1->setEnabled(true);
  UpdateSettingsButton();
  Result = -1;
}

void TFormImTp::UpdateSettingsButton() {
  const int row = ListB1->currentRow();
  // Built-in types have no settings of their own, so the button is disabled for them.
  But2->setEnabled(ListB1->isEnabled() && row >= 0 && row < SaveTypeCount() &&
                   SaveType(row + 1).Plugin != kBuiltInPlugin);
}

int ChooseSaveType(QWidget* parent, bool allowByExtension) {
  TFormImTp form(parent);
  form.Fill(allowByExtension);
  form.exec();
  return form.Result;
}

// ----- EnsureFolder

bool EnsureFolder(const QString& path, bool ask) {
  const QFileInfo info(path);
  // An existing folder must also be readable. Without `ask` every failure is silent, and a missing
  // folder is never created.
  if (info.isDir()) {
    if (QDir(path).isReadable()) return true;
    if (ask) ShowMessageBox(LangQ(15), LangQ(21), platform::MB_ICONERROR);
    return false;
  }
  if (!ask) return false;
  if (ShowMessageBox(LangQ(15), LangQ(22), platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  // mkpath also creates missing parent folders.
  if (QDir().mkpath(path)) return true;
  ShowMessageBox(LangQ(15), LangQ(23), platform::MB_ICONERROR);
  return false;
}

// ----- progress dialog

TFormCpy::TFormCpy(QWidget* parent) : QDialog(parent) {
  AttachBackdrop(this);
  setObjectName("FormCpy");
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    return l;
  };
  Lab1 = label("Lab1");
  Lab2 = label("Lab2");
  Lab3 = label("Lab3");
  Lab4 = label("Lab4");
  Lab5 = label("Lab5");
  Prog = new QProgressBar(this);
  Prog->setObjectName("Prog");
  Prog->setTextVisible(false);
  But1 = Button(this, "But1", LangQ(2));
  auto* top = new QHBoxLayout;
  top->addWidget(Lab1);
  top->addWidget(Lab2, 1);
  top->addWidget(But1);
  auto* target = new QHBoxLayout;
  target->addWidget(Lab5);
  target->addWidget(Lab4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Prog);
  layout->addWidget(Lab3);
  layout->addLayout(target);
  // Cancel only raises the flag; the running command notices it when it polls Interrupted().
  connect(But1, &QPushButton::clicked, this, [this] { Interrupted = true; });
  ApplyLanguageToForm(this);
}

void TFormCpy::Start(int mode, bool recycle) {
  static const int captions[] = {2009, 2010, 2011, 2012};
  // Modes outside 1..4 are clamped, so they take the first or the last caption.
  setWindowTitle(LangQ(captions[std::clamp(mode, 1, 4) - 1]));
  // A permanent delete has no target, so the target caption is cleared for it.
  Lab5->setText(mode == kOpDelete && !recycle ? QString() : LangQ(2014));
  Interrupted = false;
  SetClientSize(this, 460, 113, true);
  show();
}

void TFormCpy::Show(int done, int total, const QString& source, const QString& target) {
  Lab3->setText(source);
  Lab4->setText(target);
  // Integer percent: 3 of 8 gives 37%, and a total of 0 shows 0%.
  Lab1->setText(QString::number(total > 0 ? done * 100 / total : 0) + "%");
  Lab2->setText(LangPluralQ(727, done, total));
  // The maximum is at least 1, so a total of 0 still gives a valid range.
  Prog->setRange(0, std::max(1, total));
  Prog->setValue(done);
  // Runs pending events so the labels repaint and a click on Cancel can arrive during a long
  // operation.
  QApplication::processEvents();
}

TFormCpy& FormCpy() {
  // One parentless progress window shared by all hosts; the QPointer becomes null if the window is
  // destroyed, and a new one is then created.
  static QPointer<TFormCpy> form;
  if (!form) {
    form = new TFormCpy(nullptr);
    RegisterPermanentWindow(form);
  }
  return *form;
}

// ----- the host

int TQtFileCommandHost::ChooseSaveType() { return ::ChooseSaveType(owner_, false); }

std::optional<std::string> TQtFileCommandHost::ChooseFolder(const std::string& start) {
  const QString dir = QFileDialog::getExistingDirectory(
      owner_, LangQ(868), DisplayPath(start), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dir.isEmpty()) return std::nullopt;
  return QFile::encodeName(dir).toStdString();
}

// The same question is asked whatever the count and the delete kind.
bool TQtFileCommandHost::ConfirmDelete(int, bool) {
  return ShowMessageBox(LangQ(15), LangQ(2013), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
         platform::IDYES;
}

void TQtFileCommandHost::NoPicturesToConvert() {
  ShowMessageBox(LangQ(15), LangQ(2017), platform::MB_ICONWARNING);
}

void TQtFileCommandHost::ProgressStart(int mode, bool recycle) { FormCpy().Start(mode, recycle); }

void TQtFileCommandHost::Progress(int done, int total, const std::string& source, const std::string& target) {
  FormCpy().Show(done, total, DisplayPath(source), target.empty() ? QString() : DisplayPath(target));
}

bool TQtFileCommandHost::Interrupted() {
  // Handles a pending Cancel click before the flag is read.
  QApplication::processEvents();
  return FormCpy().Interrupted;
}

void TQtFileCommandHost::ProgressEnd() { FormCpy().hide(); }

int TQtFileCommandHost::AskOverwrite(const std::string& source, std::string& target) {
  // While a comparison is already running, the copy is cancelled without asking.
  if (ComparisonBusy()) return kAnsCancel;
  const bool best = JpegBestQuality();
  // Both pictures are loaded at best JPEG quality for the comparison, then the user's setting is
  // restored.
  SetJpegBestQuality(true);
  TPixelBuffer incoming, existing;
  // With NewPicture set, the picture being saved is shown instead of reading the source from disk;
  // the caller keeps ownership of it, so it is freed here only when it was loaded.
  if (NewPicture)
    incoming = *NewPicture;
  else
    LoadPicture(source, incoming);
  LoadPicture(target, existing);
  SetJpegBestQuality(best);
  std::error_code ec;
  const auto size = std::filesystem::file_size(target, ec);
  // If the target's size cannot be read, the size text is left empty.
  const int answer =
      ::AskOverwrite(incoming, existing, 1, target, DisplayPath(FileNameOf(target)) + LangQ(728), QString(),
                     DisplayPath(FileNameOf(source)) + " " + LangQ(729),
                     ec ? QString() : QString::fromStdString(GroupDigits(size)));
  if (!NewPicture) FreePixelBuffer(incoming);
  FreePixelBuffer(existing);
  return answer;
}

bool TQtFileCommandHost::ContinueAfterFailure() {
  return ShowMessageBox(LangQ(15), LangQ(2008), platform::MB_YESNO | platform::MB_ICONERROR) ==
         platform::IDYES;
}

void TQtFileCommandHost::ReportMissing(int missing) {
  ShowMessageBox(LangQ(15), LangPluralQ(2016, missing), platform::MB_ICONINFORMATION);
}

bool TQtFileCommandHost::Trash(const std::string& path) {
  const QString name = DisplayPath(path);
  // Qt knows the trash folders of other volumes; names it cannot hold go to the home trash.
  if (QFile::encodeName(name).toStdString() == path && QFile::moveToTrash(name)) return true;
  return TFileCommandHost::Trash(path);
}

std::optional<std::string> TQtFileCommandHost::RenameOne(const std::string& path) {
  return ::RenameOne(owner_, path);
}

bool TQtFileCommandHost::RenameMany(const std::vector<std::string>& paths) {
  return ::RenameMany(owner_, paths);
}

void TQtFileCommandHost::RenameFailed(bool exists) {
  ShowMessageBox(LangQ(15), LangQ(exists ? 525 : 523),
                 exists ? platform::MB_ICONWARNING : platform::MB_ICONERROR);
}

fileops::TConflict TQtFileCommandHost::AskConflict(const QString& text) {
  QMessageBox box(QMessageBox::Question, LangQ(15), text,
                  QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, owner_);
  // Escape or closing the box falls to the default branch and cancels.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return fileops::TConflict::Replace;
    case QMessageBox::YesToAll:
      return fileops::TConflict::ReplaceAll;
    case QMessageBox::No:
      return fileops::TConflict::Skip;
    default:
      return fileops::TConflict::Cancel;
  }
}

fileops::TConflict TQtFileCommandHost::FileExists(const fileops::fs::path&, const fileops::fs::path& target) {
  // The source is not shown. A file conflict and a folder merge ask the same question.
  return AskConflict(LangQ(2004) + DisplayPath(target.string()) + LangQ(2005));
}

fileops::TConflict TQtFileCommandHost::MergeFolder(const fileops::fs::path&,
                                                   const fileops::fs::path& target) {
  return AskConflict(LangQ(2004) + DisplayPath(target.string()) + LangQ(2005));
}

bool TQtFileCommandHost::Failed(const fileops::fs::path& source, const std::error_code& error) {
  const QString text =
      DisplayPath(source.string()) + "\n" + QString::fromStdString(error.message()) + "\n\n" + LangQ(2008);
  // Yes continues with the remaining items.
  return ShowMessageBox(LangQ(15), text, platform::MB_YESNO | platform::MB_ICONERROR) == platform::IDYES;
}

bool FileCommand(QWidget* owner, int tag, const std::vector<TCommandEntry>& selection, bool listed) {
  // Shift held at the moment the command starts makes a delete permanent.
  const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  return FileCommand(owner, tag, selection, listed, shift);
}

bool FileCommand(QWidget* owner, int tag, const std::vector<TCommandEntry>& selection, bool listed,
                 bool permanent) {
  // An unset target folder defaults to the program drive's root before the command runs.
  if (TargetFolder().empty()) TargetFolder() = QFile::encodeName(ProgramDriveRoot()).toStdString();
  TQtFileCommandHost host(owner);
  return RunFileCommand(tag, permanent, selection, listed, host);
}

bool SavePictureChecked(QWidget* owner, const TPixelBuffer& picture, const std::string& target, int saveType,
                        bool& replaceAll, bool& cancelled) {
  TQtFileCommandHost host(owner);
  // The host lives only for this call, so the pointer to `picture` never outlives it.
  host.NewPicture = &picture;
  return SavePictureChecked(picture, target, saveType, host, replaceAll, cancelled);
}
