// The browser's file commands (convert, copy, move, delete, rename) as a Qt-free engine: which
// entries go where, target names, the picture operation with its overwrite questions, the failure
// question and the missing-file report, and the plain-file part done by file_ops. Every question
// and dialog is asked through TFileCommandHost, which the windows implement (and tests script).
//
// Paths are raw byte strings; folders end with "/".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/file_ops.h"
#include "imaging/pixel_buffer.h"

// Command tags of ToolB5..ToolB9 and the popup items.
enum TFileCommandTag { kCmdConvert = 1, kCmdCopy = 2, kCmdMove = 3, kCmdDelete = 4, kCmdRename = 5 };
// Modes of the picture operation.
enum TPictureOpMode { kOpConvert = 1, kOpCopy = 2, kOpMove = 3, kOpDelete = 4 };

// Answers of the overwrite question.
enum TOverwriteAnswer { kAnsWrite = 1, kAnsWriteAll = 2, kAnsSkip = 3, kAnsCancel = 4 };

// The process-wide target folder of copy, move and convert (starts empty: the caller sets the
// program's volume root).
std::string& TargetFolder();

class TFileCommandHost : public fileops::TConflictAsker {
 public:
  // ChooseSaveType without the choice by extension: −1 cancelled, else a save type number.
  virtual int ChooseSaveType() = 0;
  // The folder dialog (title text 868) starting at `start`; nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& start) = 0;
  // Question 2013 before deleting pictures (the collection's delete); also the confirmation of a
  // delete of entries (`count` entries, `forGood` without the trash).
  virtual bool ConfirmDelete(int count, bool forGood) = 0;
  // Message 2017: convert without pictures.
  virtual void NoPicturesToConvert() = 0;

  // The progress dialog: shown with the mode's caption, updated per file, closed at the end.
  virtual void ProgressStart(int mode, bool recycle) = 0;
  virtual void Progress(int done, int total, const std::string& source, const std::string& target) = 0;
  // The interrupt button was pressed (the host processes pending events here).
  virtual bool Interrupted() = 0;
  virtual void ProgressEnd() = 0;

  // The overwrite question: `source` would be written to the existing `target`. Returns 1 write
  // (possibly under a new name the host puts into `target`), 2 write all, 3 skip or 4 cancel.
  virtual int AskOverwrite(const std::string& source, std::string& target) = 0;
  // Question 2008 after a failure; true continues.
  virtual bool ContinueAfterFailure() = 0;
  // Message 2016 with the count of missing files.
  virtual void ReportMissing(int missing) = 0;
  // Moves a file or folder to the trash; true when it is gone from its place.
  virtual bool Trash(const std::string& path);

  // Rename dialogs: RenameOne returns the new full path; RenameMany renames itself and says
  // whether anything was renamed.
  virtual std::optional<std::string> RenameOne(const std::string& path) = 0;
  virtual bool RenameMany(const std::vector<std::string>& paths) = 0;
  // Message 525: the single new name exists; 523: the rename failed.
  virtual void RenameFailed(bool exists) = 0;
};

// One selected entry of the list.
struct TCommandEntry {
  std::string path;  // full path; folders without the trailing "/"
  bool isDriveRoot = false;
};

// Outcome of the picture operation.
struct TPictureOpResult {
  bool ran = false;        // false when it stopped before the first file (type, folder, question)
  bool cancelled = false;  // a failure answered No, or a dialog cancelled
  int done = 0;            // files written or deleted
  int missing = 0;
};

struct TPictureOp {
  int mode = kOpCopy;
  std::vector<std::string> files;
  bool recycle = true;  // delete: to the trash
  // Set before running to skip the type and folder dialogs (SavePictureChecked's callers).
  int saveType = 0;
  std::string targetFolder;
};

// The picture operation over `op.files`.
TPictureOpResult RunPictureOperation(TPictureOp op, TFileCommandHost& host);

// The whole command behind a toolbar button or popup item. `shift`: Shift was held. `listed`:
// a folder is listed (not the volume list). Returns true when the list should be refreshed.
bool RunFileCommand(int tag, bool shift, const std::vector<TCommandEntry>& selection, bool listed,
                    TFileCommandHost& host);

// Target name of a picture: the folder + the file name, the extension replaced by the type's when
// converting; copy and move keep the name (`type` 0: the bytes are copied), and a name of no
// picture type gets ".bmp" (`type` 1). `type` receives the save type to write.
std::string PictureTargetName(int mode, const std::string& source, const std::string& folder, int saveType,
                              int& type);

// SavePictureChecked: saves `picture` into the existing target with the overwrite question; a
// failing save asks question 2008. `replaceAll` and `cancelled` carry the state of a run.
// Returns true when the picture was written.
bool SavePictureChecked(const TPixelBuffer& picture, std::string target, int saveType, TFileCommandHost& host,
                        bool& replaceAll, bool& cancelled);

// Rename many: the number of digits of start + count − 1, a new name, and the preview pair
// (first, last) of the name "x.ext".
int RenameManyDigits(int64_t start, int64_t count);
std::string RenameManyName(const std::string& path, const std::string& prefix, int64_t start, int64_t index,
                           int64_t count);
std::pair<std::string, std::string> RenameManyPreview(const std::string& prefix, int64_t start,
                                                      int64_t count);
// Renames every path to its new name. 0 all renamed; 522 a new name exists (nothing renamed);
// 523 a rename failed (those before it stay renamed).
int RenameManyApply(const std::vector<std::string>& paths, const std::string& prefix, int64_t start);

// Rename one: checks the typed name for the file `path`. Returns the new path, or nothing with
// `exists` set (message 525) or cleared (a name that cannot be created there: beep).
std::optional<std::string> RenameOneTarget(const std::string& path, const std::string& text, bool& exists);

// The new-name rule of the overwrite question: a name whose extension is no save type gets "_"
// appended while name + ".bmp" exists, then ".bmp".
std::string OverwriteNewName(std::string name);

// A byte count with an apostrophe between groups of three digits: 12'345.
std::string GroupDigits(uint64_t value);
