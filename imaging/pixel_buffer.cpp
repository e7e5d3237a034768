#include "imaging/pixel_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

uint32_t CurrentPixel = 0;

namespace {
bool g_fastPath = DetectFastPath();
}

bool DetectFastPath() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64)
  return true;
#else
  return false;
#endif
}

bool FastPathAvailable() { return g_fastPath; }
void SetFastPathAvailable(bool on) { g_fastPath = on; }

bool AllocPixelBuffer(TPixelBuffer& buffer, uint32_t width, uint32_t height, int32_t headroom) {
  buffer.Width = 0;
  buffer.Height = 0;
  buffer.Pixels = nullptr;
  buffer.DataSize = 0;
  buffer.Block = nullptr;
  if (width > 0xFFFF || height > 0xFFFF || headroom < 0) return false;
  const uint64_t size = static_cast<uint64_t>(width) * height * 4 + static_cast<uint64_t>(headroom);
  if (size > 0x7FFFFFFFull - 33) return false;
  void* block = std::calloc(1, static_cast<size_t>(size) + 33);
  if (!block) return false;
  auto addr = reinterpret_cast<uintptr_t>(block);
  buffer.Width = width;
  buffer.Height = height;
  buffer.DataSize = static_cast<int32_t>(size);
  buffer.Block = block;
  buffer.Pixels = reinterpret_cast<uint8_t*>((addr + 31) & ~uintptr_t{31});
  return true;
}

void FreePixelBuffer(TPixelBuffer& buffer) {
  if (buffer.Block) {
    std::free(buffer.Block);
    buffer.Block = nullptr;
  }
}

void GetPixel(const TPixelBuffer& buffer, int32_t x, int32_t y) {
  std::memcpy(&CurrentPixel, PixelAddress(buffer, x, y), 4);
}

void SetPixel(TPixelBuffer& buffer, int32_t x, int32_t y) {
  std::memcpy(PixelAddress(buffer, x, y), &CurrentPixel, 4);
}

bool DuplicateBuffer(const TPixelBuffer& source, TPixelBuffer& target) {
  if (!AllocPixelBuffer(target, source.Width, source.Height, 10)) return false;
  if (source.Pixels)
    std::memcpy(target.Pixels, source.Pixels, static_cast<size_t>(source.Width) * source.Height * 4);
  return true;
}
