// Drawing the emulated screen in a terminal: where the screen goes in the terminal window
// (centred, or a view that follows the cursor when the window is too small), the frame of
// terminal cells to show, and the escape sequences that change the last frame shown into
// the next one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal_colors.h"

namespace qz {

class Machine;

enum TermStyle : uint8_t {
  STYLE_NONE = 0,
  STYLE_UNDERLINE = 1,
  STYLE_REVERSE = 2,
  STYLE_DIM = 4,
};

struct TermCell {
  char32_t ch = U' ';
  TermColor fg = TERM_DEFAULT_COLOR, bg = TERM_DEFAULT_COLOR;
  uint8_t style = STYLE_NONE;
  bool operator==(const TermCell&) const = default;
};

enum class CursorShape { Underline, Block };

struct Frame {
  int width = 0, height = 0;
  std::vector<TermCell> cells;  // row by row
  bool cursor_visible = false;
  int cursor_row = 0, cursor_col = 0;
  CursorShape cursor_shape = CursorShape::Underline;

  void resize(int w, int h) {
    width = w;
    height = h;
    cells.assign(std::size_t(w) * std::size_t(h), TermCell{});
  }
  TermCell& at(int row, int col) {
    return cells[std::size_t(row) * std::size_t(width) + std::size_t(col)];
  }
  const TermCell& at(int row, int col) const {
    return cells[std::size_t(row) * std::size_t(width) + std::size_t(col)];
  }
};

// Where the emulated screen goes in the terminal.
struct ViewLayout {
  int first_row = 0, first_col = 0;  // the emulated cell at the view's top left
  int rows = 0, cols = 0;            // how much of the emulated screen is shown
  int top = 0, left = 0;             // where the view sits in the terminal
  bool hint = false;                 // the screen does not fit: a hint line is shown
  int hint_row = 0;
};

// Lays the emulated screen (`screen_cols` x `screen_rows`) out in a terminal of `term_cols` x
// `term_rows`: centred when it fits; otherwise the largest view that fits with a hint line
// below it, scrolled from where it was (`prev_first_row`, `prev_first_col`) just enough to
// show the cursor.
ViewLayout layout_view(int term_cols, int term_rows, int screen_cols, int screen_rows,
                       int cursor_row, int cursor_col, int prev_first_row, int prev_first_col);

// Colours and style of a PC attribute byte: foreground in bits 0-3, background in bits 4-7
// (bit 7 shows as a bright background). The monochrome mode has its own meanings.
TermCell attribute_cell(uint8_t attr, bool monochrome);

// Builds the frame showing the machine's shown page in a terminal of the given size.
// `view` keeps the scroll position between frames.
void build_frame(const Machine& m, int term_cols, int term_rows, ViewLayout& view, Frame& out);

// Writes frames as escape sequences, sending only the cells that changed since the last.
class FrameWriter {
 public:
  FrameWriter(ColorDepth depth, bool cursor_shapes)
      : depth_(depth), cursor_shapes_(cursor_shapes) {}

  // The terminal may show anything now (after a resize or a return from suspension): the
  // next frame clears it and is drawn whole.
  void invalidate() { valid_ = false; }

  // Appends to `out` what changes the terminal from the last frame to `next`.
  void write(const Frame& next, std::string& out);

 private:
  void move_to(int row, int col, std::string& out);
  void set_pen(const TermCell& cell, std::string& out);

  ColorDepth depth_;
  bool cursor_shapes_;
  bool valid_ = false;
  Frame shown_;
  // What the terminal is known to have: cursor position (-1 unknown), pen, cursor state.
  int row_ = -1, col_ = -1;
  bool pen_known_ = false;
  TermCell pen_;
  bool cursor_shown_ = false;
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::Underline;
};

}  // namespace qz
