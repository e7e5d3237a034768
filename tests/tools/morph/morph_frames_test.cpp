/*
 * Tests the frame-output helpers and the loop that renders and hands out morph frames: the last
 * frame number, zero-padded frame file names, the output-folder check and the remaining-time text.
 * The loop tests prepare a small morph and drive RunFrameLoop through its hooks. They check that
 * frames come out in order and in batches. They check that each delivered frame matches a single
 * RenderFrame, and that a stop request or a refused delivery ends the loop.
 */
#include "tools/morph/morph_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/common/test_support.h"

namespace {

// The cases show the count clamped to at least 1 and the result capped at 255: 0 gives 3, 10 gives
// 12, and 254 gives 255 like 253 does.
TEST(MorphFrames, LastFrameNumberIsTwoMoreThanTheClampedCount) {
  const std::vector<std::tuple<uint32_t, uint32_t>> cases = {
      {10, 12}, {1, 3}, {0, 3}, {253, 255}, {254, 255}};
  for (const auto& [n, last] : cases) EXPECT_EQ(LastFrameNumber(n), last) << n;
}

TEST(MorphFrames, FrameNamesArePaddedToThreeDigits) {
  EXPECT_EQ(FrameName(1), "frame_001");
  EXPECT_EQ(FrameName(10), "frame_010");
  EXPECT_EQ(FrameName(255), "frame_255");
  // Padding is a minimum width, so 1000 keeps all four digits.
  EXPECT_EQ(FrameName(1000), "frame_1000");
  // No second slash is added after a trailing one, and the extension comes out lower-cased.
  EXPECT_EQ(FrameFilePath("/tmp/out/", 7, "BMP"), "/tmp/out/frame_007.bmp");
  EXPECT_EQ(FrameFilePath("/tmp/out", 12, "jpg"), "/tmp/out/frame_012.jpg");
}

TEST(MorphFrames, UsableFolderMustExist) {
  orvtest::TempDir dir;
  EXPECT_TRUE(UsableFrameFolder(dir.path().string()));
  EXPECT_FALSE(UsableFrameFolder(""));
  EXPECT_FALSE(UsableFrameFolder((dir.path() / "missing").string()));
  orvtest::WriteBytes(dir.path() / "file", {1});
  // An existing path that is a regular file is refused just like a missing one.
  EXPECT_FALSE(UsableFrameFolder((dir.path() / "file").string()));
}

// The text is the previous frame's time times the frames still to render (total − k + 1), in
// seconds. It is shown as m:ss, or h:mm:ss from an hour on, and a negative time gives 0:00.
TEST(MorphFrames, RemainingTimeFollowsThePreviousFrame) {
  // previous frame ms, k, total → text
  const std::vector<std::tuple<int64_t, uint32_t, uint32_t, const char*>> cases = {
      {1500, 2, 12, "0:16"},       // 1500 × 11 div 1000
      {999, 12, 12, "0:00"},       // 999 × 1 div 1000
      {6000, 2, 12, "1:06"},       // 66 s
      {400000, 2, 12, "1:13:20"},  // 4400 s
      {-5, 2, 3, "0:00"},
  };
  for (const auto& [ms, k, total, text] : cases) EXPECT_EQ(RemainingFramesText(ms, k, total), text) << ms;
}

// A small prepared morph between two flat pictures.
struct SmallRun {
  TPixelBuffer P1, P2;
  MorphMesh M1, M2;
  MorphRun Run;
  // Prepare makes frames + 2 frames in all: 3 gives 5 and 5 gives 7.
  explicit SmallRun(uint32_t frames, uint32_t supersampling = 1) {
    AllocPixelBuffer(P1, 40, 30, 10);
    AllocPixelBuffer(P2, 40, 30, 10);
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 40; ++x) {
        // Both pictures are coloured by position, so a wrongly warped frame changes pixel values.
        PixelRow(P1, y)[x] = (x * 6) << 16 | (y * 8);
        PixelRow(P2, y)[x] = (y * 8) << 8 | 200;
      }
    DefaultMesh(M1, 40, 30);
    DefaultMesh(M2, 40, 30);
    // Moving one inner result node makes the two meshes differ, so the middle frames really warp.
    M2.At(1, 1) = MakeNode(25, 10);
    MorphRunInput in;
    in.Source = &P1;
    in.SourceMesh = &M1;
    in.Result = &P2;
    in.ResultMesh = &M2;
    in.Frames = frames;
    in.Supersampling = supersampling;
    EXPECT_EQ(Run.Prepare(in), MorphRunStatus::Ready);
  }
  ~SmallRun() {
    FreePixelBuffer(P1);
    FreePixelBuffer(P2);
  }
};

