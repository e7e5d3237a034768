#include "imaging/pixel_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PixelBuffer, AllocationIsAlignedZeroedAndSized) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, 3, 2, 8));
  EXPECT_EQ(b.DataSize, 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Pixels) % 32, 0u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b.Pixels[i], 0) << i;
  FreePixelBuffer(b);
  EXPECT_EQ(b.Block, nullptr);
  FreePixelBuffer(b);  // a second free releases nothing
}

TEST(PixelBuffer, OversizedAllocationIsRefusedAsEmpty) {
  TPixelBuffer b;
  EXPECT_FALSE(AllocPixelBuffer(b, 65535, 65535, 0));
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(AllocPixelBuffer(b, 70000, 1, 0));
  EXPECT_TRUE(b.Empty());
}
