// BIOS video services: modes, cursor, pages, scrolling and character output. Text modes
// keep their cells in video memory at B800h; graphics modes keep only a shadow of the
// characters drawn (pixels are drawn by the graphics layer).
#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace qz {
namespace {

struct ModeInfo {
  uint8_t columns, rows, char_height;
};

ModeInfo mode_info(uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
      return {40, 25, 16};
    case 2:
    case 3:
    case 7:
      return {80, 25, 16};
    case 4:
    case 5:
    case 13:
    case 19:
      return {40, 25, 8};
    case 6:
    case 14:
      return {80, 25, 8};
    case 15:
    case 16:
      return {80, 25, 14};
    case 17:
    case 18:
      return {80, 30, 16};
    default:
      return {80, 25, 16};
  }
}

}  // namespace

uint16_t Machine::text_offset(uint8_t page, int row, int col) const {
  uint16_t page_size = memory_.read16(BIOS_DATA_SEG, bda::PAGE_SIZE);
  return uint16_t(page * page_size + (row * video_columns() + col) * 2);
}

void Machine::video_set_mode(uint8_t mode) {
  mode &= 0x7F;
  ModeInfo info = mode_info(mode);
  memory_.write8(BIOS_DATA_SEG, bda::VIDEO_MODE, mode);
  memory_.write16(BIOS_DATA_SEG, bda::COLUMNS, info.columns);
  memory_.write8(BIOS_DATA_SEG, bda::ROWS, uint8_t(info.rows - 1));
  memory_.write8(BIOS_DATA_SEG, bda::CHAR_HEIGHT, info.char_height);
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_SIZE, info.columns == 40 ? 0x800 : 0x1000);
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_START, 0);
  memory_.write8(BIOS_DATA_SEG, bda::ACTIVE_PAGE, 0);
  for (int p = 0; p < 8; ++p) memory_.write16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * p), 0);
  memory_.write16(BIOS_DATA_SEG, bda::CURSOR_SHAPE, 0x0607);
  if (video_is_text()) {
    for (uint32_t off = 0; off < 0x8000; off += 2) memory_.write16(TEXT_SEG, uint16_t(off), 0x0720);
  } else {
    auto video = memory_.span(uint32_t(GRAPHICS_SEG) << 4, 0x20000);
    std::fill(video.begin(), video.end(), 0);
  }
  graphics_chars_.fill(0);
  ++video_version_;
}

void Machine::video_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  memory_.write16(BIOS_DATA_SEG, bda::CURSOR_SHAPE, uint16_t(start_line << 8 | end_line));
  ++video_version_;
}

void Machine::video_set_cursor(uint8_t page, uint8_t row, uint8_t col) {
  memory_.write16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * (page & 7)),
                  uint16_t(row << 8 | col));
  ++video_version_;
}

CursorInfo Machine::video_get_cursor(uint8_t page) const {
  uint16_t pos = memory_.read16(BIOS_DATA_SEG, uint16_t(bda::CURSOR_POS + 2 * (page & 7)));
  uint16_t shape = memory_.read16(BIOS_DATA_SEG, bda::CURSOR_SHAPE);
  return {uint8_t(pos >> 8), uint8_t(pos), uint8_t(shape >> 8), uint8_t(shape)};
}

void Machine::video_set_page(uint8_t page) {
  if (page >= video_pages()) return;
  memory_.write8(BIOS_DATA_SEG, bda::ACTIVE_PAGE, page);
  memory_.write16(BIOS_DATA_SEG, bda::PAGE_START,
                  uint16_t(page * memory_.read16(BIOS_DATA_SEG, bda::PAGE_SIZE)));
  ++video_version_;
}

void Machine::text_fill(uint8_t page, int top, int left, int bottom, int right, uint8_t attr) {
  const bool text = video_is_text();
  for (int r = top; r <= bottom; ++r) {
    if (!text) {
      std::memset(&graphics_chars_[r * 80 + left], 0, std::size_t(right - left + 1));
      continue;
    }
    const uint16_t start = text_offset(page, r, left);
    for (int c = 0; c <= right - left; ++c) {
      memory_.write16(TEXT_SEG, uint16_t(start + 2 * c), uint16_t(attr << 8 | ' '));
    }
  }
}

void Machine::video_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                           uint8_t bottom, uint8_t right) {
  int rows = video_rows(), cols = video_columns();
  int t = top, l = left, b = std::min<int>(bottom, rows - 1), r = std::min<int>(right, cols - 1);
  if (t > b || l > r) return;
  uint8_t page = video_page();
  int height = b - t + 1;
  if (lines == 0 || lines >= height) {
    text_fill(page, t, l, b, r, attr);
    ++video_version_;
    return;
  }
  // A row's cells from l to r lie side by side: each row moves as one block.
  const bool text = video_is_text();
  const std::size_t width = std::size_t(r - l + 1);
  auto move_row = [&](int to, int from) {
    if (text) {
      memory_.copy(TEXT_SEG, text_offset(page, to, l), TEXT_SEG, text_offset(page, from, l),
                   width * 2);
    } else {
      std::memmove(&graphics_chars_[to * 80 + l], &graphics_chars_[from * 80 + l], width);
    }
  };
  if (up) {
    for (int row = t; row + lines <= b; ++row) move_row(row, row + lines);
    text_fill(page, b - lines + 1, l, b, r, attr);
  } else {
    for (int row = b; row - lines >= t; --row) move_row(row, row - lines);
    text_fill(page, t, l, t + lines - 1, r, attr);
  }
  ++video_version_;
}

void Machine::video_write_char(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
  CursorInfo cur = video_get_cursor(page);
  int cols = video_columns(), rows = video_rows();
  int cell = cur.row * cols + cur.col;
  for (uint16_t i = 0; i < count && cell < rows * cols; ++i, ++cell) {
    if (video_is_text()) {
      if (page >= video_pages()) break;
      memory_.write16(TEXT_SEG, text_offset(page, cell / cols, cell % cols),
                      uint16_t(attr << 8 | ch));
    } else {
      graphics_chars_[(cell / cols) * 80 + cell % cols] = ch;
    }
  }
  ++video_version_;
}

std::pair<uint8_t, uint8_t> Machine::video_cell(uint8_t page, int row, int col) const {
  if (row < 0 || col < 0 || row >= video_rows() || col >= video_columns()) return {0, 7};
  if (!video_is_text()) return {graphics_chars_[row * 80 + col], 7};
  uint16_t w = memory_.read16(TEXT_SEG, text_offset(page, row, col));
  return {uint8_t(w), uint8_t(w >> 8)};
}

}  // namespace qz
