// The emulated EGA/VGA display adapter: four bit planes of 64 KiB behind the A000h window,
// the four latches, and the register files programs reach through the I/O ports: the
// sequencer (3C4h/3C5h), the graphics controller (3CEh/3CFh), the attribute controller with
// its palette (3C0h/3C1h), the colour registers (3C6h-3C9h), the CRT controller's start
// address (3D4h/3D5h) and, in the colour adapter's modes 0 to 6, its mode and colour-select
// registers (3D8h/3D9h). Values written to the ports are the program's: every register index
// and plane number is masked before it selects anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/video_modes.h"
#include "machine/zeroed_bytes.h"

namespace qz {

inline constexpr std::size_t PLANE_SIZE = 0x10000;

// A colour register: 6 bits for each of red, green and blue.
struct DacColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const DacColour&) const = default;
};

namespace vga {
// The adapter's ports: an index port selects a register, its data port reads or writes it.
inline constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
inline constexpr uint16_t SEQUENCER_DATA = 0x3C5;
inline constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
inline constexpr uint16_t GRAPHICS_DATA = 0x3CF;
// Register indexes.
inline constexpr int SEQ_MAP_MASK = 2;
inline constexpr int GC_SET_RESET = 0;
inline constexpr int GC_ENABLE_SET_RESET = 1;
inline constexpr int GC_COLOUR_COMPARE = 2;
inline constexpr int GC_DATA_ROTATE = 3;       // rotate count in bits 0-2, function in bits 3-4
inline constexpr uint8_t FUNCTION_XOR = 0x18;  // the function bits of GC_DATA_ROTATE: XOR
inline constexpr int GC_READ_MAP = 4;
inline constexpr int GC_MODE = 5;  // write mode in bits 0-1, read mode in bit 3
inline constexpr int GC_MISC = 6;
inline constexpr int GC_COLOUR_DONT_CARE = 7;  // a set bit compares that plane
inline constexpr int GC_BIT_MASK = 8;
inline constexpr int AC_MODE_CONTROL = 0x10;  // bit 3: attribute bit 7 blinks
inline constexpr int AC_OVERSCAN = 0x11;
inline constexpr int AC_PLANE_ENABLE = 0x12;
inline constexpr int AC_COLOUR_SELECT = 0x14;
inline constexpr int CRTC_START_HIGH = 0x0C;
inline constexpr int CRTC_START_LOW = 0x0D;
}  // namespace vga

// The sixteen standard colours as attribute-controller palette values (bits: blue, green,
// red at full strength, then blue, green, red at a third).
inline constexpr uint8_t STANDARD_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

class Vga {
 public:
  Vga();

  // A mode set: every register, the palette and the colour registers take the mode's
  // defaults. The planes keep their contents (clear_planes empties them).
  void reset(const VideoMode& mode);
  void clear_planes();

  // The CPU's reads and writes of the A000h window in the planar modes, through the read
  // and write logic: a read loads the latches.
  uint8_t read(uint16_t offset);
  void write(uint16_t offset, uint8_t value);

  // Port accesses; false when the port is not one of the adapter's.
  bool port_out(uint16_t port, uint8_t value);
  bool port_in(uint16_t port, uint8_t& value);

  // --- what the BIOS uses ---------------------------------------------------------------
  std::span<uint8_t, PLANE_SIZE> plane(int p) {
    planes_clear_ = false;  // the caller may write into it
    return std::span<uint8_t, PLANE_SIZE>(planes_.get() + (p & 3) * PLANE_SIZE, PLANE_SIZE);
  }
  void set_palette_register(uint8_t index, uint8_t value) { attribute_[index & 15] = value & 0x3F; }
  void set_overscan(uint8_t value) { attribute_[vga::AC_OVERSCAN] = value; }
  void set_dac(uint8_t index, DacColour c) {
    dac_[index] = {uint8_t(c.red & 0x3F), uint8_t(c.green & 0x3F), uint8_t(c.blue & 0x3F)};
  }
  void set_display_start(uint16_t start) {
    crtc_[vga::CRTC_START_HIGH] = uint8_t(start >> 8);
    crtc_[vga::CRTC_START_LOW] = uint8_t(start);
  }
  // The colour adapter's colour-select register (3D9h): background, intensity and palette
  // of modes 4 and 5, the foreground of mode 6, the border of the text modes.
  void cga_colour_select(uint8_t value);
  uint8_t cga_colour() const { return cga_colour_; }

  // --- what a display shows -------------------------------------------------------------
  std::span<const uint8_t, PLANE_SIZE> plane(int p) const {
    return std::span<const uint8_t, PLANE_SIZE>(planes_.get() + (p & 3) * PLANE_SIZE, PLANE_SIZE);
  }
  uint8_t palette_register(int index) const { return attribute_[index & 15]; }
  uint8_t attribute_register(int index) const { return attribute_[index & 0x1F]; }
  uint8_t overscan() const { return attribute_[vga::AC_OVERSCAN]; }
  uint8_t colour_plane_enable() const { return attribute_[vga::AC_PLANE_ENABLE] & 0x0F; }
  bool blink_enabled() const { return (attribute_[vga::AC_MODE_CONTROL] & 0x08) != 0; }
  // The colour register that a 4-bit pixel value (or text colour) is shown in.
  uint8_t colour_register_of(uint8_t value) const;
  DacColour dac(uint8_t index) const { return dac_[index]; }
  uint8_t pel_mask() const { return pel_mask_; }
  uint16_t display_start() const {
    return uint16_t(crtc_[vga::CRTC_START_HIGH] << 8 | crtc_[vga::CRTC_START_LOW]);
  }
  // False while the colour adapter's mode register turns the picture off (modes 0 to 6).
  bool video_enabled() const { return cga_modes() ? (cga_mode_ & 0x08) != 0 : true; }

  uint8_t sequencer(int index) const { return sequencer_[index & 7]; }
  uint8_t graphics(int index) const { return graphics_[index & 15]; }
  uint8_t latch(int p) const { return latches_[p & 3]; }

 private:
  bool cga_modes() const { return mode_->number <= 6; }
  void cga_mode_control(uint8_t value);

  const VideoMode* mode_;
  // Four planes of PLANE_SIZE bytes, plane 0 first. They come zeroed from calloc, so that a
  // run that never draws in a planar mode never touches their pages; `planes_clear_` says
  // that nothing can have written into them since (clear_planes then has nothing to do).
  ZeroedBytes planes_;
  bool planes_clear_ = true;
  std::array<uint8_t, 4> latches_{};
  std::array<uint8_t, 8> sequencer_{};
  std::array<uint8_t, 16> graphics_{};
  std::array<uint8_t, 32> attribute_{};
  std::array<uint8_t, 32> crtc_{};
  std::array<DacColour, 256> dac_{};
  uint8_t sequencer_index_ = 0, graphics_index_ = 0, crtc_index_ = 0;
  uint8_t attribute_index_ = 0x20;
  bool attribute_data_next_ = false;  // the 3C0h flip-flop
  uint8_t misc_output_ = 0x63;
  uint8_t pel_mask_ = 0xFF;
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0, dac_state_ = 0;
  uint8_t cga_mode_ = 0, cga_colour_ = 0;
  uint8_t status_phase_ = 0;  // input status 1 alternates between retrace and display
};

// The colour registers a mode starts with.
void default_colour_registers(PaletteKind kind, std::array<DacColour, 256>& dac);

}  // namespace qz
