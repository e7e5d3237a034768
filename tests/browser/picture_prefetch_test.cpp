/*
 * Tests TPicturePrefetcher with TGatedDecoder as its decode function, so that a test can hold one
 * file's decode until it calls Open or until the prefetcher raises the cancel flag. Want queues
 * jobs, WaitIdle waits until the queued work is done, and Obtain takes a held picture out of the
 * cache; the tests check what the cache holds before and after these calls. The last test builds
 * the prefetcher with no arguments and uses the process-wide PictureCache() with real JPEG
 * decoding.
 */
#include "browser/picture_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "imaging/jpeg_codec.h"
#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace {

using namespace std::chrono_literals;

// A decoder the test drives: files named in `gated` wait until opened (or cancelled); every
// decode gives a 4 x 3 picture whose first pixel counts the decodes.
struct TGatedDecoder {
  // Guards every field below; cv wakes both WaitStarted and a gated decode waiting for Open.
  std::mutex m;
  std::condition_variable cv;
  std::set<std::string> gated;
  std::vector<std::string> started;
  int decodes = 0;
  bool sawCancel = false;

  TPicturePrefetcher::TDecode Fn() {
    return [this](const TPrefetchJob& job, const std::atomic<bool>* cancel, TPixelBuffer& out, int* depth) {
      std::unique_lock lock(m);
      // Recorded before the gate, so WaitStarted returns as soon as a decode has begun, even while
      // it is held.
      started.push_back(job.FileName);
      cv.notify_all();
      // The cancel flag is an atomic that does not signal cv, so the wait polls every 1 ms and
      // checks it each time round.
      while (gated.count(job.FileName)) {
        if (cancel->load()) {
          sawCancel = true;
          return false;
        }
        cv.wait_for(lock, 1ms);
      }
      if (!AllocPixelBuffer(out, 4, 3, 0)) return false;
      // decodes counts only the decodes that give a picture; a cancelled one returns earlier and
      // leaves out untouched.
      out.Pixels[0] = static_cast<uint32_t>(++decodes);
      *depth = 24;
      return true;
    };
  }
  void Open(const std::string& name) {
    std::lock_guard lock(m);
    gated.erase(name);
    cv.notify_all();
  }
  void WaitStarted(const std::string& name) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return std::find(started.begin(), started.end(), name) != started.end(); });
  }
};

class Prefetch : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPictureTypes();
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.bmp"}) {
      // The three bytes are never read by the gated decoder; only the path and its type index
      // matter.
      orvtest::WriteBytes(dir_ / n, {1, 2, 3});
      path_[n] = (dir_ / n).string();
    }
  }
  TPrefetchJob Job(const char* n) { return {path_[n], PictureTypeIndex(path_[n]), true}; }
  orvtest::TempDir dir_;
  std::map<std::string, std::string> path_;
  TPictureCache cache_;
  TGatedDecoder decoder_;
};

TEST_F(Prefetch, WantedPicturesAreHeldAndTakenWithoutDecodingAgain) {
  {
    TPicturePrefetcher ahead(cache_, decoder_.Fn());
    // Only the two JPEGs end up in the cache, hence a count of 2.
    ahead.Want({Job("a.jpg"), Job("b.jpg"), Job("d.bmp")});  // BMP is left to the UI thread
    ahead.WaitIdle();
    EXPECT_TRUE(cache_.IsHeld(path_["a.jpg"]));
    EXPECT_TRUE(cache_.IsHeld(path_["b.jpg"]));
    EXPECT_EQ(cache_.Count(), 2u);
    TPixelBuffer pic;
    int depth = 0;
    // Obtain hands the picture to the caller, who must free it.
    ASSERT_TRUE(ahead.Obtain(path_["a.jpg"], pic, &depth));
    EXPECT_EQ(pic.Width, 4u);
    EXPECT_EQ(depth, 24);
    FreePixelBuffer(pic);
    // c.jpg was never wanted, and d.bmp was wanted but not decoded here, so neither can be
    // obtained.
    EXPECT_FALSE(ahead.Obtain(path_["c.jpg"], pic));  // never wanted
    EXPECT_FALSE(ahead.Obtain(path_["d.bmp"], pic));
    // Wanting b and c again decodes only c.
    ahead.Want({Job("c.jpg"), Job("b.jpg")});
    ahead.WaitIdle();
    EXPECT_EQ(decoder_.decodes, 3);
  }
  // Gone with the prefetcher: nothing held, and the large leftovers fall under the bounds.
  EXPECT_FALSE(cache_.IsHeld(path_["b.jpg"]));
  EXPECT_FALSE(cache_.IsHeld(path_["c.jpg"]));
}

