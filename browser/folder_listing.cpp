/*
 * Builds and maintains the browser's folder list in a FileList. The list holds Folder (ending in a
 * separator, empty for the volume list), Entries, their counts and a Valid flag. ListFolder
 * normalises a path, going up on "..", and either scans it or lists the volumes when going up from
 * a root. LookUpIcons and Recount run after every change to Entries. RefreshFolder merges a fresh
 * scan into the existing entries while keeping selections. SortList places folders first with ".."
 * on top and sorts each group by the list's key. The Linux mount table is parsed into the volume
 * list, and sizes are formatted for display.
 */
#include "browser/folder_listing.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "browser/dir_scan.h"
#include "browser/file_kinds.h"

namespace {

#ifdef _WIN32
// On Windows both separators are recognised, while the native one is used when appending.
constexpr char kSep = '\\';
bool IsSep(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSep = '/';
bool IsSep(char c) { return c == '/'; }
#endif

// Serves both as the name of the parent entry and as the marker for going up in ListFolder.
const std::string kParent = "..";

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Lower case for ASCII and the common two-byte UTF-8 letters (Latin-1, Latin Extended-A, Greek,
// Cyrillic); everything else is kept as it is. UTF-8 byte order is code point order, so the
// results compare character by character in code order.
std::string LowerName(std::string_view s) {
  // A lead byte not followed by a continuation byte, and every three- or four-byte sequence, is
  // copied byte by byte. For example, U+00C9 becomes U+00E9.
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      continue;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      // Capitals are shifted to their small forms by +0x20, +0x50 or +1 within the listed ranges,
      // leaving the excluded code points unchanged. For example, 0x410 becomes 0x430 and 0x100
      // becomes 0x101.
      if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
          (cp >= 0x410 && cp <= 0x42F))
        cp += 0x20;
      else if (cp >= 0x400 && cp <= 0x40F)
        cp += 0x50;
      else if ((cp >= 0x100 && cp <= 0x137 && cp % 2 == 0 && cp != 0x130) ||
               (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) || (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) ||
               (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1))
        cp += 1;
      // Every result stays below 0x800, so re-encoding it in two bytes always suffices.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Extension (after the last dot) and the name before it.
std::pair<std::string_view, std::string_view> SplitExt(std::string_view name) {
  // Splits at the last dot: "a.tar.gz" gives "gz" and "a.tar", ".bashrc" gives "bashrc" and an
  // empty stem, and "name." gives an empty extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string_view(), name};
  return {name.substr(dot + 1), name.substr(0, dot)};
}

std::string LowerAsciiExt(std::string_view name) {
  // Only ASCII is lowered, since the extension is compared against the ASCII icon table.
  std::string ext(SplitExt(name).first);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

// Only the directory attribute bit decides, and both volumes and ".." carry it.
bool IsFolderEntry(const brwsfil& e) { return (e.Sr.Attributes & kAttrDirectory) != 0; }

brwsfil ParentEntry() {
  brwsfil e;
  e.Sr.Name = kParent;
  e.Sr.Attributes = kAttrDirectory;
  return e;
}

std::vector<TVolume> VolumesOf(const FileList& list) {
  // A VolumeList set on the list replaces the system's volumes, e.g. for a fixed set.
  return list.VolumeList ? list.VolumeList->Volumes() : SystemVolumes();
}

int32_t IconOf(FileList& list, const std::string& path, bool folder) {
  // Without an icon provider every entry gets -1.
  return list.Icons ? list.Icons->IconIndex(path, folder) : -1;
}

// Looks up the icons of entries not looked up yet. Files of one extension and the same attributes
// share the icon of the first of them, except for types whose icons differ file by file.
void LookUpIcons(FileList& list) {
  // These extensions are always looked up file by file, as are files without an extension.
  static const char* const kOwnIcon[] = {"exe", "lnk", "url",     "ico",     "cur",
                                         "ani", "psd", "desktop", "appimage"};
  std::unordered_map<std::string, int32_t> shared;
  for (brwsfil& e : list.Entries) {
    if (e.ImageIndex != kIconNotLooked) continue;
    if (e.Sr.Name == kParent) {
      // ".." shows the icon of the listed folder itself.
      e.ImageIndex = IconOf(list, list.Folder, true);
      continue;
    }
    std::string key;
    if (!IsFolderEntry(e)) {
      const std::string ext = LowerAsciiExt(e.Sr.Name);
      bool own = ext.empty();
      for (const char* x : kOwnIcon) own = own || ext == x;
      // The key joins attributes and extension, e.g. attributes 0 and jpg give "0|jpg". Folders
      // get no key, so each folder is looked up.
      if (!own) key = std::to_string(e.Sr.Attributes) + '|' + ext;
    }
    if (!key.empty()) {
      const auto it = shared.find(key);
      if (it != shared.end()) {
        e.ImageIndex = it->second;
        continue;
      }
    }
    // Folder ends with a separator, so appending the name gives the full path.
    e.ImageIndex = IconOf(list, list.Folder + e.Sr.Name, IsFolderEntry(e));
    if (!key.empty()) shared.emplace(std::move(key), e.ImageIndex);
  }
}

void Recount(FileList& list) {
  list.Count = static_cast<int32_t>(list.Entries.size());
  list.FolderCount =
      static_cast<int32_t>(std::count_if(list.Entries.begin(), list.Entries.end(), IsFolderEntry));
}

// Appends the folder's entries: "..", then what the search returns, files of no known kind left
// out unless all files are shown.
void ScanInto(FileList& list, std::vector<brwsfil>& out) {
  out.push_back(ParentEntry());
  const bool all = list.ShowAllFiles;
  // Unknown file kinds are dropped as they arrive, so they never enter Entries; FilterList applies
  // the same rule later.
  ScanDirectory(list.Folder, [&](TSearchRec&& r) {
    if (!(r.Attributes & kAttrDirectory) && !all && FileKindOf(r.Name) == TFileKind::Other) return;
    brwsfil e;
    e.Sr = std::move(r);
    out.push_back(std::move(e));
  });
}

void VolumesInto(FileList& list, std::vector<brwsfil>& out) {
  for (TVolume& v : VolumesOf(list)) {
    // Each volume becomes a folder entry named by its root, with its type text in Details and its
    // icon looked up at once.
    brwsfil e;
    e.Sr.Name = std::move(v.Root);
    e.Sr.Attributes = kAttrDirectory;
    e.Details = std::move(v.TypeName);
    e.Pending = 0;
    e.ImageIndex = IconOf(list, e.Sr.Name, true);
    out.push_back(std::move(e));
  }
}

// True when `folder` (without "..") is a root: going up from it lists the volumes.
bool IsRootFolder(FileList& list, std::string folder) {
  // An empty folder is the volume list itself.
  if (folder.empty()) return true;
#ifdef _WIN32
  if (folder.size() == 2 && folder[1] == ':') return true;  // "C:" of "C:\.."
  if (folder.size() >= 2 && IsSep(folder[0]) && IsSep(folder[1])) {
    // "\\server" of "\\server\..": fewer than four separators in all.
    return std::count_if(folder.begin(), folder.end(), IsSep) < 3;
  }
#endif
  // The separator is added so that "/media/usb" matches the volume root "/media/usb/".
  if (!IsSep(folder.back())) folder += kSep;
  if (folder.size() == 1 && IsSep(folder[0])) return true;
  for (const TVolume& v : VolumesOf(list))
    if (v.Root == folder) return true;
  return false;
}

// Quicksort over [lo, hi] with the middle element as pivot; recursion goes into the smaller part
// so that the depth stays logarithmic.
template <typename Less3>
void QuickSort(std::vector<int>& ix, int lo, int hi, const Less3& cmp) {
  // Hoare partition: i stops at an element not below the pivot and j at one not above it. The
  // pivot is held by value, so swaps do not move it. After the loop, [lo, j] and [i, hi] remain to
  // be sorted. The sort is not stable, so entries with equal keys may change order.
  while (lo < hi) {
    int i = lo, j = hi;
    const int pivot = ix[static_cast<size_t>(lo + (hi - lo) / 2)];
    do {
      while (cmp(ix[static_cast<size_t>(i)], pivot) < 0) ++i;
      while (cmp(ix[static_cast<size_t>(j)], pivot) > 0) --j;
      if (i <= j) {
        std::swap(ix[static_cast<size_t>(i)], ix[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // For example, lo 0, hi 9, j 2 and i 4 recurse into [0, 2] and continue the loop with [4, 9].
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(ix, lo, j, cmp);
      lo = i;
    } else {
      if (i < hi) QuickSort(ix, i, hi, cmp);
      hi = j;
    }
  }
}

// Keys are built once per entry, so comparisons do not lower-case names again.
struct TSortKey {
  std::string Name;  // lower case
  std::string Ext;   // lower case
  std::string Stem;  // lower case, without extension
  uint64_t Size;
  int64_t Time;
};

template <typename T>
int Cmp3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Sorts entries [from, to) by the key rules of folders or files.
void SortRange(FileList& list, size_t from, size_t to, bool folders) {
  // A range of zero or one entries is already sorted.
  if (to - from < 2) return;
  std::vector<TSortKey> keys;
  keys.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    const brwsfil& e = list.Entries[i];
    TSortKey k;
    k.Name = LowerName(e.Sr.Name);
    const auto [ext, stem] = SplitExt(k.Name);
    k.Ext = std::string(ext);
    k.Stem = std::string(stem);
    k.Size = e.Sr.Size;
    k.Time = e.Sr.Time;
    keys.push_back(std::move(k));
  }
  const uint8_t key = list.SortKey;
  const int sign = list.Descending ? -1 : 1;
  // The extension decides first and then the stem, so "b.gif" sorts before "a.jpg".
  auto byExt = [&](const TSortKey& a, const TSortKey& b) {
    int c = a.Ext.compare(b.Ext);
    if (c == 0) c = a.Stem.compare(b.Stem);
    return c;
  };
  auto cmp = [&](int ia, int ib) {
    const TSortKey& a = keys[static_cast<size_t>(ia)];
    const TSortKey& b = keys[static_cast<size_t>(ib)];
    int c;
    // Folders sort only by time or by name, so the extension and size keys fall back to the name
    // for them.
    if (folders) {
      if (key == kSortByTime) {
        c = Cmp3(a.Time, b.Time);
        if (c == 0) c = byExt(a, b);
      } else {
        c = a.Name.compare(b.Name);
      }
    } else {
      switch (key) {
        case kSortByExtension:
          c = byExt(a, b);
          break;
        case kSortBySize:
          c = Cmp3(a.Size, b.Size);
          break;
        case kSortByTime:
          c = Cmp3(a.Time, b.Time);
          if (c == 0) c = byExt(a, b);
          break;
        default:
          c = a.Name.compare(b.Name);
          break;
      }
    }
    // The sign is applied after clamping to -1, 0 or 1, so Descending reverses every key and ties
    // stay 0.
    return sign * (c < 0 ? -1 : (c > 0 ? 1 : 0));
  };
  // Indices into keys are sorted, and entries are then moved once into their new order.
  std::vector<int> ix(to - from);
  for (size_t i = 0; i < ix.size(); ++i) ix[i] = static_cast<int>(i);
  QuickSort(ix, 0, static_cast<int>(ix.size()) - 1, cmp);
  std::vector<brwsfil> sorted;
  sorted.reserve(ix.size());
  for (int i : ix) sorted.push_back(std::move(list.Entries[from + static_cast<size_t>(i)]));
  std::move(sorted.begin(), sorted.end(), list.Entries.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace

void ListDrives(FileList& list) {
  // An empty Folder marks the volume list, which RefreshFolder relies on. Every entry is a folder,
  // so Count equals FolderCount.
  list.Entries.clear();
  list.Folder.clear();
  VolumesInto(list, list.Entries);
  list.Count = list.FolderCount = static_cast<int32_t>(list.Entries.size());
  list.Valid = 1;
}

void ListFolder(FileList& list, const std::string& path) {
  std::string p = path;
  // Going up means the path is ".." or ends with a separator and "..", e.g. "/a/b/..".
  const bool up = p == kParent || (EndsWith(p, kParent) && IsSep(p[p.size() - 3]));
  // Going up from a root lists the volumes. "/.." leaves an empty folder, and "/media/usb/.."
  // leaves a volume root.
  if (p.empty() || (up && IsRootFolder(list, p.substr(0, p.size() >= 3 ? p.size() - 3 : 0)))) {
    ListDrives(list);
    return;
  }
  if (up) {
    // "/a/b/.." → "/a/"
    p.resize(p.size() - 3);
    // A path emptied by this step becomes the root separator.
    size_t last = p.size();
    while (last > 0 && !IsSep(p[last - 1])) --last;
    p.resize(last);
    if (p.empty()) p = std::string(1, kSep);
  } else if (p.size() >= 2 && p.back() == '.' && IsSep(p[p.size() - 2])) {
    p.pop_back();  // "/a/b/." is "/a/b/"
  } else if (!IsSep(p.back())) {
    p += kSep;
  }
  list.Entries.clear();
  // Folder is set before the scan, since ScanInto and LookUpIcons read it. The list is neither
  // filtered again nor sorted here; ListFolderAsShown does both.
  list.Folder = p;
  ScanInto(list, list.Entries);
  LookUpIcons(list);
  Recount(list);
  list.Valid = 1;
}

bool RefreshFolder(FileList& list) {
  // Returns true when an entry vanished or a known name's time, size or attributes changed.
  if (!list.Valid) return false;
  const size_t before = list.Entries.size();
  // For the volume list Folder is empty, so each root name is tested as it stands.
  std::erase_if(list.Entries, [&](const brwsfil& e) { return !PathExists(list.Folder + e.Sr.Name); });
  const bool removed = list.Entries.size() != before;
  const size_t oldCount = list.Entries.size();

  std::vector<brwsfil> fresh;
  if (list.Folder.empty())
    VolumesInto(list, fresh);
  else
    ScanInto(list, fresh);

  bool changed = false;
  std::vector<bool> dropOld(oldCount, false);
  std::vector<bool> dropNew(fresh.size(), false);
  if (oldCount > 0) {
    // The string_view keys point into names in list.Entries, which stay in place until merged is
    // built. With duplicate names emplace keeps the first index.
    std::unordered_map<std::string_view, size_t> byName;
    byName.reserve(oldCount);
    for (size_t i = 0; i < oldCount; ++i) byName.emplace(list.Entries[i].Sr.Name, i);
    for (size_t j = 0; j < fresh.size(); ++j) {
      const auto it = byName.find(fresh[j].Sr.Name);
      // Names missing from the old list, or already matched, keep their fresh entry.
      if (it == byName.end() || dropOld[it->second]) continue;
      const brwsfil& old = list.Entries[it->second];
      // An unchanged entry keeps the old one, with its icon and selection, and drops the fresh
      // duplicate. A changed one takes the fresh entry, carries Selected over and drops the old
      // one.
      if (old.Sr.Time == fresh[j].Sr.Time && old.Sr.Size == fresh[j].Sr.Size &&
          old.Sr.Attributes == fresh[j].Sr.Attributes) {
        dropNew[j] = true;
      } else {
        fresh[j].Selected = old.Selected;
        dropOld[it->second] = true;
        changed = true;
      }
    }
  }
  std::vector<brwsfil> merged;
  merged.reserve(oldCount + fresh.size());
  for (size_t i = 0; i < oldCount; ++i)
    if (!dropOld[i]) merged.push_back(std::move(list.Entries[i]));
  for (size_t j = 0; j < fresh.size(); ++j)
    if (!dropNew[j]) merged.push_back(std::move(fresh[j]));
  list.Entries = std::move(merged);
  // LookUpIcons only fills entries not looked up yet, so kept entries keep their icons.
  LookUpIcons(list);
  Recount(list);
  SortList(list);
  return removed || changed;
}

void SortList(FileList& list) {
  // Folders move to the front in their current order, and Recount makes FolderCount the boundary
  // between the two groups.
  std::stable_partition(list.Entries.begin(), list.Entries.end(), IsFolderEntry);
  Recount(list);
  const size_t folders = static_cast<size_t>(list.FolderCount);
  size_t first = 0;
  // ".." is swapped to the front and left out of the folder sort.
  if (folders >= 2) {
    const auto it =
        std::find_if(list.Entries.begin(), list.Entries.begin() + static_cast<std::ptrdiff_t>(folders),
                     [](const brwsfil& e) { return e.Sr.Name == kParent; });
    if (it != list.Entries.begin() + static_cast<std::ptrdiff_t>(folders)) {
      std::swap(*it, list.Entries.front());
      first = 1;
    }
  }
  SortRange(list, first, folders, true);
  SortRange(list, folders, list.Entries.size(), false);
}

void FilterList(FileList& list) {
  if (!list.ShowAllFiles) {
    // Entries removed here are gone from the list, so only a rescan brings them back.
    std::erase_if(list.Entries, [](const brwsfil& e) {
      return !IsFolderEntry(e) && FileKindOf(e.Sr.Name) == TFileKind::Other;
    });
  }
  Recount(list);
}

std::string EntryPath(const FileList& list, int index) {
  // An out-of-range index gives an empty string. For volumes Folder is empty, so the path is the
  // root itself.
  if (index < 0 || static_cast<size_t>(index) >= list.Entries.size()) return {};
  return list.Folder + list.Entries[static_cast<size_t>(index)].Sr.Name;
}

bool EntryIsFolder(const FileList& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.Entries.size()) return false;
  return IsFolderEntry(list.Entries[static_cast<size_t>(index)]);
}

std::string FormatSize(uint64_t bytes, bool kilo1024) {
  const uint64_t k = kilo1024 ? 1024 : 1000;
  // c is a tenth of k rounded up, so the remainder divided by unit/k*c gives one decimal digit.
  // For example, 12,500,000 bytes with k 1000 picks MB, d 12 and decimal 500000/100000 = 5, giving
  // "12.5 MB".
  const uint64_t c = (k + 9) / 10;
  // Below one k the plain count is returned, padded with trailing spaces instead of a unit.
  if (bytes < k) return std::to_string(bytes) + "      ";
  // Units KB, MB and GB: a decimal below 10 KB, 50 MB and 50 GB, truncated.
  struct Unit {
    uint64_t size;
    uint64_t decimalBelow;
    const char* name;
  };
  const Unit units[] = {{k, 10, " KB"}, {k * k, 50, " MB"}, {k * k * k, 50, " GB"}};
  // Picks the largest unit not above bytes, stopping at GB.
  size_t u = 0;
  while (u + 1 < std::size(units) && bytes >= units[u + 1].size) ++u;
  const uint64_t d = bytes / units[u].size;
  std::string text = std::to_string(d);
  if (d < units[u].decimalBelow)
    text += "." + std::to_string(bytes % units[u].size / (units[u].size / k * c));
  return text + units[u].name;
}

std::vector<TVolume> ParseMountTable(std::string_view table, bool (*isDirectory)(const std::string&),
                                     const std::string& home) {
  static const std::string_view kPseudo[] = {
      "proc",       "sysfs",    "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
      "securityfs", "pstore",   "bpf",       "debugfs",         "tracefs",     "mqueue",
      "hugetlbfs",  "configfs", "fusectl",   "autofs",          "binfmt_misc", "efivarfs",
      "rpc_pipefs", "nsfs",     "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "squashfs"};
  static const std::string_view kNetwork[] = {"nfs",   "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
                                              "sshfs", "9p",   "afs",  "ceph", "davfs", "fuse.rclone"};
  auto unescape = [](std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // A backslash followed by three octal digits, the first 0 to 3, becomes one byte, e.g.
      // "\040" becomes byte 32.
      if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
          s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
        out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
        i += 3;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  std::vector<TVolume> found;
  size_t pos = 0;
  // Each line is split into its first three blank-separated fields: device, mount point and type.
  // Lines with fewer fields are skipped. The result starts with "/", then the home folder when
  // given, then the others sorted by root.
  while (pos < table.size()) {
    size_t eol = table.find('\n', pos);
    if (eol == std::string_view::npos) eol = table.size();
    const std::string_view line = table.substr(pos, eol - pos);
    pos = eol + 1;
    std::string_view field[3];
    size_t at = 0;
    int n = 0;
    while (n < 3 && at < line.size()) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      const size_t s = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
      if (at > s) field[n++] = line.substr(s, at - s);
    }
    if (n < 3) continue;
    const std::string_view device = field[0];
    const std::string_view type = field[2];
    std::string root = unescape(field[1]);
    // Relative and root mount points are skipped, since "/" is added at the end anyway.
    if (root.empty() || root[0] != '/' || root == "/") continue;
    if (std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo)) continue;
    // Matches whole components only, so "/devices" is not under "/dev".
    auto under = [&root](std::string_view top) {
      return root.compare(0, top.size(), top) == 0 && (root.size() == top.size() || root[top.size()] == '/');
    };
    if (under("/proc") || under("/sys") || under("/dev") || under("/snap") ||
        (under("/run") && !under("/run/media")))
      continue;
    TVolume v;
    // A mount is counted as network either by its type or by a "//server/share" style device.
    const bool network = std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork) ||
                         (device.size() > 2 && device.substr(0, 2) == "//");
    if (type == "iso9660" || type == "udf") {
      v.Kind = TVolumeKind::CdRom;
      v.TypeName = "CD drive";
    } else if (network) {
      v.Kind = TVolumeKind::Network;
      v.TypeName = "Network drive";
    } else if (type == "tmpfs" || type == "ramfs") {
      // tmpfs and ramfs are listed only when mounted under /media or /mnt.
      if (!under("/media") && !under("/mnt")) continue;
      v.Kind = TVolumeKind::Ram;
      v.TypeName = "RAM disk";
    } else if (device.substr(0, 5) != "/dev/") {
      continue;  // overlays, bind mounts of pseudo devices and the like
    } else if (under("/media") || under("/run/media") || under("/mnt")) {
      v.Kind = TVolumeKind::Removable;
      v.TypeName = "Removable disk";
    } else if (!home.empty() && (root + '/').compare(0, home.size(), home) == 0 && root + '/' != home) {
      v.TypeName = "Local disk";  // a disk the user mounted inside the home folder
    } else {
      continue;  // the system's own partitions and bind mounts (/home, /boot, /var, /work …)
    }
    // A null isDirectory accepts every mount point.
    if (isDirectory && !isDirectory(root)) continue;
    v.Root = root + '/';
    // A later mount at the same point hides the earlier one.
    std::erase_if(found, [&v](const TVolume& w) { return w.Root == v.Root; });
    found.push_back(std::move(v));
  }
  std::sort(found.begin(), found.end(), [](const TVolume& a, const TVolume& b) { return a.Root < b.Root; });
  // The home folder is placed before the sorted volumes, replacing any mount at the same root, and
  // "/" then goes before it.
  if (home.size() > 1 && home.back() == '/' && (!isDirectory || isDirectory(home.substr(0, home.size() - 1)))) {
    std::erase_if(found, [&home](const TVolume& w) { return w.Root == home; });
    found.insert(found.begin(), TVolume{home, "Home folder", TVolumeKind::Home});
  }
  found.insert(found.begin(), TVolume{"/", "Local disk", TVolumeKind::Fixed});
  return found;
}

int VolumeTypeText(TVolumeKind kind) {
  // Fixed, and any value outside the enumeration, both give 40.
  switch (kind) {
    case TVolumeKind::Fixed: return 40;
    case TVolumeKind::Removable: return 41;
    case TVolumeKind::CdRom: return 42;
    case TVolumeKind::Network: return 43;
    case TVolumeKind::Ram: return 44;
    case TVolumeKind::Home: return 45;
  }
  return 40;
}

std::vector<TVolume> SystemVolumes() {
#ifdef __linux__
  std::string home;
  // Only an absolute HOME is used, and a separator is appended so it matches the form of volume
  // roots.
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
    if (home.back() != '/') home += '/';
  }
  return ParseMountTable(ReadSmallTextFile("/proc/self/mounts", 1 << 20), &IsDirectoryPath, home);
#elif defined(_WIN32)
  std::vector<TVolume> v;
  // Every drive letter whose root is a directory is listed as a fixed local disk, whatever its
  // real kind.
  for (char d = 'A'; d <= 'Z'; ++d) {
    const std::string root = std::string(1, d) + ":\\";
    if (IsDirectoryPath(root)) v.push_back({root, "Local disk", TVolumeKind::Fixed});
  }
  return v;
#else
  return {TVolume{"/", "Local disk", TVolumeKind::Fixed}};
#endif
}

void ListFolderAsShown(FileList& list, const std::string& path) {
  // The list as shown: scanned, then filtered by kind, then sorted with folders first.
  ListFolder(list, path);
  FilterList(list);
  SortList(list);
}
