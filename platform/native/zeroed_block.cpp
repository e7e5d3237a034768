#include "platform/native/zeroed_block.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// Every block starts with this header; the caller's memory follows it.
struct alignas(16) Header {
  uint32_t Magic;
  uint32_t Mapped;  // 1: the block is a mapping of MapSize bytes starting at MapBase
  size_t MapSize;
  void* MapBase;
  uint64_t Size;  // the size asked for
};
static_assert(sizeof(Header) % 16 == 0);

constexpr uint32_t kMagic = 0x4F52564Du;
// From 1 MB on, a block is mapped: one huge page costs less to fault in and clear than the 256 or
// more small pages it replaces (on a virtual machine whose first touch of a small page costs
// microseconds, by far), for at most as much memory again as the block holds.
constexpr size_t kMapThreshold = size_t{1} << 20;
constexpr size_t kHugePage = kHugePageBytes;

std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};

void Count(size_t size) {
  const size_t now = g_inUse.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

void* MapOnHugePages(size_t length) {
#if defined(__linux__)
  if (length == 0 || length % 4096 != 0 || length > SIZE_MAX - kHugePage) return nullptr;
  // Map with room to align the start to a huge-page boundary, then give back head and tail.
  const size_t span = length + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
  const size_t head = aligned - base;
  if (head > 0) munmap(raw, head);
  const size_t tail = span - head - length;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
#else
  (void)length;
  return nullptr;
#endif
}

namespace {

constexpr uintptr_t kPage = 4096;

void AskForHugePages([[maybe_unused]] uintptr_t start, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1), end = (start + size) & ~(kHugePage - 1);
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

// The whole pages from .. to made present, and each touched once inside first .. last, the
// memory itself (the first and the last page may hold other objects' bytes, which are not read).
void MakePresent([[maybe_unused]] uintptr_t from, [[maybe_unused]] uintptr_t to,
                 [[maybe_unused]] uintptr_t first, [[maybe_unused]] uintptr_t last) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Every page made present and writable in one call (Linux 5.14); an older kernel refuses it and
  // the pages fault in as they are touched.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  // Where guest memory is mapped lazily beneath the system (virtual machines with shadow page
  // tables), a populated page still costs about as much as a fault at its first touch, from
  // whichever thread: one read of each page pays that here, where the caller chose to.
  for (uintptr_t page = from; page < to; page += kPage) {
    const uintptr_t at = std::max(page, first);
    if (at < last) (void)*reinterpret_cast<const volatile uint8_t*>(at);
  }
#endif
}

bool ValidRange(const void* address, size_t size) {
  const auto start = reinterpret_cast<uintptr_t>(address);
  return address && size > 0 && start <= UINTPTR_MAX - size - kPage;
}

}  // namespace

void PrepareFreshMemory(const void* address, size_t size) { TFreshMemoryPreparation(address, size).StepAll(); }

TFreshMemoryPreparation::TFreshMemoryPreparation(const void* address, size_t size) {
  if (!ValidRange(address, size)) return;
  const auto start = reinterpret_cast<uintptr_t>(address);
  AskForHugePages(start, size);
  next_ = start & ~(kPage - 1);
  end_ = (start + size + kPage - 1) & ~(kPage - 1);
  first_ = start;
  last_ = start + size;
}

namespace {
std::atomic<unsigned> g_preparingHelpers{0};
}  // namespace

unsigned HelpersPreparingMemory() { return g_preparingHelpers.load(std::memory_order_relaxed); }

void TFreshMemoryPreparation::StepAll() {
  while (Step()) {
  }
}

void TFreshMemoryPreparation::StepAllAsHelper() {
  g_preparingHelpers.fetch_add(1, std::memory_order_relaxed);
  StepAll();
  g_preparingHelpers.fetch_sub(1, std::memory_order_relaxed);
}

bool TFreshMemoryPreparation::Step() {
  // A step is short (a quarter of a megabyte) so that a thread taking over waits little for the
  // step another thread is in.
  constexpr uintptr_t kStep = 64 * kPage;
  const uintptr_t from = next_.fetch_add(kStep, std::memory_order_relaxed);
  if (from >= end_) return false;
  MakePresent(from, std::min(from + kStep, end_), first_, last_);
  return true;
}

size_t ZeroedBlockBytesInUse() { return g_inUse.load(std::memory_order_relaxed); }
size_t ZeroedBlockPeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void ResetZeroedBlockPeak() { g_peak.store(ZeroedBlockBytesInUse(), std::memory_order_relaxed); }

void* AllocZeroedBlock(size_t size) {
  if (size > SIZE_MAX - sizeof(Header) - 2 * kHugePage) return nullptr;
#if defined(__linux__)
  if (size >= kMapThreshold) {
    const size_t want = size + sizeof(Header);
    // Only whole huge pages of the mapping get them; a tail short of one faults in 4 KB pages,
    // each dearer than clearing a whole huge page (on virtual machines by far). So the mapping
    // ends on a huge page where the unused part is at most a quarter of the block, and a block
    // under one huge page gets one whole.
    const size_t whole = (want + kHugePage - 1) & ~(kHugePage - 1);
    const size_t length =
        whole == kHugePage || whole - want <= want / 4 ? whole : (want + 4095) & ~size_t{4095};
    if (void* mapping = MapOnHugePages(length)) {
      const auto aligned = reinterpret_cast<uintptr_t>(mapping);
      auto* h = reinterpret_cast<Header*>(aligned);
      h->Magic = kMagic;
      h->Mapped = 1;
      h->MapSize = length;
      h->MapBase = reinterpret_cast<void*>(aligned);
      h->Size = size;
      Count(size);
      return h + 1;
    }
    // Fall back to the heap below.
  }
#endif
  auto* h = static_cast<Header*>(std::calloc(1, size + sizeof(Header)));
  if (!h) return nullptr;
  h->Magic = kMagic;
  h->Mapped = 0;
  h->Size = size;
  Count(size);
  return h + 1;
}

void FreeZeroedBlock(void* block) {
  if (!block) return;
  Header* h = static_cast<Header*>(block) - 1;
  g_inUse.fetch_sub(static_cast<size_t>(h->Size), std::memory_order_relaxed);
#if defined(__linux__)
  if (h->Mapped) {
    munmap(h->MapBase, h->MapSize);
    return;
  }
#endif
  std::free(h);
}

}  // namespace platform
