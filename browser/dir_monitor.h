// TDirMon: watches one folder for changes on a worker thread and reports them on the owner's
// thread. The worker only waits and posts; it touches nothing of its owner.
//
// The owner supplies `Post`, which runs a callback on its own thread (a window posts it to its
// event loop); without one, events are raised on the worker thread. Events posted by a run that
// has since been stopped, or by a destroyed monitor, are dropped, so a stale change never reaches
// a folder listed later.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/native/dir_change_notify.h"

// The monitor's filter names for the notification's change bits.
inline constexpr uint32_t dmcFileName = platform::kChangeFileName;
inline constexpr uint32_t dmcDirName = platform::kChangeDirName;
inline constexpr uint32_t dmcAttributes = platform::kChangeAttributes;
inline constexpr uint32_t dmcSize = platform::kChangeSize;
inline constexpr uint32_t dmcLastWrite = platform::kChangeLastWrite;
inline constexpr uint32_t dmcSecurity = platform::kChangeSecurity;

class TDirMon {
 public:
  using Callback = std::function<void()>;

  TDirMon();
  ~TDirMon();
  TDirMon(const TDirMon&) = delete;
  TDirMon& operator=(const TDirMon&) = delete;

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& dir);  // throws while running
  uint32_t NotifyFilter() const { return filter_; }
  void SetNotifyFilter(uint32_t filter);  // throws while running
  bool Nested = false;

  Callback OnDirChange;
  Callback OnStart;
  Callback OnStop;
  // Runs a callback on the owner's thread; may be empty.
  std::function<void(Callback)> Post;
  // Raised (through Post) when the system refuses the change notification: caption, text.
  std::function<void(const std::string&, const std::string&)> OnError;

  void Start();  // throws "DirMon already started" / "CreateThread failed"
  void Stop();   // waits for the worker to end; nothing when not running
  bool Running() const { return running_; }

 private:
  void Worker(uint64_t generation);
  void Deliver(uint64_t generation, const Callback& what);

  std::string directory_;
  uint32_t filter_ = dmcFileName;
  bool running_ = false;
  uint64_t generation_ = 0;
  std::thread thread_;
  platform::DirChangeNotify notify_;
  // Shared with posted callbacks so that they can tell whether the monitor still exists and
  // which run is current.
  struct Token {
    std::mutex Lock;
    TDirMon* Owner = nullptr;
    uint64_t Generation = 0;
  };
  std::shared_ptr<Token> token_;
};
