/*
 * When the program is not built with AddressSanitizer, this file replaces the C allocation
 * functions with wrappers that call glibc's __libc_ entry points and keep a running total of live
 * heap bytes and its peak, sized by malloc_usable_size. AllocationMeter records the live heap
 * total and the picture-block usage at construction and restarts both peaks from there. PeakBytes
 * subtracts those starting figures from the peaks. The two atomic counters are shared by every
 * meter.
 */
#include "tests/common/allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/native/zeroed_block.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer supplies malloc, so the wrappers below are left out and both heap counters stay at
// zero.
#define ORV_HEAP_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_HEAP_COUNTED 0
#endif
#endif
#ifndef ORV_HEAP_COUNTED
#define ORV_HEAP_COUNTED 1
#endif

namespace {

std::atomic<long long> g_heapLive{0};
std::atomic<long long> g_heapPeak{0};

// Counts the usable size, which can exceed the requested one. A failed exchange reloads peak, so
// the loop ends once peak is at least now: two threads reaching 100 and 120 leave 120.
[[maybe_unused]] void* Note(void* p) {
  if (!p) return p;
  const long long size = static_cast<long long>(malloc_usable_size(p));
  const long long now = g_heapLive.fetch_add(size, std::memory_order_relaxed) + size;
  long long peak = g_heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

[[maybe_unused]] void Forget(void* p) {
  if (p) g_heapLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

#if ORV_HEAP_COUNTED
// glibc's own allocator under its exported names; every allocation of the program passes here.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) { return Note(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Note(__libc_calloc(count, size)); }
void free(void* p) {
  Forget(p);
  __libc_free(p);
}
void* realloc(void* p, size_t size) {
  // The old size is read before the call because p may be released by it; subtracting it and then
  // noting q counts a moved or resized block once, at its new size.
  const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, size);
  if (!q) return q;  // p is unchanged (or was freed by a zero size: not counted again)
  g_heapLive.fetch_sub(before, std::memory_order_relaxed);
  return Note(q);
}
void* memalign(size_t alignment, size_t size) { return Note(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return Note(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  // Alignment must be a power of two and a multiple of the pointer size: 24 fails the second test.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = Note(__libc_memalign(alignment, size));
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) { return Note(__libc_memalign(4096, size)); }
// Rounds the size up to a multiple of 4096, so 5000 becomes 8192.
void* pvalloc(size_t size) { return Note(__libc_memalign(4096, (size + 4095) & ~size_t{4095})); }
}
#endif

namespace orvtest {

bool HeapCounted() { return ORV_HEAP_COUNTED != 0; }

AllocationMeter::AllocationMeter()
    : heapStart_(g_heapLive.load(std::memory_order_relaxed)),
      blocksStart_(platform::ZeroedBlockBytesInUse()) {
  // Restarting the peak at the live figure makes later growth relative to this meter; constructing
  // another meter resets it for this one too.
  g_heapPeak.store(heapStart_, std::memory_order_relaxed);
  platform::ResetZeroedBlockPeak();
}

size_t AllocationMeter::PeakBytes() const {
  const long long heap = g_heapPeak.load(std::memory_order_relaxed) - heapStart_;
  const size_t blocks = platform::ZeroedBlockPeakBytes() - blocksStart_;
  return (heap > 0 ? static_cast<size_t>(heap) : 0) + blocks;
}

}  // namespace orvtest
