/*
 * Lists the entries of one folder as TSearchRec records handed one at a time to a callback, and
 * offers small path and file helpers. On POSIX builds the folder is read with readdir, and each
 * name is looked up with fstatat relative to the open directory's descriptor; other builds walk a
 * std::filesystem::directory_iterator. Both branches set the same attribute bits: hidden for dot
 * names, link, directory or archive, read-only without owner write permission, and the permission
 * bits in the upper half.
 */
#include "browser/dir_scan.h"

#include <cstdio>
#include <filesystem>

#if defined(__unix__) || defined(__APPLE__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define ORV_POSIX_SCAN 1
#endif

namespace {

#ifdef ORV_POSIX_SCAN
int64_t MtimeNs(const struct stat& st) {
#if defined(__APPLE__)
  // st_mtime gives whole seconds, so times here are always multiples of 1000000000 nanoseconds.
  return int64_t{st.st_mtime} * 1000000000;  // whole seconds there
#else
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

void FillFromStat(const struct stat& st, TSearchRec& r) {
  const bool dir = S_ISDIR(st.st_mode);
  r.Attributes |= dir ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR)) r.Attributes |= kAttrReadOnly;
  // The twelve permission bits land in bits 16 to 27; mode 0644 adds 0644 << 16.
  r.Attributes |= static_cast<uint32_t>(st.st_mode & 07777) << 16;
  r.Size = dir ? 0 : static_cast<uint64_t>(st.st_size < 0 ? 0 : st.st_size);
  r.Time = MtimeNs(st);
}
#endif

}  // namespace

bool ScanDirectory(const std::string& folder, const std::function<void(TSearchRec&&)>& found) {
#ifdef ORV_POSIX_SCAN
  // An empty folder string reads the current directory.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  const int fd = dirfd(dir);
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    // Skips "." and ".." but keeps other dot names, which are marked hidden below.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    TSearchRec r;
    r.Name = name;
    if (name[0] == '.') r.Attributes |= kAttrHidden;
    bool isLink = false;
#ifdef _DIRENT_HAVE_D_TYPE
    isLink = d->d_type == DT_LNK;
    const bool unknown = d->d_type == DT_UNKNOWN;
#else
    const bool unknown = true;
#endif
    struct stat st;
    // When readdir cannot tell the type, a status that does not follow links decides whether the
    // name is a link.
    if (unknown && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) isLink = S_ISLNK(st.st_mode);
    if (isLink) r.Attributes |= kAttrLink;
    // The followed status comes first, so a link to a folder is reported as a folder; a dangling
    // link falls back to the link's own status, and a name with neither is only marked archive.
    if (fstatat(fd, name, &st, 0) == 0 || fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      FillFromStat(st, r);
    else
      r.Attributes |= kAttrArchive;
    found(std::move(r));
  }
  closedir(dir);
  return true;
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::u8path(folder), ec);
  if (ec) return false;
  // An error while advancing ends the loop quietly, and the function still returns true with the
  // names found so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    TSearchRec r;
    r.Name = it->path().filename().u8string();
    if (!r.Name.empty() && r.Name[0] == '.') r.Attributes |= kAttrHidden;
    std::error_code e2;
    const fs::file_status st = it->status(e2);
    if (it->is_symlink(e2)) r.Attributes |= kAttrLink;
    const bool dir = fs::is_directory(st);
    r.Attributes |= dir ? kAttrDirectory : kAttrArchive;
    const fs::perms p = st.permissions();
    if ((p & fs::perms::owner_write) == fs::perms::none) r.Attributes |= kAttrReadOnly;
    r.Attributes |= (static_cast<uint32_t>(p) & 07777) << 16;
    if (!dir) {
      const auto size = it->file_size(e2);
      r.Size = e2 ? 0 : size;
    }
    const auto t = it->last_write_time(e2);
    // The count runs from the file clock's epoch, which the standard does not tie to the Unix
    // epoch the POSIX branch uses.
    if (!e2) r.Time = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    found(std::move(r));
  }
  return true;
#endif
}

bool PathExists(const std::string& path) {
#ifdef ORV_POSIX_SCAN
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
#else
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(path), ec));
#endif
}

bool IsDirectoryPath(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::string ReadSmallTextFile(const std::string& path, size_t maxBytes) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while (text.size() < maxBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}
