// Zero-filled memory blocks for pictures. Blocks of 1 MB and more are mapped straight from the
// system and marked for transparent huge pages, so filling a 100 MB picture costs a few hundred
// page faults instead of tens of thousands; small blocks come from the ordinary heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

// A zero-filled block of at least `size` bytes, aligned to 16 bytes; nullptr when the memory is
// not to be had.
void* AllocZeroedBlock(size_t size);
// Releases a block of AllocZeroedBlock; nothing for nullptr.
void FreeZeroedBlock(void* block);

// The size of a huge page: what the mappings below are aligned to.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// A zero-filled private mapping of `length` bytes (a multiple of 4 KB) starting on a huge-page
// boundary and marked for huge pages, for munmap(p, length) to release; nullptr when it cannot be
// had. Only the whole aligned huge pages of a mapping get them: the rest faults in 4 KB pages.
void* MapOnHugePages(size_t length);

// For memory allocated elsewhere (a window's backing store) that is about to be filled whole: the
// whole huge pages inside address .. address + size are backed by huge pages where the system
// offers them, and the rest is faulted in at once rather than one small page at each first touch.
// The contents are not changed; without these features it does nothing.
void PrepareFreshMemory(const void* address, size_t size);

// PrepareFreshMemory in steps that threads can share: each Step() prepares the next part nobody
// has taken yet and returns false once none is left, so a thread that needs the memory ready can
// take over what a helper thread has not got to. The huge pages are asked for at construction.
class TFreshMemoryPreparation {
 public:
  TFreshMemoryPreparation(const void* address, size_t size);
  bool Step();
  // Steps until none is left (what PrepareFreshMemory does).
  void StepAll();
  // Steps until none is left, on a helper thread that gives way to the work it prepares for: while
  // it runs, it is counted in HelpersPreparingMemory().
  void StepAllAsHelper();

 private:
  uintptr_t end_ = 0;
  uintptr_t first_ = 0, last_ = 0;  // the memory itself, within the pages from next_ to end_
  std::atomic<uintptr_t> next_{0};
};

// How many helper threads are in StepAllAsHelper now: a decoder that counts the machine's running
// threads to tell whether a core is spare leaves these out, since they only prepare for it.
unsigned HelpersPreparingMemory();

// Bytes of blocks held now, and the most held at once since ResetZeroedBlockPeak(): what tests
// and benchmarks read to bound the picture memory an operation needs.
size_t ZeroedBlockBytesInUse();
size_t ZeroedBlockPeakBytes();
void ResetZeroedBlockPeak();

}  // namespace platform
