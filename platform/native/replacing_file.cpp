#include "platform/native/replacing_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = 256 * 1024;  // writes are gathered into blocks of this size
constexpr int kMaxLinkHops = 40;       // as many as the system itself follows
constexpr int kNameTries = 32;

// ---------------------------------------------------------------------------------------------
// The few system calls the writer needs.

struct TFileFacts {
  bool exists = false;
  bool regular = false;
  uint64_t size = 0;
  uint64_t links = 1;
  unsigned mode = 0;  // permission bits, set-id and sticky bits included
  long long owner = -1, group = -1;
};

#if defined(_WIN32)

TFileFacts FactsOf(const fs::path& p) {
  TFileFacts f;
  struct _stat64 st;
  if (_wstat64(p.c_str(), &st) != 0) return f;
  f.exists = true;
  f.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
  f.size = static_cast<uint64_t>(st.st_size);
  f.mode = st.st_mode & 0777;
  return f;
}
int CreateExclusive(const fs::path& p, bool) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const unsigned step = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
    const int n = _write(fd, p, step);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool SyncFile(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }
// Windows keeps read-only as an attribute, which the new file takes over with the mode.
bool TakeOverOwnerAndMode(int, const TFileFacts&) { return true; }
void SyncFolder(const fs::path&) {}
bool ReplaceByRename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

#else

TFileFacts FactsOf(const fs::path& p) {
  TFileFacts f;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return f;
  f.exists = true;
  f.regular = S_ISREG(st.st_mode);
  f.size = static_cast<uint64_t>(st.st_size);
  f.links = static_cast<uint64_t>(st.st_nlink);
  f.mode = st.st_mode & 07777;
  f.owner = st.st_uid;
  f.group = st.st_gid;
  return f;
}

// A new file that did not exist before gets the usual 0666 less the user's umask; a file that will
// take another's place starts private and takes that file's mode once it is written.
int CreateExclusive(const fs::path& p, bool privateFile) {
  int fd;
  do {
    fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, std::min<size_t>(size, size_t{1} << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool PwriteAll(int fd, const unsigned char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// Copies the first `size` bytes of one file over the start of another.
bool CopyContents(int from, int to, uint64_t size) {
  std::vector<unsigned char> block(static_cast<size_t>(std::min<uint64_t>(size, kBlock)) + 1);
  for (uint64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - at, block.size()));
    const ssize_t n = ::pread(from, block.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!PwriteAll(to, block.data(), static_cast<size_t>(n), static_cast<off_t>(at))) return false;
    at += static_cast<uint64_t>(n);
  }
  return true;
}

bool SyncFile(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR; }

bool TakeOverOwnerAndMode(int fd, const TFileFacts& old) {
  // Owner and group where the system lets us (the group alone when only that is allowed); the mode
  // after them, since a change of owner clears the set-id bits.
  if (::fchown(fd, static_cast<uid_t>(old.owner), static_cast<gid_t>(old.group)) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(old.group));
  return ::fchmod(fd, static_cast<mode_t>(old.mode)) == 0;
}

// Makes the rename itself lasting; a folder that cannot be opened or synced is not an error.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool ReplaceByRename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

#endif

void RemoveQuietly(const fs::path& p) {
  std::error_code ec;
  if (!p.empty()) fs::remove(p, ec);
}

// The file a save into `target` changes: symbolic links are followed (a relative link from the
// folder it lies in) until a name that is not a link, which may not exist yet. False for a loop.
bool ResolveLinks(const fs::path& target, fs::path& out) {
  fs::path p = target;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) {
      out = p;
      return true;
    }
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) return false;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return false;
}

