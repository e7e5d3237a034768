/*
 * Tests the slideshow's stepping and layout helpers as plain functions: BuildRandomOrder,
 * NextSlide with its RandomCursor, CanStep, PanPositions, FullScreenCycle and NextSide. Each
 * random test seeds its own std::mt19937, so every run takes the same steps.
 */
#include "browser/slideshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace slideshow;

TEST(Slideshow, RandomOrderHoldsEveryNumberOnce) {
  std::mt19937 rng(7);
  for (int32_t k : {1, 5, 24, 25, 26, 200}) {
    for (int rep = 0; rep < 20; ++rep) {
      // The range 3 to 3 + k - 1 holds k numbers; once sorted, the slots must read 3, 4, ..., so
      // each number appears exactly once.
      auto slots = BuildRandomOrder(3, 3 + k - 1, rng);
      ASSERT_EQ(slots.size(), static_cast<size_t>(k));
      std::vector<int32_t> sorted = slots;
      std::sort(sorted.begin(), sorted.end());
      for (int32_t i = 0; i < k; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], 3 + i) << "k=" << k;
    }
  }
}

TEST(Slideshow, RandomStepsNeverRepeatThePictureOnScreen) {
  std::mt19937 rng(11);
  RandomCursor cursor;
  int32_t current = 1;
  std::set<int32_t> seen;
  for (int i = 0; i < 500; ++i) {
    // Over 500 steps among 1 to 5, each step must differ from the picture just shown, and all five
    // pictures must come up.
    Step s = NextSlide(Order::Random, false, current, 1, 5, cursor, rng);
    ASSERT_FALSE(s.Stop);
    ASSERT_NE(s.Number, current);
    ASSERT_GE(s.Number, 1);
    ASSERT_LE(s.Number, 5);
    seen.insert(s.Number);
    current = s.Number;
  }
  EXPECT_EQ(seen.size(), 5u);
  // A single picture cannot avoid itself; the step must still end.
  RandomCursor one;
  // With first and last both 4, the step can only give 4 again.
  EXPECT_EQ(NextSlide(Order::Random, false, 4, 4, 4, one, rng).Number, 4);
}

TEST(Slideshow, ForwardAndBackwardStopOrLoopAtTheEnds) {
  std::mt19937 rng(1);
  RandomCursor c;
  struct Case {
    Order order;
    bool loop;
    int32_t current;
    bool stop;
    int32_t number;
  } cases[] = {
      {Order::Forward, false, 3, false, 4}, {Order::Forward, false, 5, true, 0},
      {Order::Forward, true, 5, false, 1},  {Order::Backward, false, 2, false, 1},
      {Order::Backward, false, 1, true, 0}, {Order::Backward, true, 1, false, 5},
  };
  for (const auto& t : cases) {
    Step s = NextSlide(t.order, t.loop, t.current, 1, 5, c, rng);
    EXPECT_EQ(s.Stop, t.stop);
    if (!t.stop) {
      EXPECT_EQ(s.Number, t.number);
    }
    // CanStep must agree with NextSlide: it is false just where the step stops.
    EXPECT_EQ(CanStep(t.order, t.loop, t.current, 1, 5), !t.stop);
  }
}

TEST(Slideshow, PanPositionsEndExactlyAtTheEnd) {
  // Steps of 2 over a length of 7 give 2, 4 and 6, then a last step to 7; a length of 6 ends
  // exactly at 6, and a length of 0 gives nothing.
  EXPECT_EQ(PanPositions(7, 2), (std::vector<int32_t>{2, 4, 6, 7}));
  EXPECT_EQ(PanPositions(6, 2), (std::vector<int32_t>{2, 4, 6}));
  EXPECT_TRUE(PanPositions(0, 2).empty());
  // A step of 0 still moves: each position from 1 to 3 is listed.
  EXPECT_EQ(PanPositions(3, 0), (std::vector<int32_t>{1, 2, 3}));
}

TEST(Slideshow, FullScreenCycleGoesOneTwoOneZero) {
  FullScreenCycle fs;
  std::vector<int32_t> states;
  for (int i = 0; i < 8; ++i) states.push_back(fs.Next());
  // Each Next call moves to the next state in the repeating sequence 1, 2, 1, 0.
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 1, 0, 1, 2, 1, 0}));
  // Restored by the user while in state 1: full screen is entered anew.
  FullScreenCycle restored;
  restored.Next();
  // Next(false) from state 1 gives 1 again instead of moving on to 2.
  EXPECT_EQ(restored.Next(false), 1);
  EXPECT_EQ(restored.Next(), 2);
}

TEST(Slideshow, ToolbarSidesCycle) {
  Side s = Side::Top;
  // After Left, three more steps return to Top, so four sides make up the cycle.
  s = NextSide(s);
  EXPECT_EQ(s, Side::Left);
  s = NextSide(NextSide(NextSide(s)));
  EXPECT_EQ(s, Side::Top);
}
