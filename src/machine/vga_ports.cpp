// The adapter's I/O ports. Index registers keep what was written; the index is masked to the
// size of its register file before it selects a register. The colour registers are written
// and read three components at a time, the index moving on after blue.
#include "machine/vga.h"

namespace qz {

bool Vga::port_out(uint16_t port, uint8_t value) {
  switch (port & 0x3FF) {
    case 0x3C0:
      if (!attribute_data_next_) {
        attribute_index_ = value & 0x3F;
      } else {
        const int index = attribute_index_ & 0x1F;
        attribute_[std::size_t(index)] = index < 16 ? value & 0x3F : value;
      }
      attribute_data_next_ = !attribute_data_next_;
      return true;
    case 0x3C2:
      misc_output_ = value;
      return true;
    case 0x3C4:
      sequencer_index_ = value;
      return true;
    case 0x3C5:
      sequencer_[sequencer_index_ & 7] = value;
      return true;
    case 0x3C6:
      pel_mask_ = value;
      return true;
    case 0x3C7:
      dac_read_index_ = value;
      dac_component_ = 0;
      dac_state_ = 3;
      return true;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      dac_state_ = 0;
      return true;
    case 0x3C9: {
      DacColour& c = dac_[dac_write_index_];
      uint8_t& component = dac_component_ == 0 ? c.red : dac_component_ == 1 ? c.green : c.blue;
      component = value & 0x3F;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;
      }
      return true;
    }
    case 0x3CE:
      graphics_index_ = value;
      return true;
    case 0x3CF:
      graphics_[graphics_index_ & 15] = value;
      return true;
    case 0x3B4:
    case 0x3D4:
      crtc_index_ = value;
      return true;
    case 0x3B5:
    case 0x3D5:
      crtc_[crtc_index_ & 0x1F] = value;
      return true;
    case 0x3D8:
      cga_mode_control(value);
      return true;
    case 0x3D9:
      cga_colour_select(value);
      return true;
    default:
      return false;
  }
}

bool Vga::port_in(uint16_t port, uint8_t& value) {
  switch (port & 0x3FF) {
    case 0x3C0:
      value = attribute_index_;
      return true;
    case 0x3C1:
      value = attribute_[attribute_index_ & 0x1F];
      return true;
    case 0x3C2:
      value = 0;
      return true;
    case 0x3C4:
      value = sequencer_index_;
      return true;
    case 0x3C5:
      value = sequencer_[sequencer_index_ & 7];
      return true;
    case 0x3C6:
      value = pel_mask_;
      return true;
    case 0x3C7:
      value = dac_state_;
      return true;
    case 0x3C8:
      value = dac_write_index_;
      return true;
    case 0x3C9: {
      const DacColour& c = dac_[dac_read_index_];
      value = dac_component_ == 0 ? c.red : dac_component_ == 1 ? c.green : c.blue;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_read_index_;
      }
      return true;
    }
    case 0x3CC:
      value = misc_output_;
      return true;
    case 0x3CE:
      value = graphics_index_;
      return true;
    case 0x3CF:
      value = graphics_[graphics_index_ & 15];
      return true;
    case 0x3B4:
    case 0x3D4:
      value = crtc_index_;
      return true;
    case 0x3B5:
    case 0x3D5:
      value = crtc_[crtc_index_ & 0x1F];
      return true;
    case 0x3BA:
    case 0x3DA:
      // Input status: reading it readies the attribute controller for an index. Retrace
      // and display time alternate from one read to the next, so a program that waits for
      // either never waits long.
      attribute_data_next_ = false;
      status_phase_ ^= 1;
      value = status_phase_ ? 0x09 : 0x00;
      return true;
    default:
      return false;
  }
}

}  // namespace qz