// Creates a file with a name no one else uses, beside `beside`: its name followed by ".~orv" and
// random letters.
int CreateUniqueBeside(const fs::path& beside, bool privateFile, fs::path& made) {
  static std::atomic<unsigned> serial{0};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::minstd_rand random(device() ^ (serial.fetch_add(1) * 2654435761u));
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string suffix = ".~orv";
    for (int i = 0; i < 8; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    fs::path candidate = beside;
    candidate += suffix;
    const int fd = CreateExclusive(candidate, privateFile);
    if (fd >= 0) {
      made = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

TReplacingFile::TReplacingFile(const fs::path& target) {
  if (!ResolveLinks(target, final_)) return;
  const TFileFacts old = FactsOf(final_);
  if (old.exists && !old.regular) return;
  exists_ = old.exists;
  fd_ = CreateUniqueBeside(final_, exists_, temp_);
  ok_ = fd_ >= 0;
  if (ok_) pending_.reserve(kBlock);
}

TReplacingFile::~TReplacingFile() {
  if (!committed_) Discard();
}

void TReplacingFile::Discard() {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  RemoveQuietly(temp_);
  temp_.clear();
  ok_ = false;
}

bool TReplacingFile::Flush() {
  if (!ok_) return false;
  if (!pending_.empty()) {
    if (!WriteAll(fd_, pending_.data(), pending_.size())) ok_ = false;
    pending_.clear();
  }
  return ok_;
}

bool TReplacingFile::Write(const void* data, size_t size) {
  if (!ok_) return false;
  written_ += size;
  if (pending_.size() + size > kBlock && !Flush()) return false;
  if (size >= kBlock) {
    if (!WriteAll(fd_, data, size)) ok_ = false;
    return ok_;
  }
  const auto* p = static_cast<const unsigned char*>(data);
  pending_.insert(pending_.end(), p, p + size);
  return true;
}

bool TReplacingFile::WriteAt(uint64_t position, const void* data, size_t size) {
  if (!ok_) return false;
  if (position == written_) return Write(data, size);
  if (position > written_) ok_ = false;  // a hole would be left: the contents cannot be right
  if (!Flush()) return false;
#if defined(_WIN32)
  ok_ = _lseeki64(fd_, static_cast<__int64>(position), SEEK_SET) >= 0 && WriteAll(fd_, data, size) &&
        _lseeki64(fd_, 0, SEEK_END) >= 0;
#else
  // A write reaching past the end moves the end: appends go on from there.
  ok_ = PwriteAll(fd_, static_cast<const unsigned char*>(data), size, static_cast<off_t>(position)) &&
        ::lseek(fd_, 0, SEEK_END) >= 0;
#endif
  written_ = std::max<uint64_t>(written_, position + size);
  return ok_;
}

bool TReplacingFile::Commit() {
  if (!ok_ || committed_) return false;
  const TFileFacts old = FactsOf(final_);
  if (old.exists && !old.regular) {
    Discard();
    return false;
  }
  // The data reach the disk before they take the old file's place.
  if (!Flush() || !SyncFile(fd_)) {
    Discard();
    return false;
  }
#if !defined(_WIN32)
  if (old.exists && old.links > 1) {
    const bool done = OverwriteInPlace();
    Discard();
    committed_ = done;
    return done;
  }
#endif
  const bool modeTaken = !old.exists || TakeOverOwnerAndMode(fd_, old);
  const bool closed = CloseFile(fd_);  // the descriptor is gone even when closing reports an error
  fd_ = -1;
  if (!modeTaken || !closed || !ReplaceByRename(temp_, final_)) {
    Discard();
    return false;
  }
  temp_.clear();
  SyncFolder(final_.parent_path());
  committed_ = true;
  return true;
}

bool TReplacingFile::OverwriteInPlace() {
#if defined(_WIN32)
  return false;
#else
  // The new contents are whole and on the disk in the temporary file. The old contents go into a
  // second one, the room for the new size is reserved, and only then is the file overwritten; any
  // failure on the way writes the old contents back.
  const int target = ::open(final_.c_str(), O_RDWR | O_CLOEXEC);
  if (target < 0) return false;
  struct stat st;
  const int source = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  fs::path backupName;
  const int backup = source < 0 ? -1 : CreateUniqueBeside(final_, true, backupName);
  bool ok = source >= 0 && backup >= 0 && ::fstat(target, &st) == 0;
  const uint64_t oldSize = ok ? static_cast<uint64_t>(st.st_size) : 0;
  ok = ok && CopyContents(target, backup, oldSize) && SyncFile(backup);
  bool touched = false;
  if (ok && written_ > oldSize) {
    touched = true;  // a failed reservation may have left the file longer
    ok = ::posix_fallocate(target, static_cast<off_t>(oldSize), static_cast<off_t>(written_ - oldSize)) == 0;
  }
  if (ok) {
    touched = true;
    ok = CopyContents(source, target, written_) && ::ftruncate(target, static_cast<off_t>(written_)) == 0 &&
         SyncFile(target);
  }
  if (!ok && touched) {
    // Back to the old contents, as far as the system lets us.
    if (CopyContents(backup, target, oldSize)) (void)::ftruncate(target, static_cast<off_t>(oldSize));
    (void)SyncFile(target);
  }
  if (source >= 0) ::close(source);
  if (backup >= 0) ::close(backup);
  RemoveQuietly(backupName);
  ::close(target);
  return ok;
#endif
}

bool WriteFileReplacing(const fs::path& target, const void* data, size_t size) {
  TReplacingFile file(target);
  return file.IsOpen() && file.Write(data, size) && file.Commit();
}

}  // namespace platform
