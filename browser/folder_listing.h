// The model behind the browser's file list: one folder (or the list of mounted volumes) as a flat
// list of entries, the parent entry ".." and the sub-folders first, then the files.
//
// Usage: FileList list; list.ShowAllFiles = …; list.SortKey = …; ListFolder(list, path); then
// FilterList and SortList, as the window does. RefreshFolder rescans and keeps the selection and
// details of entries that did not change. Icons and volumes come from the small interfaces below,
// so this code needs no toolkit; the window plugs in its own (QFileIconProvider, QStorageInfo).
//
// Paths use the platform's separator; a folder path ends with one. Going up from the file-system
// root or from a volume root lists the volumes instead. Sizes are 64-bit and sort as unsigned
// numbers; time stamps are modification times in nanoseconds since the epoch and are compared
// exactly. Attributes are kAttr* bits with the POSIX permission bits in bits 16 and up.
//
// Not thread-safe; one list belongs to one window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;  // a regular file
constexpr uint32_t kAttrLink = 0x400;    // a symbolic link (the fields describe its target)

// ImageIndex of an entry whose icon has not been looked up yet.
constexpr int32_t kIconNotLooked = -1000000;

// Sort keys (the setting SortKey).
constexpr uint8_t kSortByName = 0;
constexpr uint8_t kSortByExtension = 1;
constexpr uint8_t kSortBySize = 2;
constexpr uint8_t kSortByTime = 3;

// What a directory search returns for one name.
struct TSearchRec {
  std::string Name;   // without folder
  uint64_t Size = 0;  // bytes; 0 for folders
  int64_t Time = 0;   // modification time, ns since the epoch
  uint32_t Attributes = 0;
};

// One row of the list.
struct brwsfil {
  TSearchRec Sr;
  int32_t ImageIndex = kIconNotLooked;
  std::string Details;  // second column once known
  uint8_t Selected = 0;
  uint8_t Pending = 1;  // details not gathered yet
};

// Icon lookup of the window's icon list. Implementations may share one icon between calls.
class TIconSource {
 public:
  virtual ~TIconSource() = default;
  // Index of the small icon of a file, folder or volume root in the window's icon list.
  virtual int32_t IconIndex(const std::string& path, bool isFolder) = 0;
};

enum class TVolumeKind { Fixed, Removable, CdRom, Network, Ram, Home };

struct TVolume {
  std::string Root;      // ends with a separator; "/" for the file-system root
  std::string TypeName;  // the type shown in the details column (English; windows show the
                         // language text of the kind, VolumeTypeText)
  TVolumeKind Kind = TVolumeKind::Fixed;
};

// The mounted volumes, root first.
class TVolumeSource {
 public:
  virtual ~TVolumeSource() = default;
  virtual std::vector<TVolume> Volumes() = 0;
};

// The volumes a user would look for, as a file manager lists them: the file-system root, the
// user's home folder, disks mounted under /media, /run/media or /mnt or inside the home folder,
// optical discs and network shares; the system's own mounts (pseudo file systems, /proc, /sys,
// /run, container and bind mounts of system folders such as /etc/hosts or /usr) are left out.
// "/" first, then home, then by path. Elsewhere just the root.
std::vector<TVolume> SystemVolumes();
// Parses a mounts table in the /proc/self/mounts format (used by SystemVolumes; exposed for tests).
// `isDirectory` filters mount points that are not folders (bind-mounted files); `home` is the
// user's home folder ending in "/", or empty.
std::vector<TVolume> ParseMountTable(std::string_view table, bool (*isDirectory)(const std::string&),
                                     const std::string& home = {});
// The language text number of a volume kind's type name in the details column.
int VolumeTypeText(TVolumeKind kind);

// The list (one per browser window).
struct FileList {
  std::vector<brwsfil> Entries;
  int32_t Count = 0;
  int32_t FolderCount = 0;
  uint8_t SortKey = kSortByName;
  uint8_t Descending = 0;
  uint8_t Valid = 0;
  uint8_t SmallIcons = 0;
  std::string Folder;  // ends with a separator; empty for the volume list

  // Copies of the settings the listing reads.
  bool ShowAllFiles = false;

  // Where icons and volumes come from; null means the built-in defaults (no icons: index -1;
  // SystemVolumes()). Not owned.
  TIconSource* Icons = nullptr;
  TVolumeSource* VolumeList = nullptr;
};

// Replaces the entries by the mounted volumes; the folder becomes empty.
void ListDrives(FileList& list);
// Lists a folder (or, going up from a root, the volumes). Every folder listing, even of an
// unreadable or empty folder, holds the parent entry "..".
void ListFolder(FileList& list, const std::string& path);
// Rescans keeping the state of unchanged entries; true when an entry was removed or changed.
bool RefreshFolder(FileList& list);
// Folders first ("..", when there are other folders, at the very top), each part ordered by the
// sort key; descending reverses every comparison.
void SortList(FileList& list);
// Unless ShowAllFiles is on, removes the files of no known kind.
void FilterList(FileList& list);
// Lists a folder as the browser shows it: ListFolder, then FilterList and SortList.
void ListFolderAsShown(FileList& list, const std::string& path);

std::string EntryPath(const FileList& list, int index);
bool EntryIsFolder(const FileList& list, int index);

// "1023      ", "1.4 KB", "71 MB", "3.0 GB": k = 1024 (kilo1024) or 1000, one decimal below 10 KB,
// 50 MB and 50 GB, always truncated.
std::string FormatSize(uint64_t bytes, bool kilo1024);
