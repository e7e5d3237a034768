/*
 * Implements the header's copy, move, delete and trash operations on std::filesystem, passing
 * error codes instead of throwing. CopyInto and MoveInto start a recursion (CopyOne with CopyTree,
 * or MoveOne) that examines each source with symlink_status, so links are handled as links. When a
 * target exists it asks the TConflictAsker, and it records every outcome in the one TRunState
 * passed down, whose cancelled flag stops the folder loops. Single entries go through
 * CopyFileSafely, CopyLink and MoveEntrySafely, which build a complete temporary beside the target
 * before linking or renaming it into place. A move across volumes reuses CopyTree with an asker
 * that cancels on any conflict.
 */
#include "browser/file_ops.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

namespace fileops {

namespace {

// A name for a temporary file in `folder` that does not exist yet.
fs::path TempNameIn(const fs::path& folder) {
  // The counter is shared by every call in the process, and the seed is drawn once, so names from
  // separate runs differ.
  static std::atomic<uint64_t> counter{0};
  static const uint64_t seed = std::random_device{}();
  std::error_code ec;
  for (;;) {
    // Each attempt mixes the next counter value into the seed, and the loop ends only when
    // symlink_status finds no entry of that name, so a dangling link also counts as taken.
    const uint64_t n = seed ^ (++counter * 0x9E3779B97F4A7C15ull);
    char name[40];
    // Sixteen hex digits, zero-padded: n of 255 gives ".orv-copy-00000000000000ff.tmp".
    std::snprintf(name, sizeof name, ".orv-copy-%016llx.tmp", static_cast<unsigned long long>(n));
    fs::path p = folder / name;
    if (!fs::exists(fs::symlink_status(p, ec))) return p;
  }
}

// symlink_status makes a dangling link count as existing, while an error yields a not-found
// status, so a path that cannot be examined counts as absent.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The link itself is examined, so a link to a folder is not a real folder here.
bool IsRealFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

// Puts the complete file `temp` at `target`: a hard link refuses an existing target atomically
// (then the temporary name is dropped); where links are not supported, a rename after a check.
bool PlaceNoClobber(const fs::path& temp, const fs::path& target, std::error_code& ec) {
  // A hard link fails with file_exists when the target exists, so nothing is overwritten. On
  // success both names refer to one file, so removing the temporary name leaves only the target.
  fs::create_hard_link(temp, target, ec);
  if (!ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    return true;
  }
  // The caller sees file_exists and removes the temporary file itself.
  if (ec == std::errc::file_exists) return false;
  // Other link errors, such as a file system without hard links, fall back to a check followed by
  // a separate rename.
  if (Exists(target)) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  ec.clear();
  fs::rename(temp, target, ec);
  return !ec;
}

// Is `inner` the folder `outer` or below it?
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  // weakly_canonical resolves links and "." or ".." parts, so "/a/b/../b/c" is found within
  // "/a/b".
  const fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  // Walks the outer path's components in step with the inner path's. For inner "/a/b/c" and outer
  // "/a/b" every outer part matches, so the result is true. For inner "/a/bc" the part "bc"
  // differs from "b", so the result is false.
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    // A trailing separator yields an empty last element, e.g. in "/a/b/", which is not compared.
    if (bi->empty() && std::next(bi) == b.end()) break;  // trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// Go proceeds with the entry, Skip leaves it and reports success, and Stop ends the run.
enum class TStep { Go, Skip, Stop };

// Applies the conflict answer for an existing target; `replace` is set when the entry is to be
// replaced (or merged).
TStep Decide(TConflict answer, TRunState& state, bool& replace) {
  switch (answer) {
    // Setting the run flag makes CopyOne and MoveOne take the replace path for every later
    // conflict without asking.
    case TConflict::ReplaceAll:
      state.replaceAll = true;
      [[fallthrough]];
    case TConflict::Replace:
      replace = true;
      return TStep::Go;
    case TConflict::Skip:
      ++state.skipped;
      return TStep::Skip;
    case TConflict::Cancel:
      state.cancelled = true;
      return TStep::Stop;
  }
  // Reached only with a value outside the enumeration.
  return TStep::Stop;
}

// Every failure is counted, and an empty error code becomes io_error so the asker always gets a
// reason. A false answer from the asker cancels the run. The result is always false, so callers
// can return it directly.
bool Fail(const fs::path& source, std::error_code ec, TConflictAsker& asker, TRunState& state) {
  ++state.failed;
  if (!ec) ec = std::make_error_code(std::errc::io_error);
  if (!asker.Failed(source, ec)) state.cancelled = true;
  return false;
}

// Recreates the link with the same stored target text instead of copying what it points to. The
// link is made under a temporary name first. With replace, the rename swaps it over an existing
// target in one step. Without replace, an existing target is refused with file_exists. On any
// error the temporary link is removed.
bool CopyLink(const fs::path& source, const fs::path& target, bool replace, std::error_code& ec) {
  const fs::path link = fs::read_symlink(source, ec);
  if (ec) return false;
  const fs::path temp = TempNameIn(target.parent_path());
  fs::create_symlink(link, temp, ec);
  if (ec) return false;
  if (replace) {
    fs::rename(temp, target, ec);
  } else if (Exists(target)) {
    ec = std::make_error_code(std::errc::file_exists);
  } else {
    fs::rename(temp, target, ec);
  }
  if (ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    return false;
  }
  return true;
}

// Declared ahead because CopyOne and CopyTree call each other.
bool CopyTree(const fs::path& source, const fs::path& target, TConflictAsker& asker, TRunState& state,
              bool& complete);

// Copies one entry (any kind) to `target`, asking when it exists. `complete` is cleared when
// anything of it was not copied.
bool CopyOne(const fs::path& source, const fs::path& target, TConflictAsker& asker, TRunState& state,
             bool& complete) {
  std::error_code ec;
  // Because the link itself is examined, a link to a folder is copied as a link, not descended
  // into.
  const fs::file_status st = fs::symlink_status(source, ec);
  if (ec || !fs::exists(st)) {
    complete = false;
    return Fail(source, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), asker, state);
  }
  if (fs::is_directory(st)) {
    // Copying a folder into itself or below itself would recurse into the growing copy, so it
    // fails with invalid_argument.
    if (IsWithin(target, source)) {
      complete = false;
      return Fail(source, std::make_error_code(std::errc::invalid_argument), asker, state);
    }
    if (Exists(target)) {
      if (!IsRealFolder(target)) {
        complete = false;
        return Fail(source, std::make_error_code(std::errc::file_exists), asker, state);
      }
      // An existing real folder is merged, without a question once ReplaceAll was answered. Skip
      // returns true with complete cleared, and Cancel returns false.
      bool merge = state.replaceAll;
      if (!merge) {
        const TStep step = Decide(asker.MergeFolder(source, target), state, merge);
        if (step != TStep::Go) {
          complete = false;
          return step == TStep::Skip;
        }
      }
    } else {
      // This create_directory overload copies the source folder's attributes onto the new folder.
      fs::create_directory(target, source, ec);
      if (ec) {
        complete = false;
        return Fail(source, ec, asker, state);
      }
    }
    return CopyTree(source, target, asker, state, complete);
  }
  bool replace = false;
  if (Exists(target)) {
    // Copying a file onto itself counts as skipped, before any question is asked.
    if (SamePath(source, target)) {
      ++state.skipped;
      return true;
    }
    // A folder is never replaced by a file; this counts as a failure and is not asked about.
    if (IsRealFolder(target)) {
      complete = false;
      return Fail(source, std::make_error_code(std::errc::is_a_directory), asker, state);
    }
    replace = state.replaceAll;
    if (!replace) {
      const TStep step = Decide(asker.FileExists(source, target), state, replace);
      if (step != TStep::Go) {
        complete = false;
        return step == TStep::Skip;
      }
    }
  }
  // Links are recreated by CopyLink and everything else goes through CopyFileSafely, both
  // honouring the replace decision.
  const bool ok = fs::is_symlink(st) ? CopyLink(source, target, replace, ec)
                                     : CopyFileSafely(source, target, replace, ec);
  if (!ok) {
    complete = false;
    return Fail(source, ec, asker, state);
  }
  ++state.done;
  return true;
}

bool CopyTree(const fs::path& source, const fs::path& target, TConflictAsker& asker, TRunState& state,
              bool& complete) {
  std::error_code ec;
  // The error-code overloads turn an unreadable folder or a failing increment into a Fail call
  // instead of an exception.
  fs::directory_iterator it(source, ec), end;
  if (ec) {
    complete = false;
    return Fail(source, ec, asker, state);
  }
  bool ok = true;
  // A failed child only clears ok, so the remaining entries are still copied. The loop stops once
  // the run is cancelled.
  for (; it != end && !state.cancelled; it.increment(ec)) {
    if (!CopyOne(it->path(), target / it->path().filename(), asker, state, complete)) ok = false;
  }
  if (ec) {
    complete = false;
    return Fail(source, ec, asker, state);
  }
  // The folder counts as one done entry after its contents, so a folder holding two files adds 3.
  if (!state.cancelled) ++state.done;
  return ok && !state.cancelled;
}

bool MoveOne(const fs::path& source, const fs::path& target, TConflictAsker& asker, TRunState& state) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(source, ec);
  if (ec || !fs::exists(st))
    return Fail(source, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), asker, state);
  // Checked before the within-folder test, so moving a folder onto itself is skipped rather than
  // failed.
  if (SamePath(source, target)) {
    ++state.skipped;
    return true;
  }
  if (fs::is_directory(st) && IsWithin(target, source))
    return Fail(source, std::make_error_code(std::errc::invalid_argument), asker, state);
  // Without a target the whole entry moves in one MoveEntrySafely call, which is a single rename
  // on one volume.
  if (!Exists(target)) {
    if (!MoveEntrySafely(source, target, false, ec)) return Fail(source, ec, asker, state);
    ++state.done;
    return true;
  }
  // An existing folder target is merged by moving each child separately, recursing into
  // subfolders.
  if (fs::is_directory(st)) {
    if (!IsRealFolder(target))
      return Fail(source, std::make_error_code(std::errc::file_exists), asker, state);
    bool merge = state.replaceAll;
    if (!merge) {
      const TStep step = Decide(asker.MergeFolder(source, target), state, merge);
      if (step != TStep::Go) return step == TStep::Skip;
    }
    fs::directory_iterator it(source, ec), end;
    if (ec) return Fail(source, ec, asker, state);
    bool ok = true;
    for (; it != end && !state.cancelled; it.increment(ec))
      if (!MoveOne(it->path(), target / it->path().filename(), asker, state)) ok = false;
    if (ec) return Fail(source, ec, asker, state);
    // The merged folder goes only when everything in it went.
    if (ok && !state.cancelled && fs::is_empty(source, ec) && !ec) {
      // The is_empty test matters because a skipped child also returns true yet stays behind in
      // the source folder.
      fs::remove(source, ec);
      if (!ec) ++state.done;
    }
    return ok && !state.cancelled;
  }
  if (IsRealFolder(target))
    return Fail(source, std::make_error_code(std::errc::is_a_directory), asker, state);
  bool replace = state.replaceAll;
  if (!replace) {
    const TStep step = Decide(asker.FileExists(source, target), state, replace);
    if (step != TStep::Go) return step == TStep::Skip;
  }
  // replace is true here because the target's replacement was already decided above.
  if (!MoveEntrySafely(source, target, true, ec)) return Fail(source, ec, asker, state);
  ++state.done;
  return true;
}

