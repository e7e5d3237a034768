// Copying, moving and deleting plain files and folders by the program's own code, with the
// questions a file manager asks (replace a file, merge folders) and never a silent replacement.
//
// Paths are raw byte strings (std::filesystem on the native encoding): names that are not valid
// UTF-8, contain a newline or begin with "-" are handled like any other; no shell is involved.
// A file is copied into a temporary file beside its target and only then linked or renamed into
// place, so a failed copy leaves the target folder as it was; a replacement swaps the old file
// for the complete new one in one step. A move removes its source only after the target is
// complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace fileops {

namespace fs = std::filesystem;

// Answers to a conflict question.
enum class TConflict { Replace, ReplaceAll, Skip, Cancel };

// The questions of a copy or move of many entries. ReplaceAll answers every later question of the
// same run with Replace.
class TConflictAsker {
 public:
  virtual ~TConflictAsker() = default;
  // `target` exists as a file (or link) and `source` would replace it.
  virtual TConflict FileExists(const fs::path& source, const fs::path& target) = 0;
  // `target` exists as a folder and the folder `source` would be merged into it.
  virtual TConflict MergeFolder(const fs::path& source, const fs::path& target) = 0;
  // An entry could not be copied, moved or deleted; true continues with the next entry.
  virtual bool Failed(const fs::path& source, const std::error_code& error) = 0;
};

// What a run over several entries did.
struct TRunState {
  bool replaceAll = false;
  bool cancelled = false;  // Cancel answered, or a failure answered "stop"
  int done = 0;            // entries (files, links, folders) copied, moved or deleted
  int skipped = 0;
  int failed = 0;
};

// Copies one file to `target`. Without `replace` an existing target is an error
// (errc::file_exists) and stays untouched; with it the old target is replaced in one step once the
// new file is complete. Keeps the permission bits and modification time.
bool CopyFileSafely(const fs::path& source, const fs::path& target, bool replace, std::error_code& ec);
// Moves one file or folder to `target` (a rename on the same volume, else a copy then the
// removal of the source). Without `replace` an existing target is an error and stays untouched.
// `replace` is honoured for files only.
bool MoveEntrySafely(const fs::path& source, const fs::path& target, bool replace, std::error_code& ec);

// Copies or moves `source` (file, link or folder) into the folder `targetFolder` under its own
// name, asking `asker` about each conflict. Copying a folder into itself or below itself fails.
// Moving an entry onto itself does nothing. Returns false when anything failed or was cancelled.
bool CopyInto(const fs::path& source, const fs::path& targetFolder, TConflictAsker& asker, TRunState& state);
bool MoveInto(const fs::path& source, const fs::path& targetFolder, TConflictAsker& asker, TRunState& state);

// Erases a file, link or folder tree for good; true when nothing of it remains.
bool DeleteForGood(const fs::path& path, std::error_code& ec);

// Moves an entry into the user's trash folder ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash)
// following the freedesktop trash layout: the entry under a free name in files/ and a .trashinfo
// record of its original path (percent-encoded bytes) and deletion time in info/. Works for names
// of any bytes. Fails (and leaves the entry) when the entry lies on another volume than the trash.
bool MoveToHomeTrash(const fs::path& path, std::error_code& ec);
// The trash folder MoveToHomeTrash uses.
fs::path HomeTrashFolder();

// True when both paths name the same existing entry (the same file reached by either name), or are
// the same text. Case matters: on this system two names that differ in case are two files.
bool SamePath(const fs::path& a, const fs::path& b);

}  // namespace fileops
