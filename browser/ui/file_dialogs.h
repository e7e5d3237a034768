// The dialogs of the file commands and the windows that run them: rename one (TFormRenam), rename
// many (TFormRenM), the save-type chooser (TFormImTp), the progress dialog (TFormCpy), EnsureFolder,
// and FileCommand, which runs a command of the browser through the Qt-free engine
// (browser/file_command.h) with these dialogs and the comparison window as its host.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "browser/file_command.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

// RenameOne: the new full path (raw bytes) or nothing.
std::optional<std::string> RenameOne(QWidget* parent, const std::string& path);
// RenameMany: renames the items itself; true when they were renamed.
bool RenameMany(QWidget* parent, const std::vector<std::string>& paths);
// ChooseSaveType: −1 cancelled, 0 by extension (only when `allowByExtension`), else a save type.
int ChooseSaveType(QWidget* parent, bool allowByExtension);
// EnsureFolder: true when the folder exists and can be listed, or was created on the user's Yes.
bool EnsureFolder(const QString& path, bool ask);

class TFormRenam : public QDialog {
  Q_OBJECT
 public:
  TFormRenam(QWidget* parent, const std::string& path);
  QLineEdit* Ed1;
  QPushButton *But1, *But2;
  std::optional<std::string> Result;

 private:
  void Confirm();
  std::string path_;
};

class TFormRenM : public QDialog {
  Q_OBJECT
 public:
  TFormRenM(QWidget* parent, const std::vector<std::string>& paths);
  QLineEdit* Ed1;
  QSpinBox* SpEd1;
  QLabel* L3;
  QPushButton *But1, *But2;
  bool Renamed = false;

 private:
  void UpdatePreview();
  void Confirm();
  std::vector<std::string> paths_;
};

class TFormImTp : public QDialog {
  Q_OBJECT
 public:
  explicit TFormImTp(QWidget* parent);
  void Fill(bool allowByExtension);
  QListWidget* ListB1;
  QCheckBox* CheckB1;
  QPushButton *But1, *But2, *But3;
  int Result = -1;

 private:
  // But2 is enabled for a type of a plug-in while the list is in use.
  void UpdateSettingsButton();
};

// The progress dialog of the picture operation (non-modal).
class TFormCpy : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCpy(QWidget* parent);
  void Start(int mode, bool recycle);
  void Show(int done, int total, const QString& source, const QString& target);
  QLabel *Lab1, *Lab2, *Lab3, *Lab4, *Lab5;
  QProgressBar* Prog;
  QPushButton* But1;
  bool Interrupted = false;
};
TFormCpy& FormCpy();

// The host of the file-command engine over the dialogs above, message boxes, the folder dialog,
// the comparison window and the trash.
class TQtFileCommandHost : public TFileCommandHost {
 public:
  explicit TQtFileCommandHost(QWidget* owner) : owner_(owner) {}
  int ChooseSaveType() override;
  std::optional<std::string> ChooseFolder(const std::string& start) override;
  bool ConfirmDelete(int count, bool forGood) override;
  void NoPicturesToConvert() override;
  void ProgressStart(int mode, bool recycle) override;
  void Progress(int done, int total, const std::string& source, const std::string& target) override;
  bool Interrupted() override;
  void ProgressEnd() override;
  int AskOverwrite(const std::string& source, std::string& target) override;
  bool ContinueAfterFailure() override;
  void ReportMissing(int missing) override;
  bool Trash(const std::string& path) override;
  std::optional<std::string> RenameOne(const std::string& path) override;
  bool RenameMany(const std::vector<std::string>& paths) override;
  void RenameFailed(bool exists) override;
  fileops::TConflict FileExists(const fileops::fs::path& source, const fileops::fs::path& target) override;
  fileops::TConflict MergeFolder(const fileops::fs::path& source, const fileops::fs::path& target) override;
  bool Failed(const fileops::fs::path& source, const std::error_code& error) override;

  // The picture SavePictureChecked writes (shown as the new picture of the question).
  const TPixelBuffer* NewPicture = nullptr;

 private:
  fileops::TConflict AskConflict(const QString& text);
  QWidget* owner_;
};

// Runs the file command `tag` (1 convert … 5 rename) on the selection; true when the list should
// be refreshed. Shift is read from the keyboard.
bool FileCommand(QWidget* owner, int tag, const std::vector<TCommandEntry>& selection, bool listed);
// The same with the delete kind given: `permanent` deletes instead of moving to the trash.
bool FileCommand(QWidget* owner, int tag, const std::vector<TCommandEntry>& selection, bool listed,
                 bool permanent);

// SavePictureChecked with the comparison window; `replaceAll` and `cancelled` carry the run.
bool SavePictureChecked(QWidget* owner, const TPixelBuffer& picture, const std::string& target, int saveType,
                        bool& replaceAll, bool& cancelled);

// Path text for display; raw bytes that are not UTF-8 show as replacement characters.
QString DisplayPath(const std::string& path);
