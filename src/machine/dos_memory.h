// The memory DOS gives out: the interpreter's 64 KiB data segment, with its fixed buffers and
// the heap that takes the rest of it, and the arena of DOS memory blocks (48h, 49h). The
// bookkeeping lives outside emulated memory, so a program poking bytes cannot corrupt it.
#pragma once

#include <cstdint>

#include "machine/memory.h"
#include "machine/range_allocator.h"

namespace qz {

// Where the fixed buffers sit in the data segment; the heap takes the rest.
namespace ds {
inline constexpr uint16_t ANSWER_BUFFER = 0x0010;  // 257 bytes
inline constexpr uint16_t LINE_BUFFER = 0x0120;    // 258 bytes and a guard byte
inline constexpr uint16_t LINE_BUFFER_SIZE = 258;
inline constexpr uint16_t PATH_BUFFER = 0x0230;  // 256 bytes
inline constexpr uint16_t USE_STACK = 0x0330;    // 32 frames of 14 bytes
inline constexpr uint16_t HEAP_START = 0x0500;
inline constexpr uint32_t HEAP_END = 0x10000;
}  // namespace ds

class DosMemory {
 public:
  explicit DosMemory(Memory& memory) : memory_(memory) {}
  DosMemory(const DosMemory&) = delete;
  DosMemory& operator=(const DosMemory&) = delete;

  // The data segment, which stays where it is for the machine's life.
  uint8_t* ds() { return memory_.data() + linear_address(DATA_SEG, 0); }
  const uint8_t* ds() const { return memory_.data() + linear_address(DATA_SEG, 0); }
  // Byte offsets of the data segment past its fixed buffers.
  RangeAllocator& heap() { return heap_; }

  // DOS memory blocks (48h, 49h), in paragraphs.
  uint16_t alloc_block(uint32_t paragraphs) { return uint16_t(blocks_.allocate(paragraphs)); }
  bool free_block(uint16_t segment) { return blocks_.release(segment); }
  uint32_t largest_block() const { return blocks_.largest_free(); }
  // Paragraphs of the block at `segment`, 0 when no block starts there.
  uint32_t block_paragraphs(uint16_t segment) const { return blocks_.block_size(segment); }

 private:
  Memory& memory_;
  RangeAllocator heap_{ds::HEAP_START, ds::HEAP_END, 2};
  RangeAllocator blocks_{ARENA_START, ARENA_END, 1};
};

}  // namespace qz
