/*
 * Watches a directory on a worker thread and passes each change, or a failure to open the watch,
 * to the callbacks, either through Post or by calling them straight from that thread. A shared
 * Token holds the owner pointer and the current run's generation under a lock, and every delivered
 * callback checks it first, so callbacks from a stopped run or a destroyed monitor are dropped.
 * Start opens the notifier and starts the thread; Stop clears the generation, stops the notifier,
 * joins the thread and closes the notifier.
 */
#include "browser/dir_monitor.h"

#include <system_error>

TDirMon::TDirMon() : token_(std::make_shared<Token>()) { token_->Owner = this; }

TDirMon::~TDirMon() {
  Stop();
  // Clearing Owner under the lock makes any callback still queued through Post return without
  // touching the destroyed monitor.
  std::lock_guard<std::mutex> g(token_->Lock);
  token_->Owner = nullptr;
}

void TDirMon::SetDirectory(const std::string& dir) {
  if (running_) throw std::runtime_error("Unable to change Directory when DirMon is running");
  directory_ = dir;
}

void TDirMon::SetNotifyFilter(uint32_t filter) {
  if (running_) throw std::runtime_error("Unable to change NotifyFilter when DirMon is running");
  filter_ = filter;
}

void TDirMon::Start() {
  if (running_) throw std::runtime_error("DirMon already started");
  // Each run gets a new number, so callbacks queued by an earlier run fail the generation check.
  const uint64_t gen = ++generation_;
  {
    std::lock_guard<std::mutex> g(token_->Lock);
    token_->Generation = gen;
  }
  const bool opened = notify_.Open(directory_, filter_, Nested);
  try {
    thread_ = std::thread([this, gen, opened] {
      // When Open fails the thread still starts, reports the warning and ends; running_ is set
      // anyway, so Stop joins it.
      if (!opened) {
        if (OnError) {
          auto onError = OnError;
          Deliver(gen, [onError] { onError("Warning", "FindFirstChangeNotification() failed"); });
        }
        return;
      }
      Worker(gen);
    });
  } catch (const std::system_error&) {
    notify_.Close();
    throw std::runtime_error("CreateThread failed");
  }
  running_ = true;
  if (OnStart) OnStart();
}

void TDirMon::Stop() {
  if (!running_) return;
  {
    std::lock_guard<std::mutex> g(token_->Lock);
    token_->Generation = 0;  // events still queued from this run are dropped
  }
  notify_.Stop();
  if (thread_.joinable()) thread_.join();
  notify_.Close();
  running_ = false;
  if (OnStop) OnStop();
}

void TDirMon::Worker(uint64_t generation) {
  for (;;) {
    switch (notify_.WaitForChange()) {
      case platform::DirChangeNotify::Wait::Changed:
        Deliver(generation, [this] {
          if (OnDirChange) {
            try {
              OnDirChange();
            } catch (...) {
              // A failing handler must not take the monitor or the program down.
            }
          }
        });
        break;
      case platform::DirChangeNotify::Wait::Stopped:
      case platform::DirChangeNotify::Wait::Failed:
        return;
    }
  }
}

void TDirMon::Deliver(uint64_t generation, const Callback& what) {
  std::weak_ptr<Token> weak = token_;
  // The lock is released before what() runs, so a handler can call Stop, which takes the same
  // lock.
  Callback guarded = [weak, generation, what] {
    auto token = weak.lock();
    if (!token) return;
    {
      std::lock_guard<std::mutex> g(token->Lock);
      if (!token->Owner || token->Generation != generation) return;
    }
    what();
  };
  if (Post)
    Post(std::move(guarded));
  else
    guarded();
}
