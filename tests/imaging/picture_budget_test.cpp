// The memory budget over the picture cache: what goes first when cached, held and shown pictures
// together exceed it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "imaging/picture_cache.h"
#include "tests/common/test_support.h"

namespace {

constexpr uint64_t kPicture = 100 * 100 * 4;  // bytes of one test picture

class PictureBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"old.jpg", "new.jpg", "ahead1.jpg", "ahead2.jpg"}) {
      orvtest::WriteBytes(dir_ / n, {1, 2, 3});
      path_[n] = (dir_ / n).string();
    }
  }
  void Cache(const char* name) {
    TPixelBuffer p;
    ASSERT_TRUE(AllocPixelBuffer(p, 100, 100, 0));
    cache_.Insert(path_[name], p, 24);
    FreePixelBuffer(p);
  }
  void Hold(const char* name) {
    TPixelBuffer p;
    ASSERT_TRUE(AllocPixelBuffer(p, 100, 100, 0));
    cache_.InsertHeld(path_[name], p, 24);
  }
  // The names still in the cache, most recently used first ("*" marks held ones).
  std::string Held() const {
    std::string names;
    for (size_t i = 0; i < cache_.Count(); ++i) {
      const TCacheEntry& e = cache_.Entry(i);
      for (const auto& [n, p] : path_)
        if (p == e.Name) names += std::string(names.empty() ? "" : " ") + n + (e.Held ? "*" : "");
    }
    return names;
  }
  orvtest::TempDir dir_;
  std::map<std::string, std::string> path_;
  TPictureCache cache_;
};

}  // namespace

TEST_F(PictureBudget, PicturesDecodedAheadGoFirstThenTheLeastRecentlyUsedButNeverTheShownOne) {
  Cache("old.jpg");
  Cache("new.jpg");
  Hold("ahead1.jpg");
  Hold("ahead2.jpg");
  cache_.SetBudget(5 * kPicture);
  EXPECT_EQ(Held(), "ahead2.jpg* ahead1.jpg* new.jpg old.jpg");

  // The viewer shows a picture of two units: the older picture decoded ahead makes room.
  cache_.SetShownBytes(2 * kPicture);
  EXPECT_EQ(Held(), "ahead2.jpg* new.jpg old.jpg");
  // Still over: the other one decoded ahead goes before any cached picture.
  cache_.SetShownBytes(3 * kPicture);
  EXPECT_EQ(Held(), "new.jpg old.jpg");

  // Among cached pictures the least recently used goes: fetching "old" makes "new" the older.
  TPixelBuffer copy;
  ASSERT_TRUE(cache_.Fetch(path_["old.jpg"], copy));
  FreePixelBuffer(copy);
  cache_.SetShownBytes(4 * kPicture);
  EXPECT_EQ(Held(), "old.jpg");

  // A shown picture above the whole budget empties the cache and stays above it.
  cache_.SetShownBytes(7 * kPicture);
  EXPECT_EQ(cache_.Count(), 0u);
  EXPECT_EQ(cache_.ShownBytes(), 7 * kPicture);

  // A picture decoded ahead that finds no room is dropped on arrival: Take then finds nothing.
  Hold("ahead1.jpg");
  EXPECT_FALSE(cache_.IsHeld(path_["ahead1.jpg"]));
  TPixelBuffer taken;
  EXPECT_FALSE(cache_.Take(path_["ahead1.jpg"], taken));

  // Once the viewer lets go, everything fits again.
  cache_.SetShownBytes(0);
  Hold("ahead1.jpg");
  Cache("new.jpg");
  EXPECT_EQ(Held(), "new.jpg ahead1.jpg*");
  EXPECT_EQ(cache_.TotalBytes(), 2 * kPicture);
}

TEST_F(PictureBudget, ANewerHeldPictureOutlivesAnOlderOneAndNoBudgetMeansOnlyTheOldBounds) {
  cache_.SetBudget(2 * kPicture);
  Cache("old.jpg");
  Hold("ahead1.jpg");
  Hold("ahead2.jpg");  // three units: the older held picture makes way, not the cached one
  EXPECT_EQ(Held(), "ahead2.jpg* old.jpg");

  cache_.SetBudget(0);
  cache_.SetShownBytes(1000 * kPicture);
  Hold("ahead1.jpg");
  Cache("new.jpg");
  EXPECT_EQ(cache_.Count(), 4u);
}

TEST(PictureBudgetDefault, AQuarterOfTheMachineAndNeverBelowTheFloor) {
  constexpr uint64_t GiB = uint64_t{1} << 30, MiB = uint64_t{1} << 20;
  const struct {
    uint64_t Physical, Budget;
  } cases[] = {{16 * GiB, 4 * GiB}, {4 * GiB, GiB}, {GiB, 256 * MiB}, {512 * MiB, 256 * MiB}, {0, 256 * MiB}};
  for (const auto& c : cases) EXPECT_EQ(DefaultPictureBudget(c.Physical), c.Budget) << c.Physical;
  EXPECT_GE(PictureCache().Budget(), kMinPictureBudget);
}
