// BIOS scrolling (06h up, 07h down) of a window of the shown page: text modes move cells and
// fill with blanks in the attribute given; graphics modes move the window's pixel lines and
// fill them with the attribute as a colour, and move the character shadow with them.
#include <algorithm>
#include <cstring>

#include "machine/bios_video.h"

namespace qz {

namespace {

// Blank cells in an attribute, side by side.
void fill_cells(std::span<uint8_t> cells, uint8_t attr) {
  for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attr;
  }
}

}  // namespace

void BiosVideo::text_fill(uint8_t page, int top, int left, int bottom, int right, uint8_t attr) {
  const bool text = is_text();
  const std::size_t width = std::size_t(right - left + 1);
  // Whole rows of a text page lie side by side: one fill.
  if (text && left == 0 && right == columns() - 1) {
    std::span<uint8_t> cells = memory_.video_span(mode_->segment, text_offset(page, top, 0),
                                                  2 * width * std::size_t(bottom - top + 1));
    if (!cells.empty()) {
      fill_cells(cells, attr);
      return;
    }
  }
  for (int r = top; r <= bottom; ++r) {
    if (!text) {
      std::memset(&graphics_char(page, r, left), 0, width);
      continue;
    }
    const uint16_t start = text_offset(page, r, left);
    std::span<uint8_t> cells = memory_.video_span(mode_->segment, start, 2 * width);
    if (!cells.empty()) {
      fill_cells(cells, attr);
      continue;
    }
    for (std::size_t c = 0; c < width; ++c) {
      memory_.write16(mode_->segment, uint16_t(start + 2 * c), uint16_t(attr << 8 | ' '));
    }
  }
}

void BiosVideo::scroll_pixels(bool up, int lines, uint8_t colour, int top, int left, int bottom,
                              int right) {
  VideoSurface dots = surface(page_);
  const int h = mode_->char_height, cols = right - left + 1;
  const int y0 = top * h, height = (bottom - top + 1) * h, shift = lines * h;
  if (up) {
    dots.copy_lines(y0, y0 + shift, height - shift, left, cols);
    dots.fill_lines(y0 + height - shift, shift, left, cols, colour);
  } else {
    dots.copy_lines(y0 + shift, y0, height - shift, left, cols);
    dots.fill_lines(y0, shift, left, cols, colour);
  }
}

void BiosVideo::scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right) {
  int rows = this->rows(), cols = columns();
  int t = top, l = left, b = std::min<int>(bottom, rows - 1), r = std::min<int>(right, cols - 1);
  if (t > b || l > r) return;
  const uint8_t page = page_;
  const int height = b - t + 1;
  if (lines == 0 || lines >= height) lines = uint8_t(height);
  if (!is_text()) scroll_pixels(up, lines, attr, t, l, b, r);
  if (lines == height) {
    text_fill(page, t, l, b, r, attr);
    changed();
    return;
  }
  // A row's cells from l to r lie side by side: each row moves as one block, and whole rows
  // of a text page all move as one.
  const bool text = is_text();
  const std::size_t width = std::size_t(r - l + 1);
  if (text && l == 0 && r == cols - 1) {
    const std::size_t row_bytes = 2 * width;
    std::span<uint8_t> window = memory_.video_span(mode_->segment, text_offset(page, t, 0),
                                                   row_bytes * std::size_t(height));
    if (!window.empty()) {
      const std::size_t moved = row_bytes * std::size_t(height - lines);
      const std::size_t shift = row_bytes * lines;
      if (up) {
        std::memmove(window.data(), window.data() + shift, moved);
        fill_cells(window.subspan(moved), attr);
      } else {
        std::memmove(window.data() + shift, window.data(), moved);
        fill_cells(window.first(shift), attr);
      }
      changed();
      return;
    }
  }
  auto move_row = [&](int to, int from) {
    if (text) {
      memory_.copy(mode_->segment, text_offset(page, to, l), mode_->segment,
                   text_offset(page, from, l), width * 2);
    } else {
      std::memmove(&graphics_char(page, to, l), &graphics_char(page, from, l), width);
    }
  };
  if (up) {
    for (int row = t; row + lines <= b; ++row) move_row(row, row + lines);
    text_fill(page, b - lines + 1, l, b, r, attr);
  } else {
    for (int row = b; row - lines >= t; --row) move_row(row, row - lines);
    text_fill(page, t, l, t + lines - 1, r, attr);
  }
  changed();
}

}  // namespace qz
