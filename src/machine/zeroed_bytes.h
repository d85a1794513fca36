// Host buffers zeroed by the allocator: their pages cost nothing until they are touched, so
// a machine that never uses most of its memory starts fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace qz {

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

inline ZeroedBytes zeroed_bytes(std::size_t size) {
  ZeroedBytes bytes(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!bytes) throw std::bad_alloc();
  return bytes;
}

}  // namespace qz
