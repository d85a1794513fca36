// The emulated PC's 1 MiB real-mode address space and where things live in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/zeroed_bytes.h"

namespace qz {

inline constexpr uint32_t MEMORY_SIZE = 0x100000;  // 1 MiB; addresses wrap as with A20 off
// What follows the 1 MiB in the host allocation (see Memory::bytes_).
inline constexpr uint32_t MEMORY_MARGIN = 0x20000;

// Fixed segments of the layout.
inline constexpr uint16_t BIOS_DATA_SEG = 0x0040;
inline constexpr uint16_t DATA_SEG = 0x0100;     // the interpreter's 64 KiB data segment
inline constexpr uint16_t ARENA_START = 0x1100;  // first paragraph of the DOS block arena
inline constexpr uint16_t ARENA_END = 0xA000;    // one past its last paragraph
inline constexpr uint16_t GRAPHICS_SEG = 0xA000;
inline constexpr uint16_t TEXT_SEG = 0xB800;
inline constexpr uint16_t ROM_SEG = 0xF000;
inline constexpr uint16_t ROM_GLYPH_OFFSET = 0xFA6E;  // 8x8 glyphs of codes 0-127
inline constexpr uint16_t MODEL_BYTE_OFFSET = 0xFFFE;
inline constexpr uint8_t MODEL_BYTE = 0xFC;  // an AT-class machine

inline constexpr uint32_t linear_address(uint16_t seg, uint16_t off) {
  return ((uint32_t(seg) << 4) + off) & (MEMORY_SIZE - 1);
}

// Video memory: the A000h window of the display adapter's planes and the colour adapter's
// memory at B800h (with B000h below it).
inline constexpr uint32_t VIDEO_START = 0xA0000;
inline constexpr uint32_t VIDEO_END = 0xC0000;
inline constexpr uint32_t WINDOW_SIZE = 0x10000;

class Vga;

class Memory {
 public:
  Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // In the planar video modes the bytes of A0000h-AFFFFh are the display adapter's: reads and
  // writes there go through its read and write logic.
  uint8_t read8(uint16_t seg, uint16_t off) const {
    const uint32_t a = linear_address(seg, off);
    if (a - window_start_ < WINDOW_SIZE) [[unlikely]]
      return window_read(a);
    return bytes_.get()[a];
  }
  uint16_t read16(uint16_t seg, uint16_t off) const {
    return uint16_t(read8(seg, off) | (read8(seg, uint16_t(off + 1)) << 8));
  }
  uint32_t read32(uint16_t seg, uint16_t off) const {
    return read16(seg, off) | (uint32_t(read16(seg, uint16_t(off + 2))) << 16);
  }
  // Writes to the ROM area are ignored, as on the real machine.
  void write8(uint16_t seg, uint16_t off, uint8_t v) {
    const uint32_t a = linear_address(seg, off);
    if (a < VIDEO_START) [[likely]] {
      bytes_.get()[a] = v;
      if (watched_pages_[a / WATCH_PAGE] != 0) [[unlikely]]
        note_written(a, 1);
    } else {
      write_high(a, v);
    }
  }
  void write16(uint16_t seg, uint16_t off, uint16_t v) {
    write8(seg, off, uint8_t(v));
    write8(seg, uint16_t(off + 1), uint8_t(v >> 8));
  }
  void write32(uint16_t seg, uint16_t off, uint32_t v) {
    write16(seg, off, uint16_t(v));
    write16(seg, uint16_t(off + 2), uint16_t(v >> 16));
  }

  // Direct access to a linear range that does not cross the end of the address space: the
  // bytes themselves, past the display adapter and unseen by video_writes (for program text,
  // the data segment and the BIOS's own work). A writable span counts as written when it is
  // taken (see watch): its writer finishes before anyone reads the range again.
  std::span<uint8_t> span(uint32_t linear, std::size_t length);
  std::span<const uint8_t> span(uint32_t linear, std::size_t length) const;
  // The bytes themselves, for reading, and for writers that keep out of watched ranges.
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }

  // Video memory [seg:off, seg:off + length) to be written at once (a row of text cells, a
  // block of them): empty when the range wraps round its segment, leaves video memory or
  // lies in the display adapter's window, whose bytes take write8. Taking it counts as a
  // write to video memory.
  std::span<uint8_t> video_span(uint16_t seg, uint16_t off, std::size_t length);

  // Writes that the firmware itself makes into its ROM area at power-on.
  void load_rom(uint16_t off, std::span<const uint8_t> bytes);

  // Byte copies between a segment:offset range and another, wrapping within each segment
  // exactly as a string move with 16-bit offsets does.
  void copy(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off,
            std::size_t count);

  // The display adapter whose planes appear at A0000h, or none (the window shows plain
  // memory, as in the text, colour-graphics and 256-colour modes).
  void map_window(Vga* vga) {
    window_ = vga;
    window_start_ = vga ? VIDEO_START : WINDOW_OFF;
  }
  // Counts writes into video memory made through this object, so that displays notice them.
  uint64_t video_writes() const { return video_writes_; }

  // Watched ranges: memory that callers learn from and keep what they learned (the program
  // texts, the LabelTable). Every write into a watched range through this object (write8 and
  // the wider writes, copy, a writable span) moves watched_version on, whoever writes: the
  // program's pokes, its machine code, a file read into memory, the interpreter's tokens, a
  // load. What was learned holds while the version is the one it was learned at. Ranges are
  // counted: a range watched twice is watched until it is unwatched twice. Watching a range
  // moves the version on too (what was learned before of its bytes is not known to hold).
  void watch(uint32_t linear, uint32_t length);
  void unwatch(uint32_t linear, uint32_t length);
  uint64_t watched_version() const { return watched_version_; }

 private:
  // Far above the address space: no address falls into a window starting here.
  static constexpr uint32_t WINDOW_OFF = 2 * MEMORY_SIZE;

  uint8_t window_read(uint32_t linear) const;
  void write_high(uint32_t linear, uint8_t v);
  bool in_window(uint32_t linear, std::size_t count) const {
    return linear < window_start_ + WINDOW_SIZE && linear + count > window_start_;
  }

  // Writes are checked against the watched ranges only in pages a watched range touches.
  static constexpr uint32_t WATCH_PAGE = 0x1000;
  struct WatchedRange {
    uint32_t start, end;
  };
  // The range [linear, linear + length) was written: the version moves on when it meets a
  // watched range.
  void note_written(uint32_t linear, std::size_t length);
  void count_pages(uint32_t start, uint32_t end, int delta);

  Vga* window_ = nullptr;
  uint32_t window_start_ = WINDOW_OFF;
  uint64_t video_writes_ = 0;
  uint64_t watched_version_ = 0;
  std::vector<WatchedRange> watched_;
  // How many watched ranges touch each page of the address space.
  std::array<uint16_t, MEMORY_SIZE / WATCH_PAGE> watched_pages_{};
  // Zeroed by the allocator: untouched pages cost nothing, so a run starts fast. Beyond the
  // 1 MiB lies a margin the program cannot address: a segment near the top of memory with
  // an offset and a length of 16 bits each read through a direct pointer stays inside it.
  ZeroedBytes bytes_;
};

}  // namespace qz
