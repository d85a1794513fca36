/*
 * Holds the 1 MiB address space plus a margin in one zeroed allocation and keeps two counters that
 * other parts compare against. video_writes moves on for writes into A0000h-BFFFFh, and
 * watched_version when a write meets a watched range. A per-page count of watched ranges lets most
 * writes skip the range list after one array lookup. While a display adapter is mapped, its A0000h
 * window goes to its planes instead of the bytes, and the fast paths (copy, video_span) refuse
 * ranges that touch it.
 */
#include "machine/memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "machine/vga.h"

namespace qz {

Memory::Memory() : bytes_(zeroed_bytes(MEMORY_SIZE + MEMORY_MARGIN)) {}

std::span<uint8_t> Memory::span(uint32_t linear, std::size_t length) {
  // Tested as length > MEMORY_SIZE - linear so the sum cannot overflow; linear at MEMORY_SIZE with
  // length 0 gives an empty span.
  if (linear > MEMORY_SIZE || length > MEMORY_SIZE - linear) {
    throw std::out_of_range("memory range beyond 1 MiB");
  }
  // Counted on taking, since the caller then writes through the span unseen.
  note_written(linear, length);
  return {bytes_.get() + linear, length};
}

std::span<const uint8_t> Memory::span(uint32_t linear, std::size_t length) const {
  if (linear > MEMORY_SIZE || length > MEMORY_SIZE - linear) {
    throw std::out_of_range("memory range beyond 1 MiB");
  }
  return {bytes_.get() + linear, length};
}

std::span<uint8_t> Memory::video_span(uint16_t seg, uint16_t off, std::size_t length) {
  const uint32_t linear = linear_address(seg, off);
  // off + length > 0x10000 rejects ranges that would wrap in the segment: offset FFF0h with 32
  // bytes is refused.
  if (length == 0 || off + length > 0x10000 || linear < VIDEO_START ||
      linear + length > VIDEO_END || in_window(linear, length)) {
    return {};
  }
  // Counted when taken, before the caller has written anything.
  ++video_writes_;
  return {bytes_.get() + linear, length};
}

void Memory::load_rom(uint16_t off, std::span<const uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The offset wraps at 16 bits as in a real segment, and the bytes are stored directly, past
    // write8's ROM guard.
    bytes_.get()[linear_address(ROM_SEG, uint16_t(off + i))] = bytes[i];
  }
}

uint8_t Memory::window_read(uint32_t linear) const {
  return window_->read(uint16_t(linear - VIDEO_START));
}

void Memory::write_high(uint32_t linear, uint8_t v) {
  // Reached only from A0000h up; from F0000h on is ROM, so the write is dropped.
  if (linear >= (uint32_t(ROM_SEG) << 4)) return;
  if (linear < VIDEO_END) ++video_writes_;
  // Unsigned: below the window the difference wraps high, and with no window its start is 200000h,
  // so no address matches.
  if (linear - window_start_ < WINDOW_SIZE) {
    window_->write(uint16_t(linear - VIDEO_START), v);
  } else {
    bytes_.get()[linear] = v;
  }
}

void Memory::copy(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off,
                  std::size_t count) {
  // Within both segments, below the ROM, apart (or the destination first) and clear of the
  // display adapter's window: one move.
  const uint32_t to = linear_address(dst_seg, dst_off), from = linear_address(src_seg, src_off);
  // For 10 bytes from 1000h to 1004h the ranges overlap with the destination after the source, so
  // the byte loop runs and the first 4 bytes repeat, as REP MOVSB does.
  if (dst_off + count <= 0x10000 && src_off + count <= 0x10000 &&
      to + count <= (uint32_t(ROM_SEG) << 4) && from + count <= MEMORY_SIZE &&
      (to <= from || to >= from + count) && !in_window(to, count) && !in_window(from, count)) {
    std::memmove(bytes_.get() + to, bytes_.get() + from, count);
    // One count for the whole move when it touches video memory.
    if (to + count > VIDEO_START && to < VIDEO_END) ++video_writes_;
    note_written(to, count);
    return;
  }
  // Otherwise forward, one byte at a time, so overlapping moves behave as the machine's own.
  for (std::size_t i = 0; i < count; ++i) {
    // Each byte goes through the ROM guard, the window and the watched check.
    write8(dst_seg, uint16_t(dst_off + i), read8(src_seg, uint16_t(src_off + i)));
  }
}

void Memory::watch(uint32_t linear, uint32_t length) {
  if (length == 0 || linear >= MEMORY_SIZE) return;
  // The range is clipped to the end of the address space; a start beyond it is ignored.
  const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(linear) + length, MEMORY_SIZE));
  // Each watch adds its own entry, so a range watched twice needs two unwatches.
  watched_.push_back({linear, end});
  count_pages(linear, end, +1);
  ++watched_version_;
}

void Memory::unwatch(uint32_t linear, uint32_t length) {
  if (length == 0 || linear >= MEMORY_SIZE) return;
  const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(linear) + length, MEMORY_SIZE));
  auto it = std::find_if(watched_.begin(), watched_.end(),
                         [&](const WatchedRange& r) { return r.start == linear && r.end == end; });
  if (it == watched_.end()) return;
  watched_.erase(it);
  count_pages(linear, end, -1);
}

void Memory::count_pages(uint32_t start, uint32_t end, int delta) {
  // Example: [1800h, 2001h) counts pages 1 and 2, since its last byte 2000h is in page 2.
  for (uint32_t page = start / WATCH_PAGE; page <= (end - 1) / WATCH_PAGE; ++page) {
    watched_pages_[page] = uint16_t(watched_pages_[page] + delta);
  }
}

void Memory::note_written(uint32_t linear, std::size_t length) {
  if (watched_.empty() || length == 0 || linear >= MEMORY_SIZE) return;
  const uint32_t end = uint32_t(std::min<std::size_t>(linear + length, MEMORY_SIZE));
  bool touched = false;
  // The scan stops at the first page with a watched range; only then are the exact ranges checked.
  for (uint32_t page = linear / WATCH_PAGE; page <= (end - 1) / WATCH_PAGE && !touched; ++page) {
    touched = watched_pages_[page] != 0;
  }
  if (!touched) return;
  for (const WatchedRange& r : watched_) {
    // Half-open ranges overlap when each starts before the other ends.
    if (linear < r.end && end > r.start) {
      ++watched_version_;
      return;
    }
  }
}

}  // namespace qz