TEST_F(Prefetch, AResultNoLongerWantedIsCancelledAndDropped) {
  decoder_.gated = {path_["a.jpg"]};
  TPicturePrefetcher ahead(cache_, decoder_.Fn());
  ahead.Want({Job("a.jpg")});
  decoder_.WaitStarted(path_["a.jpg"]);
  // The new Want leaves out a.jpg, so its gated decode sees the cancel flag and gives up; b.jpg is
  // then decoded and held.
  ahead.Want({Job("b.jpg")});  // the user went the other way
  ahead.WaitIdle();
  EXPECT_TRUE(decoder_.sawCancel);
  EXPECT_FALSE(cache_.IsHeld(path_["a.jpg"]));
  EXPECT_TRUE(cache_.IsHeld(path_["b.jpg"]));
  EXPECT_EQ(cache_.Count(), 1u);
}

TEST_F(Prefetch, ObtainWaitsForTheDecodeUnderWay) {
  decoder_.gated = {path_["a.jpg"]};
  TPicturePrefetcher ahead(cache_, decoder_.Fn());
  ahead.Want({Job("a.jpg")});
  decoder_.WaitStarted(path_["a.jpg"]);
  // Obtain is called while a.jpg is still gated; it returns only after the opener thread opens the
  // gate 20 ms later.
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    decoder_.Open(path_["a.jpg"]);
  });
  TPixelBuffer pic;
  EXPECT_TRUE(ahead.Obtain(path_["a.jpg"], pic));
  opener.join();
  EXPECT_EQ(decoder_.decodes, 1);
  // Taking the picture with Obtain also ends its hold in the cache.
  EXPECT_FALSE(cache_.IsHeld(path_["a.jpg"]));
  FreePixelBuffer(pic);
}

TEST_F(Prefetch, DestroyedMidDecodeCancelsAndLeavesNothing) {
  decoder_.gated = {path_["a.jpg"]};
  {
    // The destructor runs while a.jpg is gated: its decode is cancelled and b.jpg never runs, so
    // the cache ends up empty.
    TPicturePrefetcher ahead(cache_, decoder_.Fn());
    ahead.Want({Job("a.jpg"), Job("b.jpg")});
    decoder_.WaitStarted(path_["a.jpg"]);
  }
  EXPECT_TRUE(decoder_.sawCancel);
  EXPECT_EQ(cache_.Count(), 0u);
}

TEST_F(Prefetch, RealJpegDecodesThroughTheProcessCache) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 320, 240, 0));
  // Overwrites the three-byte a.jpg with a real 320 x 240 JPEG; bad.jpg is cut short after its
  // first bytes and fails to decode.
  ASSERT_EQ(SaveJpeg(path_["a.jpg"], b, 80), 0);
  FreePixelBuffer(b);
  orvtest::WriteBytes(dir_ / "bad.jpg", {0xFF, 0xD8, 0xFF});
  TPicturePrefetcher ahead;
  ahead.Want({Job("a.jpg"), {(dir_ / "bad.jpg").string(), kJpegType, true}});
  ahead.WaitIdle();
  EXPECT_TRUE(PictureCache().IsHeld(path_["a.jpg"]));
  EXPECT_FALSE(PictureCache().IsHeld((dir_ / "bad.jpg").string()));  // a failed decode holds nothing
  TPixelBuffer pic;
  ASSERT_TRUE(ahead.Obtain(path_["a.jpg"], pic));
  EXPECT_EQ(pic.Width, 320u);
  EXPECT_EQ(pic.Height, 240u);
  FreePixelBuffer(pic);
  EXPECT_FALSE(PictureCache().IsHeld(path_["a.jpg"]));
}

}  // namespace
