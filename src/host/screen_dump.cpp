/*
 * Walks each row of the shown page, turns each cell's character into UTF-8 through cp437_display,
 * and cuts the row after its last non-space character.
 */
#include "host/screen_dump.h"

#include "machine/cp437.h"
#include "machine/machine.h"

namespace qz {

std::string screen_dump_text(const Machine& m) {
  std::string out;
  const uint8_t page = m.video().page();
  for (int row = 0; row < m.video().rows(); ++row) {
    std::string line;
    std::size_t keep = 0;
    for (int col = 0; col < m.video().columns(); ++col) {
      char32_t c = cp437_display(m.video().cell(page, row, col).first);
      append_utf8(line, c);
      // keep is a byte length, so a row of only blanks becomes an empty line that still ends with
      // a newline.
      if (c != U' ') keep = line.size();
    }
    line.resize(keep);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace qz
