// DOS's console device: characters typed onto the screen through the BIOS teletype, and a
// line read from the keyboard with echo.
#include "machine/bios_keyboard.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace qz {

void DosFiles::display_out(uint8_t c) {
  if (c == 9) {
    // A tab moves to the next multiple of 8 columns, as blanks.
    do {
      m_.video().teletype(' ');
    } while (m_.video().get_cursor(m_.video().page()).col % 8 != 0);
    return;
  }
  m_.video().teletype(c);
}

long DosFiles::console_read(uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const uint8_t c = uint8_t(m_.keyboard().read());
    if (c == 0) continue;  // keys without a character are not part of a line
    if (c == 13) {
      display_out(13);
      display_out(10);
      buffer[done++] = 13;
      if (done < count) buffer[done++] = 10;
      break;
    }
    if (c == 26) {
      // Ctrl-Z ends the input, as at the end of a file: it stays in the line for the
      // reader to see.
      for (uint8_t e : {uint8_t('^'), uint8_t('Z'), uint8_t(13), uint8_t(10)}) display_out(e);
      buffer[done++] = c;
      break;
    }
    if (c == 8) {
      if (done > 0) {
        --done;
        for (uint8_t e : {8, 32, 8}) display_out(e);
      }
      continue;
    }
    buffer[done++] = c;
    display_out(c);
  }
  return long(done);
}

}  // namespace qz
