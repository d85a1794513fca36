// The adapter's planar memory and its read and write logic, and its state after a mode set.
#include "machine/vga.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qz {
namespace {

// The attribute-controller palette a mode starts with.
std::array<uint8_t, 16> default_palette(PaletteKind kind) {
  std::array<uint8_t, 16> p;
  // Every kind starts from the sixteen standard colours; Colour16 keeps them as they are.
  std::copy(std::begin(STANDARD_PALETTE), std::end(STANDARD_PALETTE), p.begin());
  switch (kind) {
    case PaletteKind::Colour16:
      break;
    case PaletteKind::Mono:
      // Index 0 is black, 1 to 7 the picture bit alone and 9 to 15 picture plus intensity; index 8
      // then becomes intensity alone, which mono_colour shows as grey 0x15.
      for (int i = 0; i < 16; ++i) p[std::size_t(i)] = uint8_t(i == 0 ? 0 : i < 8 ? 0x08 : 0x18);
      p[8] = 0x10;
      break;
    case PaletteKind::MonoGraphics:
      // Plane 0 carries the picture and plane 2 its intensity.
      for (int i = 0; i < 16; ++i) {
        // For example i = 5 sets planes 0 and 2 and gives 0x18, while i = 1 gives 0x08.
        p[std::size_t(i)] = uint8_t((i & 1 ? 0x08 : 0) | (i & 4 ? 0x18 : 0));
      }
      break;
    case PaletteKind::CgaPalette1:
      // These equal standard colours 11, 13 and 15, the bright set that cga_colour_select picks
      // for palette 1.
      p[1] = 0x3B, p[2] = 0x3D, p[3] = 0x3F;
      break;
    case PaletteKind::CgaMode5:
      // Standard colours 11, 12 and 15, the bright set that cga_colour_select uses while the
      // colour burst is off.
      p[1] = 0x3B, p[2] = 0x3C, p[3] = 0x3F;
      break;
    case PaletteKind::TwoColour:
      p[1] = 0x3F;
      break;
    case PaletteKind::Identity256:
      // Each pixel value selects its own colour register.
      for (int i = 0; i < 16; ++i) p[std::size_t(i)] = uint8_t(i);
      break;
  }
  return p;
}

// Bit `bit` of `value` spread over a whole byte: for value 0x05, bit 2 gives 0xFF and bit 1 gives
// 0x00.
uint8_t expand_bit(uint8_t value, int bit) {
  return (value >> bit) & 1 ? 0xFF : 0x00;
}

}  // namespace

Vga::Vga() : mode_(&find_video_mode(3)), planes_(zeroed_bytes(4 * PLANE_SIZE)) {
  reset(*mode_);
}

void Vga::reset(const VideoMode& mode) {
  mode_ = &mode;
  latches_.fill(0);
  // Map mask 0x0F enables all four planes for CPU writes.
  sequencer_ = {0x03, 0x01, 0x0F, 0x00, 0x06, 0, 0, 0};
  graphics_.fill(0);
  graphics_[vga::GC_MISC] = mode.is_text() ? 0x0E : 0x05;
  graphics_[vga::GC_COLOUR_DONT_CARE] = 0x0F;
  // A full bit mask lets every bit of a written byte come from the data rather than the latches.
  graphics_[vga::GC_BIT_MASK] = 0xFF;
  attribute_.fill(0);
  const auto palette = default_palette(mode.palette);
  std::copy(palette.begin(), palette.end(), attribute_.begin());
  // Text modes start with bit 3 set, so attribute bit 7 blinks.
  uint8_t control = mode.is_text() ? 0x08 : 0x01;
  if (mode.palette == PaletteKind::Mono || mode.palette == PaletteKind::MonoGraphics)
    control |= 0x02;
  if (mode.family == VideoFamily::Linear256) control |= 0x40;
  attribute_[vga::AC_MODE_CONTROL] = control;
  attribute_[vga::AC_PLANE_ENABLE] = mode.colour_plane_enable;
  crtc_.fill(0);
  sequencer_index_ = graphics_index_ = crtc_index_ = 0;
  // With the flip-flop cleared, the next 3C0h write is taken as an index.
  attribute_index_ = 0x20;
  attribute_data_next_ = false;
  misc_output_ = mode.palette == PaletteKind::Mono ? 0x62 : 0x63;
  pel_mask_ = 0xFF;
  dac_write_index_ = dac_read_index_ = dac_component_ = dac_state_ = 0;
  default_colour_registers(mode.palette, dac_);
  cga_mode_ = mode.cga_mode_control;
  // Only stored here; the attribute palette above is not derived from it until cga_colour_select
  // runs.
  cga_colour_ = mode.family == VideoFamily::Cga2 ? 0x3F : 0x30;
}

