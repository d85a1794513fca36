// First-fit allocator over a range of units: bytes of the data-segment heap, or paragraphs
// of the DOS block arena. The bookkeeping lives outside emulated memory, so a program
// poking bytes cannot corrupt it.
#pragma once

#include <cstdint>
#include <map>

namespace qz {

class RangeAllocator {
 public:
  // Units [first, end); every request is rounded up to a multiple of `granule`.
  RangeAllocator(uint32_t first, uint32_t end, uint32_t granule);

  // Start of a new block of `size` units, or 0 when nothing fits (0 is never a start).
  uint32_t allocate(uint32_t size);
  // Frees the block starting at `start`; false when no block starts there.
  bool release(uint32_t start);
  // Size of the block at `start`, 0 when there is none.
  uint32_t block_size(uint32_t start) const;

  uint32_t total_free() const;
  uint32_t largest_free() const;

 private:
  uint32_t granule_;
  std::map<uint32_t, uint32_t> free_;  // start -> size, neighbours always merged
  std::map<uint32_t, uint32_t> used_;  // start -> size
};

}  // namespace qz
