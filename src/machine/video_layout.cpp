#include "machine/video_layout.h"

namespace qz {

PixelLayout pixel_layout(const VideoMode& mode) {
  PixelLayout layout;
  switch (mode.family) {
    case VideoFamily::Cga4:
    case VideoFamily::Cga2:
      layout.bits = mode.family == VideoFamily::Cga4 ? 2 : 1;
      layout.odd_bank = 0x2000;
      layout.bank_shift = 1;
      break;
    case VideoFamily::Planar:
      layout.bits = 1;
      layout.planes = 4;
      // The two-colour mode (plane 0 alone enabled for the colour) shows plane 0, and a dot
      // goes to every plane, as a byte written with all planes enabled does.
      layout.colour_to_every_plane = mode.colour_plane_enable == 0x01;
      layout.colour_mask = 0x0F;
      layout.read_mask = layout.colour_to_every_plane ? 0x01 : 0x0F;
      break;
    case VideoFamily::Linear256:
      layout.bits = 8;
      layout.xor_bit = false;
      break;
    case VideoFamily::Text:
    case VideoFamily::Blank:
      return layout;
  }
  layout.width = mode.width;
  layout.height = mode.height;
  layout.lane_shift = layout.bits == 8 ? 3 : layout.bits == 2 ? 1 : 0;
  layout.segment = mode.segment;
  layout.line_bytes = mode.bytes_per_line;
  layout.page_size = mode.page_size;
  layout.pages = mode.pages;
  layout.cell_height = mode.char_height;
  if (layout.planes == 1) layout.colour_mask = layout.read_mask = layout.lane_mask();
  return layout;
}

PixelLayout pixel_layout_of(int mode_number) {
  if (mode_number < 0 || mode_number > 0xFF) return PixelLayout{};
  return pixel_layout(find_video_mode(uint8_t(mode_number)));
}

}  // namespace qz
