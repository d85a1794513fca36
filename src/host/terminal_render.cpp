#include "host/terminal_render.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/machine.h"

namespace qz {
namespace {

// First row (or column) of a view of `view` cells over `total`, moved from `prev` as little
// as needed to show `cursor`.
int follow(int prev, int cursor, int view, int total) {
  int first = std::clamp(prev, 0, std::max(0, total - view));
  cursor = std::clamp(cursor, 0, std::max(0, total - 1));
  if (cursor < first) first = cursor;
  if (cursor >= first + view) first = cursor - view + 1;
  return std::clamp(first, 0, std::max(0, total - view));
}

// Characters every terminal draws one cell wide. After any other character the cursor is
// placed explicitly, in case the terminal's font drew it wider.
bool surely_narrow(char32_t c) {
  return c < 0x2000 || (c >= 0x2500 && c < 0x2600);
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

std::string hint_text(int cols, int rows) {
  return " The screen is " + std::to_string(cols) + "x" + std::to_string(rows) +
         ": enlarge this window to see all of it ";
}

}  // namespace

ViewLayout layout_view(int term_cols, int term_rows, int screen_cols, int screen_rows,
                       int cursor_row, int cursor_col, int prev_first_row, int prev_first_col) {
  ViewLayout v;
  term_cols = std::max(term_cols, 1);
  term_rows = std::max(term_rows, 1);
  if (term_cols >= screen_cols && term_rows >= screen_rows) {
    v.rows = screen_rows;
    v.cols = screen_cols;
    v.top = (term_rows - screen_rows) / 2;
    v.left = (term_cols - screen_cols) / 2;
    return v;
  }
  v.hint = term_rows >= 2;
  int usable_rows = term_rows - (v.hint ? 1 : 0);
  v.rows = std::min(screen_rows, usable_rows);
  v.cols = std::min(screen_cols, term_cols);
  v.first_row = follow(prev_first_row, cursor_row, v.rows, screen_rows);
  v.first_col = follow(prev_first_col, cursor_col, v.cols, screen_cols);
  v.top = (usable_rows - v.rows) / 2;
  v.left = (term_cols - v.cols) / 2;
  v.hint_row = v.top + v.rows;
  return v;
}

TermCell attribute_cell(uint8_t attr, bool monochrome) {
  TermCell cell;
  if (!monochrome) {
    cell.fg = attr & 0x0F;
    cell.bg = attr >> 4;
    return cell;
  }
  // Monochrome: 0x70 is reverse video, foreground 1 underlines, bit 3 is bright, and a
  // cell with neither foreground nor background shows nothing. Bit 7 (blink) is not shown.
  uint8_t fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  bool bright = (attr & 0x08) != 0;
  cell.bg = 0;
  if (bg == 7 && fg == 0) {
    cell.fg = 0;
    cell.bg = bright ? 15 : 7;
  } else if (fg == 0) {
    cell.fg = cell.bg;
  } else {
    cell.fg = bright ? 15 : 7;
    if (fg == 1) cell.style = STYLE_UNDERLINE;
  }
  return cell;
}

void build_frame(const Machine& m, int term_cols, int term_rows, ViewLayout& view, Frame& out) {
  const bool text = m.video().is_text();
  const int cols = std::clamp(m.video().columns(), 1, text ? 132 : 80);
  const int rows = std::clamp(m.video().rows(), 1, text ? 60 : 30);
  const uint8_t page = m.video().page();
  const CursorInfo cursor = m.video().get_cursor(page);

  view = layout_view(term_cols, term_rows, cols, rows, cursor.row, cursor.col, view.first_row,
                     view.first_col);
  out.resize(std::max(term_cols, 1), std::max(term_rows, 1));

  const bool mono = m.video().mode() == 7;
  for (int r = 0; r < view.rows; ++r) {
    for (int c = 0; c < view.cols; ++c) {
      auto [ch, attr] = m.video().cell(page, view.first_row + r, view.first_col + c);
      TermCell cell = attribute_cell(attr, mono);
      cell.ch = cp437_display(ch);
      out.at(view.top + r, view.left + c) = cell;
    }
  }
  if (view.hint) {
    std::string hint = hint_text(cols, rows);
    for (int c = 0; c < out.width && c < int(hint.size()); ++c) {
      TermCell& cell = out.at(view.hint_row, c);
      cell.ch = char32_t(uint8_t(hint[std::size_t(c)]));
      cell.style = STYLE_REVERSE;
    }
  }

  // The hardware cursor of the text modes; in graphics modes the character cursor still
  // shows where typing goes.
  bool hidden = (cursor.start_line & 0x20) != 0 || cursor.start_line > cursor.end_line;
  int crow = cursor.row - view.first_row, ccol = cursor.col - view.first_col;
  out.cursor_visible =
      (!text || !hidden) && crow >= 0 && crow < view.rows && ccol >= 0 && ccol < view.cols;
  out.cursor_row = view.top + crow;
  out.cursor_col = view.left + ccol;
  // A cursor covering at least half the character cell shows as a block.
  const int height = m.video().char_height();
  int lines = (cursor.end_line & 0x1F) - (cursor.start_line & 0x1F) + 1;
  out.cursor_shape = text && lines * 2 >= height ? CursorShape::Block : CursorShape::Underline;
}

void FrameWriter::move_to(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
  row_ = row;
  col_ = col;
}

void FrameWriter::set_pen(const TermCell& cell, std::string& out) {
  if (pen_known_ && pen_.fg == cell.fg && pen_.bg == cell.bg && pen_.style == cell.style) return;
  out += "\x1b[0";
  if (cell.fg != TERM_DEFAULT_COLOR) {
    out += ';';
    append_sgr_color(out, depth_, cell.fg, false);
  }
  if (cell.bg != TERM_DEFAULT_COLOR) {
    out += ';';
    append_sgr_color(out, depth_, cell.bg, true);
  }
  if (cell.style & STYLE_UNDERLINE) out += ";4";
  if (cell.style & STYLE_REVERSE) out += ";7";
  if (cell.style & STYLE_DIM) out += ";2";
  out += 'm';
  pen_ = cell;
  pen_known_ = true;
}

void FrameWriter::write(const Frame& next, std::string& out) {
  if (!valid_ || next.width != shown_.width || next.height != shown_.height) {
    // Start from a cleared terminal: every cell blank in the default colours.
    out += "\x1b[0m\x1b[?25l\x1b[2J";
    shown_.resize(next.width, next.height);
    pen_known_ = false;
    row_ = col_ = -1;
    cursor_shown_ = false;
    shape_known_ = false;
    valid_ = true;
  }

  bool hidden_for_drawing = false;
  for (int r = 0; r < next.height; ++r) {
    for (int c = 0; c < next.width; ++c) {
      const TermCell& cell = next.at(r, c);
      TermCell& old = shown_.at(r, c);
      if (cell == old) continue;
      if (cursor_shown_ && !hidden_for_drawing) {
        out += "\x1b[?25l";
        cursor_shown_ = false;
        hidden_for_drawing = true;
      }
      move_to(r, c, out);
      set_pen(cell, out);
      append_utf8(out, cell.ch);
      old = cell;
      // Without automatic margins the cursor stays in the last column.
      if (surely_narrow(cell.ch) && c + 1 < next.width) {
        ++col_;
      } else {
        row_ = col_ = -1;
      }
    }
  }

  if (!next.cursor_visible) {
    if (cursor_shown_) out += "\x1b[?25l";
    cursor_shown_ = false;
    return;
  }
  move_to(next.cursor_row, next.cursor_col, out);
  if (cursor_shapes_ && (!shape_known_ || shape_ != next.cursor_shape)) {
    // Blinking block or blinking underline, as the PC cursor blinks.
    out += next.cursor_shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = next.cursor_shape;
    shape_known_ = true;
  }
  if (!cursor_shown_) {
    out += "\x1b[?25h";
    cursor_shown_ = true;
  }
}

}  // namespace qz