// Keeps ASCII letters, digits and "/-_.~" and encodes every other byte. A space becomes "%20" and
// byte 0xE9 becomes "%E9", so names of any bytes fit the trash record's Path= line.
std::string PercentEncode(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // Writes the high four bits and then the low four bits as upper-case hex digits.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// Equal text is the same path without touching the disk. Otherwise fs::equivalent compares file
// identity, and any error, such as either path missing, gives false.
bool SamePath(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

bool CopyFileSafely(const fs::path& source, const fs::path& target, bool replace, std::error_code& ec) {
  // The steps are: refuse an existing target early, copy into a temporary file beside the target
  // so the final rename or link stays inside one folder, copy the modification time, then put the
  // file in place. Any error removes the temporary file and leaves the target untouched.
  ec.clear();
  if (!replace && Exists(target)) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  // A bare file name has an empty parent, so the temporary file goes into the current folder,
  // where such a target also lies.
  const fs::path temp = TempNameIn(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  fs::copy_file(source, temp, fs::copy_options::none, ec);
  if (!ec) {
    const auto time = fs::last_write_time(source, ec);
    if (!ec) fs::last_write_time(temp, time, ec);
  }
  if (!ec) {
    // With replace, the rename swaps the complete file over the old one in one step. Otherwise
    // PlaceNoClobber refuses an existing target.
    if (replace)
      fs::rename(temp, target, ec);
    else
      PlaceNoClobber(temp, target, ec);
  }
  if (ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    return false;
  }
  return true;
}

bool MoveEntrySafely(const fs::path& source, const fs::path& target, bool replace, std::error_code& ec) {
  // The steps are tried in order: a hard link and then unlinking the source (files without
  // replace), a rename, and finally a full copy and removal when the rename crosses volumes.
  ec.clear();
  const fs::file_status st = fs::symlink_status(source, ec);
  if (ec) return false;
  const bool folder = fs::is_directory(st);
  // An existing target is refused unless a non-folder is being replaced, so replace has no effect
  // for folders.
  if (Exists(target) && !(replace && !folder)) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  if (!folder && !replace) {
    // A hard link refuses an existing target atomically; the source name goes afterwards.
    fs::create_hard_link(source, target, ec);
    // Both names now exist, so the source name is dropped next.
    if (!ec) {
      fs::remove(source, ec);
      if (ec) {  // could not drop the old name: undo, so nothing is doubled
        std::error_code ignore;
        fs::remove(target, ignore);
        return false;
      }
      return true;
    }
    // Any other link error, such as a file system without hard links, falls through to the rename.
    if (ec == std::errc::file_exists) return false;
    ec.clear();
  }
  fs::rename(source, target, ec);
  if (!ec) return true;
  // Only a different-volume error leads to the copy fallback; every other rename error is
  // returned.
  if (ec != std::errc::cross_device_link) return false;
  // Another volume: copy in full, then remove the source.
  ec.clear();
  if (folder) {
    // TStrict answers any conflict with Cancel and any failure with stop, recording the failure's
    // error.
    struct TStrict : TConflictAsker {
      TConflict FileExists(const fs::path&, const fs::path&) override { return TConflict::Cancel; }
      TConflict MergeFolder(const fs::path&, const fs::path&) override { return TConflict::Cancel; }
      bool Failed(const fs::path&, const std::error_code& e) override {
        error = e;
        return false;
      }
      std::error_code error;
    } strict;
    TRunState state;
    bool complete = true;
    // CopyTree only fills an existing folder, so the target folder is created first with the
    // source's attributes.
    fs::create_directory(target, source, ec);
    if (ec) return false;
    // A failure, a cancel or an incomplete copy removes the partial target tree, so the source
    // stays the only full copy. The error falls back to io_error when no failure was recorded, as
    // after a Cancel answer.
    if (!CopyTree(source, target, strict, state, complete) || !complete) {
      std::error_code ignore;
      fs::remove_all(target, ignore);
      ec = strict.error ? strict.error : std::make_error_code(std::errc::io_error);
      return false;
    }
    // The source tree is removed only after the whole copy succeeded.
    fs::remove_all(source, ec);
    return !ec;
  }
  // Files and links are copied in full with replace honoured, and the source is removed
  // afterwards.
  if (fs::is_symlink(st)) {
    if (!CopyLink(source, target, replace, ec)) return false;
  } else if (!CopyFileSafely(source, target, replace, ec)) {
    return false;
  }
  fs::remove(source, ec);
  return !ec;
}

bool CopyInto(const fs::path& source, const fs::path& targetFolder, TConflictAsker& asker, TRunState& state) {
  bool complete = true;
  // CopyOne returns true for a Skip answer, so the cancelled check is what makes a cancelled run
  // report false.
  return CopyOne(source, targetFolder / source.filename(), asker, state, complete) && !state.cancelled;
}

bool MoveInto(const fs::path& source, const fs::path& targetFolder, TConflictAsker& asker, TRunState& state) {
  return MoveOne(source, targetFolder / source.filename(), asker, state) && !state.cancelled;
}

// Success is judged by whether the path is gone rather than by ec, so a partial removal yields
// false with ec set.
bool DeleteForGood(const fs::path& path, std::error_code& ec) {
  ec.clear();
  fs::remove_all(path, ec);
  return !Exists(path);
}

fs::path HomeTrashFolder() {
  // An empty variable is treated as unset, and without HOME the trash path is relative to the
  // current folder.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "Trash";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local/share/Trash";
}

bool MoveToHomeTrash(const fs::path& path, std::error_code& ec) {
  // The steps are: create files/ and info/, resolve the absolute path for the record, claim a free
  // name, write the record, then rename the entry.
  ec.clear();
  const fs::path trash = HomeTrashFolder();
  fs::create_directories(trash / "files", ec);
  if (!ec) fs::create_directories(trash / "info", ec);
  if (ec) return false;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return false;
  std::string base = absolute.filename().string();
  // A path ending in a separator has an empty filename, so the parent's name is used instead.
  if (base.empty()) base = absolute.parent_path().filename().string();
  // Claim a free name by creating its .trashinfo exclusively.
  fs::path info, stored;
  for (int n = 1;; ++n) {
    // Names are tried as base, base.2, base.3 and so on, e.g. "a.jpg" then "a.jpg.2".
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    info = trash / "info" / (name + ".trashinfo");
    stored = trash / "files" / name;
    if (Exists(stored)) continue;
    // The "wx" mode opens exclusively and fails with EEXIST when the record already exists, so two
    // trashing runs cannot claim the same name.
    FILE* f = std::fopen(info.c_str(), "wx");
    if (!f) {
      if (errno == EEXIST) continue;
      ec = std::error_code(errno, std::generic_category());
      return false;
    }
    char when[32];
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // The deletion date is local time without a zone, and it is empty when the time cannot be
    // formatted.
    if (!local || !std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", local)) when[0] = 0;
    const std::string text =
        "[Trash Info]\nPath=" + PercentEncode(absolute.string()) + "\nDeletionDate=" + when + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // A short write or a failed close removes the record, freeing the name again.
    if (std::fclose(f) != 0 || !written) {
      std::error_code ignore;
      fs::remove(info, ignore);
      ec = std::make_error_code(std::errc::io_error);
      return false;
    }
    break;
  }
  // There is no copy fallback: an entry on another volume fails here, and its record is removed.
  fs::rename(absolute, stored, ec);
  if (ec) {
    std::error_code ignore;
    fs::remove(info, ignore);
    return false;
  }
  return true;
}

}  // namespace fileops
