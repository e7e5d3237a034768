/*
 * Tests TDirMon, which watches one folder on a worker and hands its OnDirChange and OnError
 * callbacks to the Post function; the Queue here stands in for the owner's event loop, so
 * callbacks run only when the test calls RunFor. The tests check that starting twice or changing
 * settings while running throws, that callbacks posted before Stop do nothing when run afterwards,
 * and that removing the watched folder counts as a change while a missing folder reports an error.
 */
#include "browser/dir_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "tests/common/test_support.h"

namespace {

// Collects posted callbacks so the test thread can run them, as a window's event loop would.
struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::vector<TDirMon::Callback> items;
  void Push(TDirMon::Callback c) {
    std::lock_guard<std::mutex> g(m);
    items.push_back(std::move(c));
    cv.notify_all();
  }
  // Waits up to `ms` for at least one callback, then runs all that arrived.
  int RunFor(int ms) {
    std::unique_lock<std::mutex> l(m);
    cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return !items.empty(); });
    auto run = std::move(items);
    items.clear();
    l.unlock();
    for (auto& c : run) c();
    return static_cast<int>(run.size());
  }
};

}  // namespace

TEST(DirMon, ReportsANewFileOnTheOwnersQueue) {
  orvtest::TempDir dir;
  Queue q;
  TDirMon mon;
  int changes = 0;
  mon.SetDirectory(dir.path().string());
  mon.SetNotifyFilter(dmcFileName | dmcDirName | dmcAttributes | dmcSize | dmcLastWrite);
  mon.Post = [&](TDirMon::Callback c) { q.Push(std::move(c)); };
  mon.OnDirChange = [&] { ++changes; };
  mon.Start();
  // While running, a second Start and any change of folder or filter throw std::runtime_error.
  EXPECT_THROW(mon.Start(), std::runtime_error);
  EXPECT_THROW(mon.SetDirectory("/tmp"), std::runtime_error);
  EXPECT_THROW(mon.SetNotifyFilter(dmcFileName), std::runtime_error);
  std::ofstream(dir / "new.jpg") << "x";
  // Polls up to 20 × 100 ms for the worker to post and the change to run.
  for (int i = 0; i < 20 && changes == 0; ++i) q.RunFor(100);
  EXPECT_GE(changes, 1);
  mon.Stop();
  EXPECT_FALSE(mon.Running());
}

TEST(DirMon, EventsOfAStoppedRunAreDropped) {
  orvtest::TempDir dir;
  Queue q;
  int changes = 0;
  {
    TDirMon mon;
    mon.SetDirectory(dir.path().string());
    mon.Post = [&](TDirMon::Callback c) { q.Push(std::move(c)); };
    mon.OnDirChange = [&] { ++changes; };
    mon.Start();
    std::ofstream(dir / "a.bmp") << "x";
    // Wait until the worker has posted, but do not run it yet.
    std::unique_lock<std::mutex> l(q.m);
    q.cv.wait_for(l, std::chrono::seconds(2), [&] { return !q.items.empty(); });
    l.unlock();
    mon.Stop();
  }
  // The monitor is destroyed by now; running its earlier callback must leave the count at 0.
  q.RunFor(10);
  EXPECT_EQ(changes, 0);
}

TEST(DirMon, DeletingTheWatchedFolderIsAChangeAndAMissingFolderAnError) {
  orvtest::TempDir dir;
  auto sub = dir.path() / "watched";
  std::filesystem::create_directory(sub);
  Queue q;
  TDirMon mon;
  int changes = 0;
  mon.SetDirectory(sub.string());
  mon.Post = [&](TDirMon::Callback c) { q.Push(std::move(c)); };
  mon.OnDirChange = [&] { ++changes; };
  mon.Start();
  std::filesystem::remove(sub);
  for (int i = 0; i < 20 && changes == 0; ++i) q.RunFor(100);
  EXPECT_GE(changes, 1);
  mon.Stop();

  std::string caption, text;
  // The same monitor is reused after Stop, which allows setting a new folder again.
  mon.SetDirectory((dir.path() / "missing").string());
  mon.OnError = [&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
  };
  mon.Start();
  for (int i = 0; i < 20 && text.empty(); ++i) q.RunFor(100);
  EXPECT_EQ(caption, "Warning");
  EXPECT_EQ(text, "FindFirstChangeNotification() failed");
  mon.Stop();
}
