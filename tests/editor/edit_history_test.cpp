/*
 * Tests the undo history: Record stores a picture with its name, Undo and Redo swap the stored one
 * with the caller's current one, and a new record after an undo clears the redo side. The size
 * bound keeps the larger of a minimum step count and a byte budget.
 */
#include "editor/edit_history.h"

#include <gtest/gtest.h>

namespace {

TPixelBuffer Filled(uint32_t w, uint32_t h, uint32_t colour) {
  TPixelBuffer b;
  EXPECT_TRUE(AllocPixelBuffer(b, w, h, 8));
  FillRect(0, 0, static_cast<int32_t>(w), b, colour, static_cast<int32_t>(h));
  return b;
}

// The 24-bit colour of the top-left pixel; the top byte is masked off.
uint32_t At(const TPixelBuffer& b) { return PixelRow(b, 0)[0] & 0xFFFFFF; }

TEST(EditHistory, UndoAndRedoExchangePicturesAndNames) {
  TEditHistory history;
  TPixelBuffer current = Filled(4, 4, 0x111111);
  std::string name = "a.jpg";
  ASSERT_TRUE(history.Record(current, name));
  FreePixelBuffer(current);
  current = Filled(2, 3, 0x222222);
  name = "clipboard";
  // Undo hands back the recorded 4 x 4 picture and keeps the 2 x 3 one for Redo.
  ASSERT_TRUE(history.Undo(current, name));
  EXPECT_EQ(At(current), 0x111111u);
  EXPECT_EQ(current.Width, 4u);
  EXPECT_EQ(name, "a.jpg");
  EXPECT_TRUE(history.CanRedo());
  ASSERT_TRUE(history.Redo(current, name));
  EXPECT_EQ(At(current), 0x222222u);
  EXPECT_EQ(current.Height, 3u);
  EXPECT_EQ(name, "clipboard");
  EXPECT_FALSE(history.Redo(current, name));
  // A new change after undoing drops what could be redone.
  ASSERT_TRUE(history.Undo(current, name));
  ASSERT_TRUE(history.Record(current, name));
  EXPECT_FALSE(history.CanRedo());
  // Only the re-recorded 4 x 4 picture is held: 16 pixels at 4 bytes each.
  EXPECT_EQ(history.Bytes(), 4u * 4 * 4);
  FreePixelBuffer(current);
}

TEST(EditHistory, BoundIsTheLargerOfStepsAndBudget) {
  // 10 x 10 pictures take 400 bytes; a budget of 1000 bytes with at least 3 steps keeps 3.
  TEditHistory history(3, 1000);
  TPixelBuffer pic = Filled(10, 10, 0);
  for (uint32_t i = 0; i < 6; ++i) {
    FillRect(0, 0, 10, pic, i, 10);
    ASSERT_TRUE(history.Record(pic, std::to_string(i)));
  }
  EXPECT_EQ(history.UndoCount(), 3u);
  // This is 200 bytes over budget, so the minimum step count wins over the budget.
  EXPECT_EQ(history.Bytes(), 1200u);
  std::string name;
  ASSERT_TRUE(history.Undo(pic, name));
  EXPECT_EQ(name, "5");
  // A generous budget keeps every step beyond the minimum.
  TEditHistory roomy(2, 1 << 20);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(roomy.Record(pic, ""));
  // 12 x 400 = 4800 bytes is far under 1 MiB; an empty buffer is refused.
  EXPECT_EQ(roomy.UndoCount(), 12u);
  EXPECT_FALSE(roomy.Record(TPixelBuffer{}, ""));
  FreePixelBuffer(pic);
}

}  // namespace
