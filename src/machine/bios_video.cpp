// BIOS video services: mode set, cursor, display pages and the cells of the screen. Text
// modes keep their cells in video memory; graphics modes keep, besides their pixels, a
// shadow of the characters drawn on each page for the screen dump and the terminal.
#include "machine/bios_video.h"

#include <algorithm>
#include <cstring>

namespace qz {

BiosVideo::BiosVideo(Memory& memory) : memory_(memory) {
  set_mode(3);
}

uint16_t BiosVideo::text_offset(uint8_t page, int row, int col) const {
  return uint16_t(page * mode_->page_size + uint32_t(row * mode_->columns + col) * 2);
}

VideoSurface BiosVideo::surface(const PixelLayout& layout, uint8_t page) const {
  const uint32_t start = layout.pages > 1 ? uint32_t(page % layout.pages) * layout.page_size : 0;
  return VideoSurface(memory_, vga_, layout, start);
}

VideoSurface BiosVideo::shown_surface() const {
  // The CRT controller counts bytes in the planar modes; the others have one page.
  return VideoSurface(memory_, vga_, layout_, layout_.planes == 4 ? vga_.display_start() : 0);
}

bool BiosVideo::port_out(uint16_t port, uint8_t value) {
  if (!vga_.port_out(port, value)) return false;
  changed();
  return true;
}

void BiosVideo::set_mode(uint8_t request) {
  const bool keep_memory = (request & 0x80) != 0;
  const uint8_t number = request & 0x7F;
  const VideoMode& mode = find_video_mode(number);
  mode_ = &mode;
  layout_ = pixel_layout(mode);
  mode_number_ = number;
  page_ = 0;

  memory_.write8(BIOS_DATA_SEG, bda::VIDEO_MODE, number);
  memory_.write16(BIOS_DATA_SEG, bda::COLUMNS, mode.columns);
  memory_.write8(BIOS_DATA_SEG, bda::ROWS, uint8_t(mode.rows - 1));
  memory_.write8(BIOS_DATA_SEG, bda::CHAR_HEIGHT, mode.char_height);
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_SIZE, uint16_t(mode.page_size));
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_START, 0);
  memory_.write8(BIOS_DATA_SEG, bda::ACTIVE_PAGE, 0);
  for (int p = 0; p < 8; ++p) memory_.write16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * p), 0);
  memory_.write16(BIOS_DATA_SEG, bda::CURSOR_SHAPE, 0x0607);

  vga_.reset(mode);
  memory_.write8(BIOS_DATA_SEG, bda::CGA_MODE, mode.cga_mode_control);
  memory_.write8(BIOS_DATA_SEG, bda::CGA_PALETTE, vga_.cga_colour());
  memory_.map_window(mode.is_planar() ? &vga_ : nullptr);

  if (!keep_memory) {
    // All of video memory is one store on the adapter: a mode set empties all of it.
    auto video = memory_.span(VIDEO_START, VIDEO_END - VIDEO_START);
    std::fill(video.begin(), video.end(), 0);
    vga_.clear_planes();
    if (mode.is_text()) {
      // Every page blank, grey on black.
      const uint32_t words = mode.page_size * mode.pages / 2;
      auto text = memory_.span(uint32_t(mode.segment) << 4, std::size_t(words) * 2);
      for (std::size_t i = 0; i < text.size(); i += 2) {
        text[i] = ' ';
        text[i + 1] = 0x07;
      }
    }
    graphics_chars_.fill(0);
  }
  changed();
}

void BiosVideo::set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  memory_.write16(BIOS_DATA_SEG, bda::CURSOR_SHAPE, uint16_t(start_line << 8 | end_line));
  changed();
}

void BiosVideo::set_cursor(uint8_t page, uint8_t row, uint8_t col) {
  memory_.write16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * (page & 7)),
                  uint16_t(row << 8 | col));
  changed();
}

CursorInfo BiosVideo::get_cursor(uint8_t page) const {
  uint16_t pos = memory_.read16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * (page & 7)));
  uint16_t shape = memory_.read16(BIOS_DATA_SEG, bda::CURSOR_SHAPE);
  return {uint8_t(pos >> 8), uint8_t(pos), uint8_t(shape >> 8), uint8_t(shape)};
}

void BiosVideo::set_page(uint8_t page) {
  if (page >= pages()) return;
  page_ = page;
  const uint32_t start = page * mode_->page_size;
  memory_.write8(BIOS_DATA_SEG, bda::ACTIVE_PAGE, page);
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_START, uint16_t(start));
  // The CRT controller counts character cells in the text modes and bytes in the others.
  vga_.set_display_start(uint16_t(mode_->is_text() ? start / 2 : start));
  changed();
}

std::pair<uint8_t, uint8_t> BiosVideo::cell(uint8_t page, int row, int col) const {
  if (row < 0 || col < 0 || row >= rows() || col >= columns()) return {0, 7};
  if (!is_text()) {
    const uint8_t ch = graphics_char(page, row, col);
    if (ch == 0 || (pages() == 1 && page != 0) || page >= pages()) return {0, 7};
    return {glyph_shown(page, row, col, ch) ? ch : uint8_t(0), 7};
  }
  uint16_t w = memory_.read16(mode_->segment, text_offset(page, row, col));
  return {uint8_t(w), uint8_t(w >> 8)};
}

}  // namespace qz
