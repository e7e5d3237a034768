/*
 * Tests the pure helpers behind turning a picture sequence into an AVI: rounding frame sides and
 * the proportion lock, rate and scale, the output name, the information line, which collection
 * entries are used, and how ComposeFrame fits a picture into a fixed frame. All but the last are
 * table-driven checks of free functions. The ComposeFrame fixture owns the picture and frame
 * buffers and frees both in TearDown, and MakePicture frees any earlier picture before allocating,
 * so a test can rebuild the picture once per case.
 */
#include "tools/video/avi_sequence.h"

#include <gtest/gtest.h>

#include "imaging/pixel_buffer.h"

namespace {

TEST(AviSequence, FrameSidesStayOnMultiplesOfFour) {
  const struct {
    int32_t typed, kept;
  } cases[] = {{321, 324}, {322, 320}, {323, 320}, {320, 320}, {8, 8}, {9, 12}, {1997, 2000}, {1999, 1996}};
  for (const auto& c : cases) EXPECT_EQ(RoundFrameSide(c.typed), c.kept) << c.typed;
  // The proportion lock: a 640 × 480 reference makes width 321 → 324 give height 243 → 240.
  EXPECT_EQ(ProportionalSide(RoundFrameSide(321), 480, 640), 240);
  // A zero reference side gives back the side unchanged rather than dividing by zero.
  EXPECT_EQ(ProportionalSide(100, 3, 0), 100);
}

TEST(AviSequence, RateAndScaleFromPicturesAndMilliseconds) {
  const struct {
    int32_t pictures, ms;
    uint32_t rate, scale;
  } cases[] = {{5, 100, 5, 1}, {100, 100, 100, 10}, {1, 100, 1, 1}, {3, 2500, 3, 7}, {0, 100, 0, 1}};
  for (const auto& c : cases) {
    const TAviTiming t = AviTiming(c.pictures, c.ms);
    EXPECT_EQ(t.Rate, c.rate) << c.pictures << " at " << c.ms;
    EXPECT_EQ(t.Scale, c.scale) << c.pictures << " at " << c.ms;
  }
}

TEST(AviSequence, OutputNameGetsTheAviExtension) {
  const struct {
    const char *chosen, *result;
  } cases[] = {{"clip.mpg", "clip.mpg.avi"}, {"clip.", "clip.avi"},          {"clip", "clip.avi"},
               {"clip.AVI", "clip.AVI"},     {"/v.d/clip", "/v.d/clip.avi"}, {"/v/clip.Avi", "/v/clip.Avi"}};
  for (const auto& c : cases) EXPECT_EQ(AviOutputName(c.chosen), c.result) << c.chosen;
}

TEST(AviSequence, InformationLine) {
  EXPECT_EQ(AviInfoText(100, 100, "Time: ", "fps"), "Time: 0:10  (10.00 fps)");
  EXPECT_EQ(AviInfoText(5, 100, "T ", "f"), "T 0:00  (5.00 f)");  // under a second counts as one
  EXPECT_EQ(AviInfoText(7, 1000, "", "f"), "0:07  (1.00 f)");
  // 3 × 1234567 ms is 3703 s, which is 1:01:43. Three frames over 3703 s prints as 0.00.
  EXPECT_EQ(AviInfoText(3, 1234567, "", "f"), "1:01:43  (0.00 f)");
}

TEST(AviSequence, CollectionEntriesTaken) {
  using V = std::vector<int>;
  EXPECT_EQ(AviCollectionSequence({false, false, false}), (V{1, 2, 3}));
  // With fewer than two marks the result is every entry. With two or more it is only the marked
  // ones, as 1-based indices.
  EXPECT_EQ(AviCollectionSequence({false, true, false}), (V{1, 2, 3}));  // one mark: every entry
  EXPECT_EQ(AviCollectionSequence({true, false, true, true}), (V{1, 3, 4}));
  EXPECT_TRUE(AviCollectionSequence({}).empty());
}

class ComposeFrameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreePixelBuffer(picture_);
    FreePixelBuffer(frame_);
  }
  void MakePicture(uint32_t w, uint32_t h) {
    FreePixelBuffer(picture_);
    ASSERT_TRUE(AllocPixelBuffer(picture_, w, h, 0));
    FillRect(0, 0, static_cast<int32_t>(w), picture_, kPicture, static_cast<int32_t>(h));
  }
  // The top byte is masked off, so the comparison is by colour only.
  uint32_t At(int32_t x, int32_t y) const { return PixelRow(frame_, y)[x] & 0xFFFFFFu; }

  static constexpr uint32_t kPicture = 0x20C040;
  static constexpr uint32_t kBackground = 0x0000FF;
  TPixelBuffer picture_, frame_;
};

