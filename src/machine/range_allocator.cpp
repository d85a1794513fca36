/*
 * Keeps free and used blocks in two maps keyed by start. Allocation takes the lowest free block
 * that fits and splits off the rest; release merges the freed block with free neighbours on both
 * sides.
 */
#include "machine/range_allocator.h"

#include <algorithm>
#include <iterator>

namespace qz {

RangeAllocator::RangeAllocator(uint32_t first, uint32_t end, uint32_t granule)
    : granule_(granule == 0 ? 1 : granule) {
  // Moving a start of 0 up one granule keeps 0 free to mean failure.
  if (first == 0) first = granule_;  // 0 means failure to callers
  if (end > first) free_[first] = end - first;
}

uint32_t RangeAllocator::allocate(uint32_t size) {
  if (size == 0) size = 1;
  // With granule 16, a request of 20 becomes 32; a request of 0 becomes one granule.
  size = (size + granule_ - 1) / granule_ * granule_;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < size) continue;
    uint32_t start = it->first;
    uint32_t rest = it->second - size;
    free_.erase(it);
    if (rest > 0) free_[start + size] = rest;
    used_[start] = size;
    return start;
  }
  return 0;
}

bool RangeAllocator::release(uint32_t start) {
  auto it = used_.find(start);
  if (it == used_.end()) return false;
  uint32_t size = it->second;
  used_.erase(it);
  // The first free block at or after start; it is merged when it begins where the freed block
  // ends.
  auto next = free_.lower_bound(start);
  if (next != free_.end() && start + size == next->first) {
    size += next->second;
    next = free_.erase(next);
  }
  // Then merged into the preceding free block when that one ends exactly at start.
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += size;
      return true;
    }
  }
  free_[start] = size;
  return true;
}

uint32_t RangeAllocator::block_size(uint32_t start) const {
  auto it = used_.find(start);
  return it == used_.end() ? 0 : it->second;
}

uint32_t RangeAllocator::total_free() const {
  uint32_t total = 0;
  for (const auto& [start, size] : free_) total += size;
  return total;
}

uint32_t RangeAllocator::largest_free() const {
  uint32_t best = 0;
  for (const auto& [start, size] : free_) best = std::max(best, size);
  return best;
}

}  // namespace qz
