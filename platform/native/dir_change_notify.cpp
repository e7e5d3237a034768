/*
 * Wraps an inotify descriptor and a pipe so that one thread can block on folder changes while
 * another can wake it. Open builds the watch mask from the change flags and, when asked, adds
 * watches for sub-folders; WaitForChange polls both descriptors and drains pending events; Stop
 * writes a byte to the pipe; Close releases everything. Elsewhere than Linux, Open and
 * WaitForChange always fail.
 */
#include "platform/native/dir_change_notify.h"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace platform {

#if defined(__linux__)
namespace {

uint32_t InotifyMask(uint32_t flags) {
  // The folder itself going away or being renamed is always a change: the listing is stale.
  uint32_t m = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (flags & (kChangeFileName | kChangeDirName)) m |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (flags & (kChangeAttributes | kChangeSecurity)) m |= IN_ATTRIB;
  if (flags & (kChangeSize | kChangeLastWrite)) m |= IN_MODIFY | IN_CLOSE_WRITE;
  return m;
}

// Adds watches for the sub-folders of `folder`, at most `budget` of them in all.
void AddNested(int fd, const std::string& folder, uint32_t mask, int& budget) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (budget <= 0) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Entries whose type the file system does not report are tried anyway; IN_ONLYDIR in the mask
    // makes the watch fail for anything but a folder.
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    std::string sub = folder;
    if (sub.empty() || sub.back() != '/') sub += '/';
    sub += name;
    // Only successful watches use up the budget, and symbolic links to folders are not followed.
    if (inotify_add_watch(fd, sub.c_str(), mask | IN_DONT_FOLLOW) >= 0) {
      --budget;
      AddNested(fd, sub, mask, budget);
    }
  }
  closedir(d);
}

}  // namespace
#endif

DirChangeNotify::DirChangeNotify() = default;
DirChangeNotify::~DirChangeNotify() { Close(); }

bool DirChangeNotify::Open(const std::string& folder, uint32_t flags, bool nested) {
  Close();
#if defined(__linux__)
  // Non-blocking, so the drain loop in WaitForChange ends when read finds no more events.
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return false;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    Close();
    return false;
  }
  stopRead_ = fds[0];
  stopWrite_ = fds[1];
  const uint32_t mask = InotifyMask(flags);
  if (inotify_add_watch(inotify_, folder.c_str(), mask) < 0) {
    Close();
    return false;
  }
  if (nested) {
    int budget = 8192;  // a bounded number of sub-folder watches
    AddNested(inotify_, folder, mask, budget);
  }
  return true;
#else
  (void)folder;
  (void)flags;
  (void)nested;
  return false;
#endif
}

void DirChangeNotify::Close() {
#if defined(__linux__)
  for (int* fd : {&inotify_, &stopRead_, &stopWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
#endif
}

DirChangeNotify::Wait DirChangeNotify::WaitForChange() {
#if defined(__linux__)
  if (inotify_ < 0) return Wait::Failed;
  for (;;) {
    pollfd p[2] = {{inotify_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    // Stop wins over a pending change; the byte is never read, so every later wait also returns
    // Stopped until Close.
    if (p[1].revents) return Wait::Stopped;
    if (p[0].revents & POLLIN) {
      alignas(inotify_event) char buf[4096];
      bool any = false;
      for (;;) {
        const ssize_t n = read(inotify_, buf, sizeof buf);
        if (n <= 0) break;
        any = true;
      }
      // A wakeup with nothing to read polls again.
      if (any) return Wait::Changed;
    } else if (p[0].revents) {
      return Wait::Failed;
    }
  }
#else
  return Wait::Failed;
#endif
}

void DirChangeNotify::Stop() {
#if defined(__linux__)
  if (stopWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(stopWrite_, &c, 1);
  }
#endif
}

}  // namespace platform
