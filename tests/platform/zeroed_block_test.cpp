#include "platform/native/zeroed_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uintptr_t kHugePage = platform::kHugePageBytes;

// The start and end of the mapping of this process that holds `address` (0, 0 when none).
void MappingOf(const void* address, uintptr_t& start, uintptr_t& end) {
  start = end = 0;
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &a, &b) == 2 && a <= at && at < b) {
      start = static_cast<uintptr_t>(a);
      end = static_cast<uintptr_t>(b);
      return;
    }
  }
}

}  // namespace

// A large block is a mapping of its own starting on a huge page. It ends on one too where the unused
// part is at most a quarter of the block, or the block is under one huge page: a tail short of a
// huge page faults in 4 KB pages.
TEST(ZeroedBlock, LargeBlocksLieOnWholeHugePagesWhereLittleIsWasted) {
  struct Case {
    size_t Size;
    bool WholePages;
  };
  const Case cases[] = {
      {6000000, true},     // 1500 x 1000 pixels: 5.7 MB in a 6 MB mapping
      {8073216, true},     // a 1920 x 1051 display
      {24000000, true},    // 3000 x 2000 pixels
      {2200000, false},    // rounding up would nearly double it
      {1500000, true},     // 750 x 500 pixels (a 1/8 preview of 24 MP): one huge page
      {size_t{1} << 20, true},  // the smallest block that is mapped
      {size_t{4} << 20, false},  // the header alone goes past 4 MB: 2 MB more would waste half
  };
  for (const Case& c : cases) {
    auto* block = static_cast<uint8_t*>(platform::AllocZeroedBlock(c.Size));
    ASSERT_NE(block, nullptr) << c.Size;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[c.Size - 1], 0);
    block[c.Size - 1] = 1;  // the whole block is writable
    uintptr_t start = 0, end = 0;
    MappingOf(block, start, end);
    ASSERT_NE(end, 0u) << c.Size;
    EXPECT_EQ(start % kHugePage, 0u) << c.Size;
    EXPECT_GE(end, reinterpret_cast<uintptr_t>(block) + c.Size) << c.Size;
    EXPECT_EQ((end - start) % kHugePage == 0, c.WholePages) << c.Size << " maps " << (end - start);
    platform::FreeZeroedBlock(block);
  }
}

// The preparation shared by threads covers the range once, whoever takes which step, and leaves
// what the memory holds as it was (a window's store may already hold pixels). Odd, unaligned
// ranges included; an empty range has no step.
TEST(ZeroedBlock, APreparationSharedByThreadsKeepsTheContents) {
  for (const size_t size : {size_t{1}, size_t{5000}, (size_t{8} << 20) + 123}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> block(size + 7);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + 7);
    const std::vector<uint8_t> before = block;
    platform::TFreshMemoryPreparation preparation(block.data() + 3, size);
    std::thread helper([&] {
      while (preparation.Step()) {
      }
    });
    while (preparation.Step()) {
    }
    helper.join();
    EXPECT_FALSE(preparation.Step());
    EXPECT_EQ(block, before);
  }
  platform::TFreshMemoryPreparation none(nullptr, 100);
  EXPECT_FALSE(none.Step());
}