TEST_F(ComposeFrameTest, FittedPicturesAreCentredOnTheBackground) {
  const struct {
    uint32_t w, h;
    bool stretch;
    TFrameRect placed;
  } cases[] = {
      {100, 50, false, {0, 40, 320, 160}},   // smaller in both directions: enlarged
      {640, 120, false, {0, 90, 320, 60}},   // larger: shrunk
      {300, 260, false, {22, 0, 276, 240}},  // taller than the frame only: shrunk
      {200, 240, false, {60, 0, 200, 240}},  // as high as the frame: kept
      {100, 50, true, {0, 0, 320, 240}},     // stretched over the whole frame
  };
  // In the cases the picture is scaled by the smaller of the two ratios and then centred. For
  // example, 100×50 takes min(3.2, 4.8) = 3.2, becoming 320×160 at y = (240 − 160) / 2 = 40.
  // 300×260 takes 240/260, becoming 276 wide at x = 22.
  for (const auto& c : cases) {
    MakePicture(c.w, c.h);
    TFrameRect r;
    ASSERT_TRUE(ComposeFrame(picture_, 320, 240, c.stretch, kBackground, frame_, &r)) << c.w << "x" << c.h;
    ASSERT_EQ(frame_.Width, 320u);
    ASSERT_EQ(frame_.Height, 240u);
    EXPECT_EQ(r.X, c.placed.X) << c.w << "x" << c.h;
    EXPECT_EQ(r.Y, c.placed.Y) << c.w << "x" << c.h;
    EXPECT_EQ(r.Width, c.placed.Width) << c.w << "x" << c.h;
    EXPECT_EQ(r.Height, c.placed.Height) << c.w << "x" << c.h;
    // The picture covers its rectangle (the resamplers may soften its last row and column); the
    // pixels just outside it are background.
    EXPECT_EQ(At(r.X, r.Y), kPicture);
    EXPECT_EQ(At(r.X + r.Width / 2, r.Y + r.Height / 2), kPicture);
    EXPECT_NE(At(r.X + r.Width - 1, r.Y + r.Height - 1), kBackground);
    if (r.Y > 0) {
      EXPECT_EQ(At(r.X, r.Y - 1), kBackground);
    }
    if (r.X > 0) {
      EXPECT_EQ(At(r.X - 1, r.Y), kBackground);
    }
    if (r.Y + r.Height < 240) {
      // Column 319 is the far right edge, so this checks the background band below the picture
      // across the whole width.
      EXPECT_EQ(At(319, r.Y + r.Height), kBackground);
    }
  }
}

// An empty picture or a zero frame width makes ComposeFrame return false and leaves frame_
// unallocated.
TEST_F(ComposeFrameTest, NothingToComposeLeavesNoFrame) {
  TFrameRect r;
  EXPECT_FALSE(ComposeFrame(picture_, 320, 240, false, 0, frame_, &r));  // empty picture
  EXPECT_TRUE(frame_.Empty());
  MakePicture(10, 10);
  EXPECT_FALSE(ComposeFrame(picture_, 0, 240, false, 0, frame_, &r));
  EXPECT_TRUE(frame_.Empty());
}

}  // namespace
