/*
 * Keeps a process-wide pixel limit and a per-thread record of the last refusal. Each failing check
 * returns false through Refuse, which stores the reason and the declared size for
 * LastDecodeRefusal.
 */
#include "imaging/decode_limits.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_pixelLimit{kDefaultDecodedPixelLimit};
thread_local TDecodeRefusalInfo t_refusal;

// Returns false so that a failing check can simply return its result.
bool Refuse(TDecodeRefusal reason, uint64_t width, uint64_t height) {
  t_refusal = {reason, width, height};
  return false;
}

}  // namespace

void SetDecodedPixelLimit(uint64_t pixels) { g_pixelLimit.store(pixels, std::memory_order_relaxed); }
uint64_t DecodedPixelLimit() { return g_pixelLimit.load(std::memory_order_relaxed); }

bool AdmitPictureSize(uint64_t width, uint64_t height) {
  // A limit of 0 disables this check.
  const uint64_t limit = DecodedPixelLimit();
  // Sides come from 32-bit fields, so the product cannot overflow.
  if (limit != 0 && width * height > limit) return Refuse(TDecodeRefusal::PixelLimit, width, height);
  return true;
}

bool DataCanDescribe(uint64_t width, uint64_t height, uint64_t dataBytes, uint64_t maxPixelsPerByte) {
  const uint64_t pixels = width * height;
  if (pixels <= kDataRuleFloorPixels) return true;
  // E.g. a 2048 x 2048 JPEG is 4,194,304 pixels and needs at least 4,194,304 / 1024 = 4096 bytes.
  if (dataBytes >= pixels / maxPixelsPerByte) return true;
  return Refuse(TDecodeRefusal::BeyondTheData, width, height);
}

TDecodeRefusalInfo LastDecodeRefusal() { return t_refusal; }
void ClearDecodeRefusal() { t_refusal = {}; }
