#include "browser/start_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/folder_listing.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"

namespace {

// A 640 x 480 JPEG of a gradient that tells its files apart by `tint`.
void WriteJpeg(const std::string& path, uint32_t tint) {
  TPixelBuffer pic;
  ASSERT_TRUE(AllocPixelBuffer(pic, 640, 480, 0));
  for (uint32_t y = 0; y < pic.Height; ++y)
    for (uint32_t x = 0; x < pic.Width; ++x)
      PixelRow(pic, y)[x] = (x & 0xFF) | ((y & 0xFF) << 8) | tint << 16;
  ASSERT_EQ(SaveJpeg(path, pic, 90), 0);
  FreePixelBuffer(pic);
}

// Reduced as a pane of 100 x 100 in fit mode 2 needs: 1/4 for 640 x 480.
TNeededSize SmallPane() {
  return [](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    nw = std::min<uint32_t>(w, 117);
    nh = std::min<uint32_t>(h, 92);
  };
}

using orvtest::CachedViewScale;

class StartPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    PictureCache().Clear();
    folder_ = dir_.path().string() + "/";
    std::filesystem::create_directory(dir_.path() / "a folder.jpg");  // folders come first, never decoded
    std::ofstream(dir_.path() / "b.txt") << "text";
  }
  void TearDown() override { PictureCache().Clear(); }
  TStartPreviewJob Job(uint8_t sortKey = kSortByName, bool descending = false) {
    TStartPreviewJob job;
    job.Folder = folder_;
    job.Listing.SortKey = sortKey;
    job.Listing.Descending = descending ? 1 : 0;
    job.Needed = SmallPane();
    return job;
  }
  orvtest::TempDir dir_;
  std::string folder_;
};

TEST_F(StartPreview, DecodesTheFirstPictureInTheListsOrderReducedIntoTheCache) {
  WriteJpeg(folder_ + "c.jpg", 1);
  WriteJpeg(folder_ + "d.jpg", 2);
  struct TCase {
    bool descending;
    const char* first;
    const char* other;
  };
  for (const TCase& c : {TCase{false, "c.jpg", "d.jpg"}, TCase{true, "d.jpg", "c.jpg"}}) {
    PictureCache().Clear();
    TStartPreview ahead;
    ahead.Start(Job(kSortByName, c.descending));
    ahead.Wait();
    EXPECT_EQ(ahead.Chosen(), folder_ + c.first);
    EXPECT_EQ(CachedViewScale(folder_ + c.first), 4) << c.first;
    EXPECT_EQ(CachedViewScale(folder_ + c.other), 0) << c.other;
  }
}

TEST_F(StartPreview, SettlingOnTheChosenFileWaitsForItsDecode) {
  WriteJpeg(folder_ + "c.jpg", 1);
  for (int run = 0; run < 5; ++run) {
    PictureCache().Clear();
    TStartPreview ahead;
    ahead.Start(Job());
    while (ahead.Chosen().empty()) std::this_thread::yield();
    ahead.Settle(folder_ + "c.jpg");
    EXPECT_EQ(CachedViewScale(folder_ + "c.jpg"), 4);
    EXPECT_TRUE(PictureCache().IsHeld(folder_ + "c.jpg"));
  }
}

TEST_F(StartPreview, ThePictureWaitsHeldForItsViewAndIsAnOrdinaryEntryOnceTheUserLooksElsewhere) {
  WriteJpeg(folder_ + "c.jpg", 1);
  WriteJpeg(folder_ + "d.jpg", 2);
  const std::string c = folder_ + "c.jpg";
  for (const bool otherFirst : {true, false}) {
    PictureCache().Clear();
    TStartPreview ahead;
    ahead.Start(Job());
    ahead.Wait();
    ASSERT_TRUE(PictureCache().IsHeld(c));
    if (otherFirst) {
      // Another file is looked at first: the picture stays in the cache, under its usual rules.
      ahead.Settle(folder_ + "d.jpg");
      EXPECT_FALSE(PictureCache().IsHeld(c));
      EXPECT_EQ(CachedViewScale(c), 4);
    } else {
      // Its own view takes it over without a copy; nothing stays behind held.
      ahead.Settle(c);
      TPixelBuffer pic;
      int scale = 0;
      bool fromCache = true;
      ASSERT_TRUE(LoadPictureForView(c, pic, SmallPane(), &scale, false, &fromCache));
      EXPECT_EQ(scale, 4);
      EXPECT_FALSE(fromCache);
      EXPECT_EQ(CachedViewScale(c), 0);
      FreePixelBuffer(pic);
    }
  }
}

TEST_F(StartPreview, LeavesOtherFirstPicturesAndEmptyFoldersAlone) {
  // A first picture that does not decode off the UI thread ends the job: the user sees it first.
  std::ofstream(dir_.path() / "a.bmp") << "BM";  // never read
  WriteJpeg(folder_ + "c.jpg", 1);
  TStartPreview ahead;
  ahead.Start(Job());
  ahead.Wait();
  EXPECT_EQ(ahead.Chosen(), "");
  EXPECT_EQ(CachedViewScale(folder_ + "c.jpg"), 0);

  // No picture, or no such folder: nothing chosen, nothing decoded.
  for (const std::string& folder :
       {dir_.path().string() + "/a folder.jpg/", dir_.path().string() + "/none/"}) {
    TStartPreviewJob job = Job();
    job.Folder = folder;
    ahead.Start(job);
    ahead.Wait();
    EXPECT_EQ(ahead.Chosen(), "") << folder;
  }
}

}  // namespace
