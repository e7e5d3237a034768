/*
 * Carries out the file commands by sorting a selection into pictures and other entries. Pictures
 * go through RunPictureOperation, which names each target, asks the host about existing targets
 * and failures, and copies, moves, converts or deletes file by file. Other entries go to the
 * fileops copy and move helpers. Every question goes through TFileCommandHost, and the folder
 * chosen last is kept in TargetFolder as the next dialog's start. The rename helpers build
 * zero-padded numbered names and check every new name before moving anything.
 */
#include "browser/file_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"

namespace fs = std::filesystem;

namespace {

// symlink_status does not follow links, so a dangling link counts as existing; a failing query
// yields an unknown status and so counts as absent.
bool Exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::path(p), ec));
}

// Follows links; anything that exists and is not a folder counts as a file.
bool IsFile(const std::string& p) {
  std::error_code ec;
  const auto st = fs::status(fs::path(p), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool IsFolder(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(fs::status(fs::path(p), ec));
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash, so "/a/b.jpg" gives "/a/" while FileNameOf gives "b.jpg"; a path
// without a slash gives an empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The name without its extension (the text from the last "." of the file name).
std::string StripExtension(const std::string& name) {
  // A dot before the last slash belongs to a folder name, so "/a.d/file" is returned whole, while
  // "/a/b.tar.gz" gives "/a/b.tar".
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

// True when `picture` is a copy of the error picture, i.e. the file could not be decoded.
bool IsErrorPicture(const TPixelBuffer& picture) {
  // A fresh error picture is built on each call and compared by size and by 4 bytes per pixel; if
  // none can be built, nothing counts as the error picture.
  TPixelBuffer error;
  if (!ErrorPicture(error)) return false;
  const bool same =
      picture.Width == error.Width && picture.Height == error.Height && picture.Pixels &&
      std::memcmp(picture.Pixels, error.Pixels, static_cast<size_t>(error.Width) * error.Height * 4) == 0;
  FreePixelBuffer(error);
  return same;
}

// Writes `source` converted to save type `type` at `target` (replacing it when it exists).
bool ConvertFile(const std::string& source, const std::string& target, int type) {
  TPixelBuffer picture;
  bool loaded = false;
  const int readType = PictureTypeIndex(source);
  if (CanDecodeOffThread(readType)) {
    // Decoded straight, at best quality, without passing through the picture cache.
    int depth = 0;
    loaded = DecodePictureFile(source, readType, true, nullptr, picture, &depth) && !picture.Empty();
  } else {
    // Other types go through LoadPicture with JPEG best quality forced on, and the caller's
    // setting is restored after the load.
    const bool best = JpegBestQuality();
    SetJpegBestQuality(true);
    loaded = LoadPicture(source, picture) && !picture.Empty() && !IsErrorPicture(picture);
    SetJpegBestQuality(best);
  }
  // SavePicture reports success as 0; the picture is freed whether loading or saving failed.
  const bool ok = loaded && SavePicture(target, picture, type, false) == 0;
  FreePixelBuffer(picture);
  return ok;
}

}  // namespace

std::string& TargetFolder() {
  // Function-local static: one folder shared by all commands of the process.
  static std::string folder;
  return folder;
}

bool TFileCommandHost::Trash(const std::string& path) {
  std::error_code ec;
  // The error code is dropped; only the returned flag reaches the caller.
  return fileops::MoveToHomeTrash(path, ec);
}

std::string PictureTargetName(int mode, const std::string& source, const std::string& folder, int saveType,
                              int& type) {
  const std::string name = FileNameOf(source);
  if (mode == kOpConvert) {
    type = saveType;
    return WithSlash(folder) + StripExtension(name) + "." + SaveType(saveType).Name;
  }
  type = 0;  // copied as it is
  // A copied name of no picture type gets ".bmp" added and is written as BMP: "/p/a.xyz" into "/t"
  // gives "/t/a.xyz.bmp".
  if (PictureTypeIndex(name) == 0) {
    type = kBmpSaveType;
    return WithSlash(folder) + name + ".bmp";
  }
  return WithSlash(folder) + name;
}

TPictureOpResult RunPictureOperation(TPictureOp op, TFileCommandHost& host) {
  TPictureOpResult result;
  // A conversion without a preset type asks for one; a choice of 0 or less returns with ran false.
  if (op.mode == kOpConvert && op.saveType == 0) {
    op.saveType = host.ChooseSaveType();
    if (op.saveType <= 0) return result;
  }
  if (op.mode == kOpDelete) {
    if (!host.ConfirmDelete(static_cast<int>(op.files.size()), !op.recycle)) return result;
  } else if (op.targetFolder.empty()) {
    const auto folder = host.ChooseFolder(TargetFolder());
    if (!folder) return result;
    op.targetFolder = WithSlash(*folder);
    TargetFolder() = op.targetFolder;
  }
  // Set only once every question before the first file has been answered.
  result.ran = true;
  host.ProgressStart(op.mode, op.recycle);
  bool replaceAll = false;
  const int total = static_cast<int>(op.files.size());
  int index = 0;
  for (const std::string& source : op.files) {
    // Checked before each file, so files already handled stay done.
    if (host.Interrupted()) break;
    ++index;
    // A missing source is no failure: it is counted and reported once after the loop.
    if (!IsFile(source)) {
      ++result.missing;
      continue;
    }
    int type = 0;
    std::string target;
    if (op.mode != kOpDelete) target = PictureTargetName(op.mode, source, op.targetFolder, op.saveType, type);
    // The first argument counts the files before this one.
    host.Progress(index - 1, total, source, target);

    bool replace = false;  // an existing target may be replaced: the user said so
    bool ok = true;
    // This failure goes to ContinueAfterFailure like any other.
    if (op.mode != kOpDelete && IsFolder(target)) {
      ok = false;  // a folder of that name is never replaced by a picture
    } else if (op.mode != kOpDelete && Exists(target) && replaceAll) {
      replace = true;
    } else if (op.mode != kOpDelete && Exists(target)) {
      const std::string asked = target;
      const int answer = host.AskOverwrite(source, target);
      // Cancel ends the loop like an interruption; result.cancelled stays false.
      if (answer == kAnsCancel) break;
      if (answer == kAnsSkip) continue;
      if (answer == kAnsWriteAll) replaceAll = true;
      // Replacing is allowed only for the name that was asked about, so a host-given new name that
      // also exists makes the write fail.
      replace = target == asked;
      if (target != asked) {
        // A new name: written in the type its name says (a conversion unless it is the file's own).
        type = SaveTypeIndex(target);
        // A new name without a save-type extension is written as BMP.
        if (type == 0) type = kBmpSaveType;
      }
    }

    if (!ok) {
    } else if (op.mode == kOpDelete) {
      std::error_code ec;
      ok = op.recycle ? host.Trash(source) : fileops::DeleteForGood(source, ec);
      // A delete counts only when the source is really gone afterwards.
      ok = ok && !Exists(source);
    } else if (fileops::SamePath(source, target)) {
      // Copying or moving a file onto itself leaves it as it is.
    } else {
      // Converting into the type the source's extension already names copies the bytes instead of
      // decoding.
      const bool ownType = type == 0 || SaveTypeIndex(FileNameOf(source)) == type;
      std::error_code ec;
      if (ownType) {
        if (op.mode == kOpMove)
          ok = fileops::MoveEntrySafely(source, target, replace, ec);
        else
          ok = fileops::CopyFileSafely(source, target, replace, ec);
      } else {
        // Without permission to replace, an existing target is refused before ConvertFile, which
        // would overwrite it.
        ok = (replace || !Exists(target)) && ConvertFile(source, target, type);
        // A move written as a conversion removes its source once the new file is complete.
        if (ok && op.mode == kOpMove) ok = fileops::DeleteForGood(source, ec);
      }
    }
    if (ok) {
      ++result.done;
    } else if (!host.ContinueAfterFailure()) {
      result.cancelled = true;
      host.ProgressEnd();
      return result;
    }
  }
  if (result.missing > 0) host.ReportMissing(result.missing);
  host.ProgressEnd();
  return result;
}

bool SavePictureChecked(const TPixelBuffer& picture, std::string target, int saveType, TFileCommandHost& host,
                        bool& replaceAll, bool& cancelled) {
  // The extension is made to match the save type before the existence check.
  if (SaveTypeIndex(FileNameOf(target)) != saveType)
    target = StripExtension(target) + "." + SaveType(saveType).Name;
  if (Exists(target) && !replaceAll) {
    std::string name = target;
    // The empty source tells the host there is no source file, only a picture.
    const int answer = host.AskOverwrite(std::string(), name);
    if (answer == kAnsCancel) {
      cancelled = true;
      return false;
    }
    if (answer == kAnsSkip) return false;
    if (answer == kAnsWriteAll) replaceAll = true;
    if (name != target) {
      target = name;
      // A new name with no save-type extension falls back to type 1.
      saveType = std::max(1, SaveTypeIndex(target));
    }
  }
  if (SavePicture(target, picture, saveType, false) == 0) return true;
  if (!host.ContinueAfterFailure()) cancelled = true;
  return false;
}

bool RunFileCommand(int tag, bool shift, const std::vector<TCommandEntry>& selection, bool listed,
                    TFileCommandHost& host) {
  // Only convert works on the volume list.
  if (selection.empty() || tag < kCmdConvert || tag > kCmdRename) return false;
  if (tag != kCmdConvert && !listed) return false;
  std::vector<std::string> pictures, others;
  for (const TCommandEntry& e : selection) {
    // A delete puts every file into others, so pictures get no separate handling.
    if (IsFile(e.path)) {
      if (tag != kCmdDelete && IsPictureFile(FileNameOf(e.path)))
        pictures.push_back(e.path);
      else
        others.push_back(e.path);
    } else if (IsFolder(e.path) && !e.isDriveRoot) {
      // A convert of several entries ignores folders.
      if (tag != kCmdConvert || selection.size() == 1) others.push_back(e.path);
    } else if (!IsFolder(e.path) && Exists(e.path)) {
      others.push_back(e.path);  // a dangling link
    }
  }

  if (tag == kCmdConvert && pictures.empty()) {
    host.NoPicturesToConvert();
    return false;
  }
  if (tag == kCmdRename) {
    // Pictures come first, then the other entries.
    std::vector<std::string> all = pictures;
    all.insert(all.end(), others.begin(), others.end());
    if (all.empty()) return false;
    if (all.size() == 1) {
      const auto target = host.RenameOne(all.front());
      if (!target) return false;
      std::error_code ec;
      // Never replaces; RenameFailed learns whether the target already existed.
      if (!fileops::MoveEntrySafely(all.front(), *target, false, ec)) {
        host.RenameFailed(ec == std::errc::file_exists);
        return false;
      }
      return true;
    }
    return host.RenameMany(all);
  }
  if (tag == kCmdDelete) {
    if (others.empty()) return false;
    if (!host.ConfirmDelete(static_cast<int>(others.size()), shift)) return false;
    bool any = false;
    for (const std::string& p : others) {
      std::error_code ec;
      const bool ok = shift ? fileops::DeleteForGood(p, ec) : host.Trash(p);
      if (ok && !Exists(p)) {
        any = true;
      } else if (!host.Failed(p, ec ? ec : std::make_error_code(std::errc::operation_not_permitted))) {
        break;
      }
    }
    return any;
  }

  bool refresh = false;
  bool cancelled = false;
  std::string folder;
  if (!pictures.empty()) {
    TPictureOp op;
    op.mode = tag;  // convert 1, copy 2, move 3 share their numbers with the modes
    op.files = pictures;
    const TPictureOpResult r = RunPictureOperation(op, host);
    // A picture operation that stopped early also skips the other entries.
    if (!r.ran) cancelled = true;
    if (r.cancelled) cancelled = true;
    if (r.done > 0) refresh = true;
    // The other entries go to the folder chosen for the pictures, without a second dialog.
    folder = TargetFolder();
  } else if (!others.empty()) {
    const auto chosen = host.ChooseFolder(TargetFolder());
    if (!chosen) {
      cancelled = true;
    } else {
      folder = WithSlash(*chosen);
      TargetFolder() = folder;
    }
  }
  if (!cancelled && tag != kCmdConvert && !others.empty()) {
    fileops::TRunState state;
    for (const std::string& p : others) {
      if (state.cancelled) break;
      if (tag == kCmdCopy)
        fileops::CopyInto(p, folder, host, state);
      else
        fileops::MoveInto(p, folder, host, state);
    }
    if (state.done > 0) refresh = true;
  }
  return refresh;
}

int RenameManyDigits(int64_t start, int64_t count) {
  // A count of 0 is treated as 1; start 8 and count 5 give last 12 and 2 digits, and a negative
  // last gives 1 digit.
  int64_t last = start + std::max<int64_t>(count, 1) - 1;
  int digits = 1;
  while (last >= 10) {
    last /= 10;
    ++digits;
  }
  return digits;
}

std::string RenameManyName(const std::string& path, const std::string& prefix, int64_t start, int64_t index,
                           int64_t count) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  // Only the last extension is kept, dot included; a name without a dot gets none.
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string number = std::to_string(start + index);
  const int digits = RenameManyDigits(start, count);
  // With prefix "img", start 8, index 0 and count 5: "8" is padded to "08" and "/p/a.jpg" becomes
  // "/p/img08.jpg".
  if (static_cast<int>(number.size()) < digits)
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  return FolderOf(path) + prefix + number + ext;
}

std::pair<std::string, std::string> RenameManyPreview(const std::string& prefix, int64_t start,
                                                      int64_t count) {
  // The dummy path has no folder, so the same input gives "img08.ext" and "img12.ext".
  return {RenameManyName("x.ext", prefix, start, 0, count),
          RenameManyName("x.ext", prefix, start, std::max<int64_t>(count, 1) - 1, count)};
}

int RenameManyApply(const std::vector<std::string>& paths, const std::string& prefix, int64_t start) {
  const int64_t count = static_cast<int64_t>(paths.size());
  std::vector<std::string> targets;
  // Every target is checked before anything moves, so 522 leaves all names unchanged.
  for (int64_t i = 0; i < count; ++i) {
    targets.push_back(RenameManyName(paths[static_cast<size_t>(i)], prefix, start, i, count));
    // An item already carrying its new name is no conflict; another entry of that name is.
    if (Exists(targets.back()) && !fileops::SamePath(targets.back(), paths[static_cast<size_t>(i)]))
      return 522;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (fileops::SamePath(paths[i], targets[i])) continue;
    std::error_code ec;
    // Stops at the first failed move; earlier moves stay done.
    if (!fileops::MoveEntrySafely(paths[i], targets[i], false, ec)) return 523;
  }
  return 0;
}

std::optional<std::string> RenameOneTarget(const std::string& path, const std::string& text, bool& exists) {
  exists = false;
  std::string folder = FolderOf(path);
  // Rejects names that are empty, "." or "..", or that contain a slash or NUL.
  if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
      text.find('\0') != std::string::npos)
    return std::nullopt;
  const std::string target = folder + text;
  if (Exists(target)) {
    exists = true;
    return std::nullopt;
  }
  // Whether a file of that name can be made there: create it exclusively and remove it again.
  FILE* f = std::fopen(target.c_str(), "wx");
  if (!f) {
    // An entry that appeared after the Exists check also counts as existing.
    if (errno == EEXIST) exists = true;
    return std::nullopt;
  }
  std::fclose(f);
  std::error_code ec;
  fs::remove(fs::path(target), ec);
  return target;
}

std::string OverwriteNewName(std::string name) {
  if (SaveTypeIndex(FileNameOf(name)) != 0) return name;
  while (Exists(name + ".bmp")) name += '_';
  return name + ".bmp";
}

std::string GroupDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  // Inserts from the right every three digits, stopping before the front: 1234567 gives
  // "1'234'567" and 123 gets none.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<size_t>(i), 1, '\'');
  return digits;
}
