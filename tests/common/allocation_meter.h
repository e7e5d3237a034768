// Measures the memory an operation allocates: the most held at once, above what was held when
// measuring began, of the heap (malloc and everything built on it, counted by replacing malloc in
// the test program that links allocation_meter.cpp) plus the picture blocks of
// platform/native/zeroed_block.h (large ones are mapped straight from the system, not malloc'd).
// Small picture blocks come from the heap and count twice: the figure is an upper bound.
//
// Under AddressSanitizer malloc belongs to the sanitizer and cannot be replaced: HeapCounted()
// is then false and only the picture blocks are measured.
#pragma once

#include <cstddef>

namespace orvtest {

bool HeapCounted();

class AllocationMeter {
 public:
  AllocationMeter();
  // The most bytes held at once since construction, above what was held then.
  size_t PeakBytes() const;

 private:
  long long heapStart_;
  size_t blocksStart_;
};

}  // namespace orvtest
