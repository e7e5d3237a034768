/*
 * Builds the TPictureList paths from a browser listing. CollectPictures counts the selected rows
 * and picks a case: one selected folder is walked; ".." alone, or one file for the viewer, takes
 * the whole list's files; otherwise selected files are added in list order and selected folders
 * are walked. Walk lists each folder into a temporary FileList with all files shown, sorts it,
 * adds its pictures, then recurses into its sub-folders. The output, the progress callback and the
 * set of folders already seen are shared across the whole recursion.
 */
#include "browser/picture_collect.h"

#include <filesystem>
#include <set>

#include "imaging/picture_types.h"

namespace {

constexpr char kSep = '/';

struct Walk {
  uint8_t SortKey;
  bool Descending;
  TPictureList& Out;
  TCollectProgress* Progress;
  std::set<std::string> Seen;  // canonical folders already walked

  // Cancellation is sticky: once the progress reports it, Out.Cancelled stays set, and every later
  // Stop and Folder call returns at once.
  bool Stop() {
    if (Out.Cancelled) return true;
    if (Progress && Progress->Cancelled()) Out.Cancelled = true;
    return Out.Cancelled;
  }

  void Folder(const std::string& folder) {
    if (Stop()) return;
    std::error_code ec;
    const std::string key = std::filesystem::canonical(folder, ec).string();
    // A folder whose canonical path cannot be resolved is walked anyway. Only resolved paths are
    // remembered, so a link loop ends on its second visit.
    if (!ec && !Seen.insert(key).second) return;
    if (Progress) Progress->Scanning(folder);
    FileList sub;
    // Only name and extension order apply to a walk; the size and time keys fall back to extension
    // order.
    sub.SortKey = SortKey == kSortByName ? kSortByName : kSortByExtension;
    sub.Descending = Descending ? 1 : 0;
    sub.ShowAllFiles = true;
    ListFolder(sub, folder);
    SortList(sub);
    std::vector<std::string> folders;
    for (int i = 0; i < sub.Count; ++i) {
      const brwsfil& e = sub.Entries[static_cast<size_t>(i)];
      if (e.Sr.Name == "..") continue;
      if (EntryIsFolder(sub, i))
        folders.push_back(EntryPath(sub, i));
      else if (IsPictureFile(e.Sr.Name))
        Out.Paths.push_back(EntryPath(sub, i));
    }
    for (const auto& f : folders) {
      // A trailing separator is added because a folder path must end with one.
      Folder(f.empty() || f.back() == kSep ? f : f + kSep);
      if (Out.Cancelled) return;
    }
  }
};

}  // namespace

void CollectFolder(const std::string& folder, uint8_t sortKey, bool descending, TPictureList& out,
                   TCollectProgress* progress) {
  Walk w{sortKey, descending, out, progress, {}};
  w.Folder(folder);
}

TPictureList CollectPictures(const FileList& list, bool forViewer, const std::string& previewedFile,
                             TCollectProgress* progress) {
  TPictureList out;
  // Count and Entries.size() can differ; rows beyond either one are ignored.
  const int n = std::min<int>(list.Count, static_cast<int>(list.Entries.size()));
  int selected = 0, firstSelected = -1;
  for (int i = 0; i < n; ++i)
    if (list.Entries[static_cast<size_t>(i)].Selected) {
      ++selected;
      if (firstSelected < 0) firstSelected = i;
    }

  auto addFile = [&](int i) {
    const std::string path = EntryPath(list, i);
    if (!IsPictureFile(list.Entries[static_cast<size_t>(i)].Sr.Name)) return;
    // Only the first matching path marks the start, at the index it is about to take.
    if (!previewedFile.empty() && path == previewedFile && out.StartIndex < 0)
      out.StartIndex = static_cast<int32_t>(out.Paths.size());
    out.Paths.push_back(path);
  };
  auto folderPath = [&](int i) {
    std::string p = EntryPath(list, i);
    if (!p.empty() && p.back() != kSep) p += kSep;
    return p;
  };

  if (selected == 1) {
    const brwsfil& e = list.Entries[static_cast<size_t>(firstSelected)];
    const bool isFolder = EntryIsFolder(list, firstSelected);
    if (isFolder && e.Sr.Name != "..") {
      CollectFolder(folderPath(firstSelected), list.SortKey, list.Descending != 0, out, progress);
      return out;
    }
    if (isFolder || forViewer) {
      // ".." alone, or one file for the viewer: the pictures of the whole list, no folder entered.
      for (int i = 0; i < n; ++i)
        if (!EntryIsFolder(list, i)) addFile(i);
      return out;
    }
  }

  // Several selected entries (or one file for the collection), or the whole list when nothing is
  // selected: files are added in list order, selected folders are walked recursively.
  const bool all = selected == 0;
  Walk w{list.SortKey, list.Descending != 0, out, progress, {}};
  // With a selection, the loop starts at the first selected row. With none, folders are skipped,
  // so the whole list adds only its files.
  for (int i = all ? 0 : firstSelected; i < n; ++i) {
    const brwsfil& e = list.Entries[static_cast<size_t>(i)];
    if (!all && !e.Selected) continue;
    if (EntryIsFolder(list, i)) {
      if (e.Sr.Name == ".." || all) continue;
      w.Folder(folderPath(i));
      // w.Stop() asks the progress again after each walk, so a cancel between folders ends the
      // loop.
      if (out.Cancelled || w.Stop()) break;
    } else {
      addFile(i);
    }
  }
  return out;
}

std::string ShortenFolder(const std::string& folder, size_t maxChars) {
  if (folder.size() <= maxChars) return folder;
  // Keep the first component ("/home/" or a volume prefix), then drop leading folders.
  size_t headEnd = folder.find(kSep, 1);
  // A path with no separator after its first character cannot be split and is returned whole, even
  // when too long.
  if (headEnd == std::string::npos) return folder;
  const std::string head = folder.substr(0, headEnd + 1);
  const std::string ellipsis = std::string("...") + kSep;
  size_t cut = headEnd + 1;
  // Leading folders are dropped one at a time until the rest fits, but the last component is never
  // dropped. With "/data/aa/bb/cc/" and maxChars 12 the result is "/data/.../cc/", 13 characters.
  while (cut < folder.size()) {
    const size_t next = folder.find(kSep, cut);
    if (next == std::string::npos || next + 1 >= folder.size()) break;
    cut = next + 1;
    if (head.size() + ellipsis.size() + (folder.size() - cut) <= maxChars) break;
  }
  return head + ellipsis + folder.substr(cut);
}
