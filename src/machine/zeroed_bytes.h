// Host buffers zeroed by the allocator: their pages cost nothing until they are touched, so
// a machine that never uses most of its memory starts fast.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#ifdef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace qz {

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

inline ZeroedBytes zeroed_bytes(std::size_t size) {
#ifdef __EMSCRIPTEN__
  // The browser's allocator clears what calloc gives, touching every page, and a first touch
  // of a page of the module's memory costs about as much as clearing it a hundred times. The
  // part of a block above the break as it was before the allocation is memory the allocator
  // has just taken from the module, which starts zeroed and grows zeroed, and which it never
  // gives back (it does not trim): nothing has written it. Only the part below is cleared.
  const auto old_break = reinterpret_cast<std::uintptr_t>(sbrk(0));
  ZeroedBytes bytes(static_cast<uint8_t*>(std::malloc(size)));
  if (!bytes) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.get());
  if (start < old_break)
    std::memset(bytes.get(), 0, std::min<std::uintptr_t>(size, old_break - start));
  return bytes;
#else
  ZeroedBytes bytes(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!bytes) throw std::bad_alloc();
  return bytes;
#endif
}

}  // namespace qz
