// BIOS teletype output (10h, 0Eh): a character at the cursor of the shown page, the cursor
// moved on, the screen scrolled up at its bottom. Bell, backspace, carriage return and line
// feed act instead of being drawn. DOS's own output goes through here.
#include "machine/bios_video.h"

namespace qz {

void BiosVideo::teletype(uint8_t ch, uint8_t colour) {
  const uint8_t page = page_;
  const CursorInfo cur = get_cursor(page);
  const int cols = columns(), rows = this->rows();
  int row = cur.row, col = cur.col;
  switch (ch) {
    case 7:
      return;  // the bell is not drawn
    case 8:
      if (col > 0) --col;
      break;
    case 13:
      col = 0;
      break;
    case 10:
      ++row;
      break;
    default: {
      // Text modes keep the cell's attribute; graphics modes draw in the colour given.
      uint8_t attr = colour;
      if (is_text()) attr = cell(page, row, col).second;
      write_char(page, ch, attr, 1);
      if (++col >= cols) {
        col = 0;
        ++row;
      }
      break;
    }
  }
  if (row >= rows) {
    scroll(true, 1, is_text() ? cell(page, rows - 1, 0).second : 0, 0, 0, uint8_t(rows - 1),
           uint8_t(cols - 1));
    row = rows - 1;
  }
  set_cursor(page, uint8_t(row), uint8_t(col));
}

}  // namespace qz
