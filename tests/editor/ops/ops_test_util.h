// Small picture helpers shared by the editor operation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "imaging/pixel_buffer.h"

namespace opstest {

// Owns a pixel buffer for the length of a test.
class Picture {
 public:
  Picture() = default;
  // Allocates w × h and writes fill into every pixel through At, so the picture starts in a known
  // state.
  Picture(uint32_t w, uint32_t h, uint32_t fill = 0) {
    EXPECT_TRUE(AllocPixelBuffer(buf, w, h, 10));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) At(x, y) = fill;
  }
  // Frees the buffer. Copying is deleted so that the buffer is freed only once.
  ~Picture() { FreePixelBuffer(buf); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // There is no bounds check, so x and y must lie inside the buffer.
  uint32_t& At(uint32_t x, uint32_t y) { return PixelRow(buf, static_cast<int32_t>(y))[x]; }
  uint32_t At(uint32_t x, uint32_t y) const { return PixelRow(buf, static_cast<int32_t>(y))[x]; }
  // Copies the first Width × Height 32-bit words of the pixel memory, a snapshot to compare
  // against later.
  std::vector<uint32_t> Pixels() const {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(buf.Pixels);
    return std::vector<uint32_t>(p, p + size_t(buf.Width) * buf.Height);
  }
  // A fixed seed gives the same pixels on every run, and mask clears unwanted bits.
  void Randomise(uint32_t seed, uint32_t mask = 0xFFFFFFFFu) {
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < buf.Height; ++y)
      for (uint32_t x = 0; x < buf.Width; ++x) At(x, y) = rng() & mask;
  }

  TPixelBuffer buf;
};

// Packs red into bits 16–23, green into 8–15 and blue into 0–7, leaving the top byte zero.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return b | g << 8 | r << 16; }
constexpr uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t Blue(uint32_t p) { return p & 0xFF; }
constexpr uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

}  // namespace opstest