void Vga::clear_planes() {
  // Skipping the memset leaves the untouched pages of the calloc'd planes unmapped.
  if (planes_clear_) return;
  std::memset(planes_.get(), 0, 4 * PLANE_SIZE);
  planes_clear_ = true;
}

uint8_t Vga::read(uint16_t offset) {
  // The latches are loaded in every read mode, so a later write in mode 1 copies what was read.
  for (int p = 0; p < 4; ++p) latches_[std::size_t(p)] = planes_[p * PLANE_SIZE + offset];
  if (graphics_[vga::GC_MODE] & 0x08) {
    // Read mode 1: a bit is set where the pixel's colour matches the colour compare in
    // every plane that the don't-care register compares.
    uint8_t differ = 0;
    for (int p = 0; p < 4; ++p) {
      // A plane whose don't-care bit is clear never makes a pixel differ.
      if (!((graphics_[vga::GC_COLOUR_DONT_CARE] >> p) & 1)) continue;
      differ |=
          uint8_t(latches_[std::size_t(p)] ^ expand_bit(graphics_[vga::GC_COLOUR_COMPARE], p));
    }
    // With compare 0x05, all planes compared and latches FF, 00, FF, 00, nothing differs and the
    // read gives 0xFF.
    return uint8_t(~differ);
  }
  return latches_[graphics_[vga::GC_READ_MAP] & 3];
}

void Vga::write(uint16_t offset, uint8_t value) {
  // Cleared before any write, since any write may store nonzero bits.
  planes_clear_ = false;
  const uint8_t planes = sequencer_[vga::SEQ_MAP_MASK] & 0x0F;
  const int write_mode = graphics_[vga::GC_MODE] & 3;
  if (write_mode == 1) {  // the latches, as they are
    for (int p = 0; p < 4; ++p) {
      // Write mode 1 ignores the value, the function and the bit mask.
      if ((planes >> p) & 1) planes_[p * PLANE_SIZE + offset] = latches_[std::size_t(p)];
    }
    return;
  }
  const uint8_t rotated = std::rotr(value, graphics_[vga::GC_DATA_ROTATE] & 7);
  const int function = (graphics_[vga::GC_DATA_ROTATE] >> 3) & 3;
  uint8_t mask = graphics_[vga::GC_BIT_MASK];
  // In write mode 3 the rotated value serves only as an extra bit mask; the data comes from
  // set/reset.
  if (write_mode == 3) mask &= rotated;
  const uint8_t set_reset = graphics_[vga::GC_SET_RESET];
  for (int p = 0; p < 4; ++p) {
    if (!((planes >> p) & 1)) continue;
    uint8_t data;
    if (write_mode == 2) {
      data = expand_bit(value, p);
    } else if (write_mode == 3 || (graphics_[vga::GC_ENABLE_SET_RESET] >> p) & 1) {
      data = expand_bit(set_reset, p);
    } else {
      data = rotated;
    }
    const uint8_t latch = latches_[std::size_t(p)];
    // Function 0 replaces, 1 ANDs, 2 ORs and 3 XORs with the latch.
    switch (function) {
      case 1:
        data &= latch;
        break;
      case 2:
        data |= latch;
        break;
      case 3:
        data ^= latch;
        break;
      default:
        break;
    }
    // Masked-out bits come from the latch, not from the plane's byte: mask 0x0F, data 0xFF and
    // latch 0xA0 store 0xAF.
    planes_[p * PLANE_SIZE + offset] = uint8_t((data & mask) | (latch & ~mask));
  }
}

}  // namespace qz
