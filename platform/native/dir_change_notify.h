// Change notification for one folder (optionally its sub-folders), over inotify on Linux.
// Qt-free; the folder monitor's worker thread waits on it together with a stop signal.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What counts as a change, as bits.
enum DirChangeFlags : uint32_t {
  kChangeFileName = 0x1,
  kChangeDirName = 0x2,
  kChangeAttributes = 0x4,
  kChangeSize = 0x8,
  kChangeLastWrite = 0x10,
  kChangeSecurity = 0x100,
};

class DirChangeNotify {
 public:
  DirChangeNotify();
  ~DirChangeNotify();
  DirChangeNotify(const DirChangeNotify&) = delete;
  DirChangeNotify& operator=(const DirChangeNotify&) = delete;

  // Starts watching; false when the system refuses (missing folder, no watch available).
  bool Open(const std::string& folder, uint32_t flags, bool nested);
  void Close();

  enum class Wait { Changed, Stopped, Failed };
  // Blocks until a change happens in the folder or Stop() is called from another thread.
  // Each change report drains every pending event, so one burst of changes is one report.
  Wait WaitForChange();
  // Wakes a waiting WaitForChange with Stopped; safe to call from any thread.
  void Stop();

 private:
  int inotify_ = -1;
  int stopRead_ = -1;
  int stopWrite_ = -1;
};

}  // namespace platform