bool SamePixels(const TPixelBuffer& a, const TPixelBuffer& b) {
  if (a.Width != b.Width || a.Height != b.Height) return false;
  for (uint32_t y = 0; y < a.Height; ++y)
    if (std::memcmp(PixelRow(a, y), PixelRow(b, y), size_t{a.Width} * 4) != 0) return false;
  return true;
}

TEST(MorphFrames, LoopDeliversEveryFrameInOrderAsRenderFrameMakesIt) {
  for (uint32_t supersampling : {1u, 2u}) {
    SmallRun s(3, supersampling);
    std::vector<uint32_t> order, starting;
    std::vector<TPixelBuffer> kept;
    int waits = 0;
    MorphFrameLoopHooks hooks;
    hooks.FrameStarting = [&](uint32_t k, uint32_t total, const std::string& remaining) {
      EXPECT_EQ(total, 5u);
      // Frame 1 has no previous frame time, so its remaining text is empty.
      EXPECT_EQ(remaining.empty(), k == 1);
      starting.push_back(k);
    };
    hooks.Deliver = [&](uint32_t k, TPixelBuffer& frame) {
      order.push_back(k);
      kept.push_back(frame);
      // Clearing the buffer takes the frame over, so the loop won't free it and the test frees the
      // kept copy.
      frame = TPixelBuffer{};  // taken
      return true;
    };
    hooks.Wait = [&](const std::function<bool()>& finished) {
      ++waits;
      while (!finished()) std::this_thread::yield();
    };
    const MorphFrameLoopResult r = RunFrameLoop(s.Run, 2, hooks);
    EXPECT_EQ(r.Done, 5u);
    EXPECT_FALSE(r.Stopped || r.Failed);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(starting, order);
    // With a batch size of 2, five frames need three waits.
    EXPECT_EQ(waits, 3);  // batches 1–2, 3–4, 5
    for (uint32_t k = 1; k <= 5; ++k) {
      MorphFrame one;
      ASSERT_TRUE(s.Run.RenderFrame(k, one));
      EXPECT_TRUE(SamePixels(one.Picture, kept[k - 1])) << "frame " << k << " F " << supersampling;
      if (one.OwnedByCaller) FreePixelBuffer(one.Picture);
      FreePixelBuffer(kept[k - 1]);
    }
  }
}

TEST(MorphFrames, StopAndRefusedDeliveryEndTheLoop) {
  SmallRun s(5);  // 7 frames
  {
    int asked = 0;
    MorphFrameLoopHooks hooks;
    // StopRequested is asked before each frame, and the fourth ask returns true, so three frames
    // are done.
    hooks.StopRequested = [&] { return ++asked > 3; };  // before 1, before 2, before 3 → stop at 4
    hooks.Deliver = [](uint32_t, TPixelBuffer&) { return true; };
    const MorphFrameLoopResult r = RunFrameLoop(s.Run, 2, hooks);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Done, 3u);
  }
  {
    MorphFrameLoopHooks hooks;
    // A refused delivery counts as a stop, not a failure, and only frame 1 counts as done.
    hooks.Deliver = [](uint32_t k, TPixelBuffer&) { return k != 2; };
    const MorphFrameLoopResult r = RunFrameLoop(s.Run, 2, hooks);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Done, 1u);
  }
}

}  // namespace
