/*
 * Serves the software interrupts the machine handles itself (10h, 11h, 12h, 16h, 1Ah, 20h, 21h) by
 * reading and updating the caller's registers in place, with serve_x86_interrupt as the entry
 * point. DOS console reads go through console_input and dos_read_char. These share pending_scan in
 * X86ServiceState, so an extended key's 0 and scan code come back from two separate calls.
 * install_x86_stubs writes an "int n; retf 2" stub into the ROM for each served interrupt, 35h
 * hands out those stubs for vectors still at zero, and x86_vector_is_own tells whether a vector
 * still leads to these services. Any 21h function not handled here goes to
 * serve_dos_file_function.
 */
#include "machine/x86_services.h"

#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_environment.h"
#include "machine/dos_files.h"
#include "machine/machine.h"
#include "machine/memory.h"

namespace qz {
namespace {

// The longest "$"-terminated text of DOS function 09h: one whole segment.
constexpr uint32_t MAX_DOS_STRING = 0x10000;
constexpr uint8_t CTRL_C = 3;

// Each served interrupt gets its own 8-byte slot, which leaves room for the 5-byte stub; for
// example, 21h gives 0xE000 + 0x21 * 8 = 0xE108.
uint16_t stub_of(uint8_t number) {
  return uint16_t(X86_STUB_OFFSET + number * X86_STUB_SIZE);
}

// Packs the last two decimal digits into one byte, so 59 becomes 0x59; any hundreds are dropped,
// so 123 becomes 0x23.
uint8_t bcd(unsigned v) {
  return uint8_t((v / 10 % 10) << 4 | v % 10);
}

struct TimeOfDay {
  unsigned hours, minutes, seconds, hundredths;
};

// The clock is taken modulo one day; for example, 3,723,450,000 us gives 1 h 2 min 3 s, and 372345
// % 100 gives 45 hundredths.
TimeOfDay time_of_day(const Machine& m) {
  const uint64_t us = m.clock().now_micros() % MICROS_PER_DAY;
  const uint64_t s = us / 1'000'000;
  return {unsigned(s / 3600), unsigned(s / 60 % 60), unsigned(s % 60), unsigned(us / 10'000 % 100)};
}

// --- 10h video -----------------------------------------------------------------------

// Function 0Ah: the character `count` times from the cursor on, each cell keeping its
// attribute in text modes; the cursor stays.
void write_char_only(Machine& m, const X86Registers& r) {
  const uint8_t page = r.bh();
  // In graphics modes the character goes to write_char with BL as its colour and the whole count.
  if (!m.video().is_text()) {
    m.video().write_char(page, r.al(), r.bl(), r.cx);
    return;
  }
  const CursorInfo cur = m.video().get_cursor(page);
  const int cols = m.video().columns(), cells = cols * m.video().rows();
  // Walks linear cell indices from the cursor, so writing wraps onto the next row and stops at the
  // last cell. With 80 columns, the cursor at column 78 and CX = 5, it writes cells 78, 79, 80, 81
  // and 82, which are columns 78 and 79 and then columns 0 to 2 of the next row.
  for (int cell = cur.row * cols + cur.col, n = 0; n < r.cx && cell < cells; ++n, ++cell) {
    const int row = cell / cols, col = cell % cols;
    m.video().set_cursor(page, uint8_t(row), uint8_t(col));
    m.video().write_char(page, r.al(), m.video().cell(page, row, col).second, 1);
  }
  // Each step above moved the cursor to its cell, so the caller's position is put back.
  m.video().set_cursor(page, cur.row, cur.col);
}

void palette_service(Machine& m, X86Registers& r) {
  Memory& mem = m.memory();
  switch (r.al()) {
    case 0x00:
      m.video().set_palette_register(r.bl(), r.bh());
      break;
    case 0x01:
      m.video().set_overscan(r.bh());
      break;
    case 0x02:  // 16 palette registers and the overscan colour from ES:DX
      // Reads 17 bytes from ES:DX; offsets wrap within the segment.
      for (uint8_t reg = 0; reg < 16; ++reg) {
        m.video().set_palette_register(reg, mem.read8(r.es, uint16_t(r.dx + reg)));
      }
      m.video().set_overscan(mem.read8(r.es, uint16_t(r.dx + 16)));
      break;
    case 0x10:
      m.video().set_dac(r.bl(), r.dh(), r.ch(), r.cl());
      break;
    case 0x12:  // CX colour registers from BX on, three bytes each from ES:DX
      // Stops at register 255 even when CX asks for more, so BX = 250 with CX = 10 sets only
      // registers 250 to 255.
      for (uint16_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
        const uint16_t at = uint16_t(r.dx + 3 * i);
        m.video().set_dac(uint8_t(r.bx + i), mem.read8(r.es, at), mem.read8(r.es, uint16_t(at + 1)),
                          mem.read8(r.es, uint16_t(at + 2)));
      }
      break;
    default:
      break;
  }
}

void video_service(Machine& m, X86Registers& r) {
  switch (r.ah()) {
    case 0x00:
      m.video().set_mode(r.al());
      break;
    case 0x01:
      m.video().set_cursor_shape(r.ch(), r.cl());
      break;
    case 0x02:
      m.video().set_cursor(r.bh(), r.dh(), r.dl());
      break;
    case 0x03: {
      const CursorInfo cur = m.video().get_cursor(r.bh());
      // The row goes to DH, the column to DL, and the cursor's start and end lines to CH and CL.
      r.dx = uint16_t(cur.row << 8 | cur.col);
      r.cx = uint16_t(cur.start_line << 8 | cur.end_line);
      break;
    }
    case 0x05:
      m.video().set_page(r.al());
      break;
    case 0x06:
    case 0x07:
      // A true first argument is the upward scroll of 06h.
      m.video().scroll(r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {
      const CursorInfo cur = m.video().get_cursor(r.bh());
      const auto [ch, attr] = m.video().cell(r.bh(), cur.row, cur.col);
      // AH gets the attribute and AL the character.
      r.ax = uint16_t(attr << 8 | ch);
      break;
    }
    case 0x09:
      m.video().write_char(r.bh(), r.al(), r.bl(), r.cx);
      break;
    case 0x0A:
      write_char_only(m, r);
      break;
    case 0x0B:
      if (r.bh() == 0) m.video().set_background(r.bl());
      if (r.bh() == 1) m.video().select_cga_palette(r.bl());
      break;
    case 0x0C:
      m.video().write_dot(r.bh(), r.cx, r.dx, r.al());
      break;
    case 0x0D:
      r.set_al(m.video().read_dot(r.bh(), r.cx, r.dx));
      break;
    case 0x0E:
      m.video().teletype(r.al(), r.bl());
      break;
    case 0x0F:
      r.set_al(m.video().mode());
      r.set_ah(uint8_t(m.video().columns()));
      r.set_bh(m.video().page());
      break;
    case 0x10:
      palette_service(m, r);
      break;
    default:
      break;
  }
}

// --- 16h keyboard --------------------------------------------------------------------

// Whether a key waits, after the front end has delivered what is due.
bool key_waiting(Machine& m) {
  // Polls first, so that keys the front end holds are in the queue before it is checked.
  if (m.front_end()) m.poll_front_end();
  return m.keyboard().key_waiting();
}

void keyboard_service(Machine& m, X86Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      r.ax = m.keyboard().read();
      break;
    case 0x01:
    case 0x11: {
      const bool waiting = key_waiting(m);
      // Peeks, so the key stays queued for the next read; ZF is set when no key waits.
      if (waiting) r.ax = *m.keyboard().peek();
      r.set_flag(X86Registers::ZERO, !waiting);
      break;
    }
    case 0x02:
    case 0x12:
      r.set_al(0);  // no shift key is held
      break;
    default:
      break;
  }
}

// --- 1Ah clock -----------------------------------------------------------------------

void clock_service(Machine& m, X86Registers& r) {
  switch (r.ah()) {
    case 0x00: {
      const uint32_t ticks = m.bios_clock().read_ticks();
      // The tick count is split with the high word in CX and the low word in DX.
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      r.set_al(0);  // midnight has not passed since the last read
      break;
    }
    case 0x02: {
      const TimeOfDay t = time_of_day(m);
      r.cx = uint16_t(bcd(t.hours) << 8 | bcd(t.minutes));
      // DH gets the seconds and DL stays 0.
      r.dx = uint16_t(bcd(t.seconds) << 8);
      r.set_flag(X86Registers::CARRY, false);
      break;
    }
    case 0x04: {
      const DosDate d = dos_date();
      r.cx = uint16_t(bcd(d.year / 100) << 8 | bcd(d.year % 100));
      r.dx = uint16_t(bcd(d.month) << 8 | bcd(d.day));
      r.set_flag(X86Registers::CARRY, false);
      break;
    }
    default:
      break;
  }
}

// --- 21h DOS -------------------------------------------------------------------------

// DOS's console output: the character through the BIOS teletype, a tab as blanks to the
// next multiple of 8 columns.
void dos_put(Machine& m, uint8_t c) {
  if (c != '\t') {
    m.video().teletype(c);
    return;
  }
  // Writes at least one blank, so a tab at column 5 writes 3 blanks and a tab already at column 8
  // writes 8.
  do {
    m.video().teletype(' ');
  } while (m.video().get_cursor(m.video().page()).col % 8 != 0);
}

// A Ctrl-C waiting ends the process, as DOS checks before its console functions.
void break_check(Machine& m) {
  m.dos_input_status();
}

// DOS's key input: the character, or 0 and then the scan code for a key without one. With
// `break_check` a Ctrl-C read ends the process.
uint8_t dos_read_char(Machine& m, X86ServiceState& state, bool check) {
  // This is the second call for an extended key, and it returns the scan code saved by the first.
  if (state.pending_scan >= 0) {
    const uint8_t scan = uint8_t(state.pending_scan);
    state.pending_scan = -1;
    return scan;
  }
  const uint16_t word = m.keyboard().read();
  const uint8_t c = uint8_t(word);
  // dos_exit throws, so after "^C" nothing below runs.
  if (check && c == CTRL_C) {
    m.dos_console_out("^C\n");
    m.dos_exit();
  }
  // A zero character marks an extended key; its scan code in the high byte waits for the next
  // call.
  if (c == 0) state.pending_scan = word >> 8;
  return c;
}

// Function 0Ah: a line typed into the buffer at DS:DX (its size in byte 0; the count typed
// goes to byte 1, the characters and a carriage return from byte 2). Backspace erases; a
// key beyond the buffer's room is dropped.
void buffered_input(Machine& m, X86Registers& r, X86ServiceState& state) {
  Memory& mem = m.memory();
  const uint8_t room = mem.read8(r.ds, r.dx);
  if (room == 0) return;
  uint8_t count = 0;
  for (;;) {
    const uint8_t c = dos_read_char(m, state, true);
    if (c == 0) {  // keys without a character do not enter the line
      // Reads and drops the pending scan code of the extended key.
      dos_read_char(m, state, true);
      continue;
    }
    if (c == '\r') break;
    if (c == '\b') {
      if (count > 0) {
        --count;
        // Backs over the echoed character on screen, blanks it and backs up again.
        for (uint8_t e : {'\b', ' ', '\b'}) m.video().teletype(e);
      }
      continue;
    }
    if (count + 1 >= room) continue;
    mem.write8(r.ds, uint16_t(r.dx + 2 + count), c);
    ++count;
    dos_put(m, c);
  }
  // The carriage return is stored after the characters but not counted in byte 1; only a CR is
  // echoed, with no line feed.
  mem.write8(r.ds, uint16_t(r.dx + 2 + count), '\r');
  mem.write8(r.ds, uint16_t(r.dx + 1), count);
  m.video().teletype('\r');
}

// Console input functions, shared by 01h-08h and 0Ch.
void console_input(Machine& m, X86Registers& r, X86ServiceState& state, uint8_t function) {
  switch (function) {
    case 0x01: {
      break_check(m);
      const uint8_t c = dos_read_char(m, state, true);
      if (c != 0) dos_put(m, c);
      r.set_al(c);
      break;
    }
    case 0x06:
      // DL = FFh asks for input; any other DL is a character to output.
      if (r.dl() != 0xFF) {
        dos_put(m, r.dl());
      } else if (state.pending_scan >= 0 || key_waiting(m)) {
        r.set_al(dos_read_char(m, state, false));
        r.set_flag(X86Registers::ZERO, false);
      } else {
        r.set_al(0);
        r.set_flag(X86Registers::ZERO, true);
      }
      break;
    case 0x07:
      // 07h neither echoes the key nor checks for Ctrl-C.
      r.set_al(dos_read_char(m, state, false));
      break;
    case 0x08:
      break_check(m);
      // 08h checks for Ctrl-C but does not echo.
      r.set_al(dos_read_char(m, state, true));
      break;
    case 0x0A:
      break_check(m);
      buffered_input(m, r, state);
      break;
    default:
      break;
  }
}

void dos_service(Machine& m, X86Registers& r, X86ServiceState& state) {
  Memory& mem = m.memory();
  switch (r.ah()) {
    case 0x00:
    case 0x4C:
      // dos_exit throws, so control never runs on into the console cases below.
      m.dos_exit();
    case 0x01:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0A:
      console_input(m, r, state, r.ah());
      break;
    case 0x02:
      break_check(m);
      dos_put(m, r.dl());
      break;
    case 0x05:
      break_check(m);
      m.dos_files().printer_out(r.dl());
      break;
    case 0x09:
      break_check(m);
      // Output stops at "$" or after 64 KiB, and the offset wraps within DS.
      for (uint32_t i = 0; i < MAX_DOS_STRING; ++i) {
        const uint8_t c = mem.read8(r.ds, uint16_t(r.dx + i));
        if (c == '$') break;
        dos_put(m, c);
      }
      break;
    case 0x0B:
      r.set_al(m.dos_input_status() ? 0xFF : 0x00);
      break;
    case 0x0C:
      // The flush drops both the queued keys and any half-read extended key before the input
      // function in AL runs.
      m.keyboard().clear();
      state.pending_scan = -1;
      if (r.al() == 0x01 || r.al() == 0x06 || r.al() == 0x07 || r.al() == 0x08 || r.al() == 0x0A) {
        console_input(m, r, state, r.al());
      }
      break;
    case 0x25:
      // The vector table at 0:0 holds 4 bytes per interrupt, offset first and then segment; AL =
      // 21h writes 0:0084 and 0:0086.
      mem.write16(0, uint16_t(r.al() * 4), r.dx);
      mem.write16(0, uint16_t(r.al() * 4 + 2), r.ds);
      break;
    case 0x2A: {
      const DosDate d = dos_date();
      r.cx = d.year;
      r.dx = uint16_t(d.month << 8 | d.day);
      r.set_al(d.weekday);
      break;
    }
    case 0x2C: {
      const TimeOfDay t = time_of_day(m);
      r.cx = uint16_t(t.hours << 8 | t.minutes);
      r.dx = uint16_t(t.seconds << 8 | t.hundredths);
      break;
    }
    case 0x30:
      // AL gets the major version and AH the minor.
      r.ax = uint16_t(DOS_VERSION_MINOR << 8 | DOS_VERSION_MAJOR);
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x35:
      r.bx = mem.read16(0, uint16_t(r.al() * 4));
      r.es = mem.read16(0, uint16_t(r.al() * 4 + 2));
      // A served interrupt with a zero vector reports its stub instead, so a handler that chains
      // to the returned address still reaches the service here.
      if (r.bx == 0 && r.es == 0 && x86_interrupt_served(r.al())) {
        r.es = ROM_SEG;
        r.bx = stub_of(r.al());
      }
      break;
    default:
      if (!serve_dos_file_function(m, r, state)) {
        // AX = 1 with the carry set tells the caller the function is not available.
        r.ax = uint16_t(DosError::InvalidFunction);
        r.set_flag(X86Registers::CARRY, true);
      }
      break;
  }
}

}  // namespace

bool x86_interrupt_served(uint8_t number) {
  switch (number) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x16:
    case 0x1A:
    case 0x20:
    case 0x21:
      return true;
    default:
      return false;
  }
}

// A zero vector or the interrupt's own stub both count as the machine's own; any other value is a
// vector the routine installed.
bool x86_vector_is_own(const Machine& m, uint8_t number) {
  const Memory& mem = m.memory();
  const uint16_t off = mem.read16(0, uint16_t(number * 4));
  const uint16_t seg = mem.read16(0, uint16_t(number * 4 + 2));
  if (seg == 0 && off == 0) return true;
  return x86_interrupt_served(number) && seg == ROM_SEG && off == stub_of(number);
}

void install_x86_stubs(Machine& m) {
  // Only served interrupts get a stub; every other slot is left untouched.
  for (int n = 0; n < 256; ++n) {
    if (!x86_interrupt_served(uint8_t(n))) continue;
    const uint8_t stub[] = {0xCD, uint8_t(n), 0xCA, 0x02, 0x00};  // int n; retf 2
    m.memory().load_rom(stub_of(uint8_t(n)), stub);
  }
}

void serve_x86_interrupt(Machine& m, X86Registers& r, X86ServiceState& state, uint8_t number) {
  switch (number) {
    case 0x10:
      video_service(m, r);
      break;
    case 0x11:
      // The equipment word is read from the BIOS data area at segment 0, offset 0x400 plus its
      // field offset.
      r.ax = m.memory().read16(0, 0x400 + bda::EQUIPMENT);
      break;
    case 0x12:
      // The memory size is fixed at 640 KiB.
      r.ax = 640;
      break;
    case 0x16:
      keyboard_service(m, r);
      break;
    case 0x1A:
      clock_service(m, r);
      break;
    case 0x20:
      // dos_exit throws, so control never goes on into the 21h case.
      m.dos_exit();
    case 0x21:
      dos_service(m, r, state);
      break;
    default:
      break;
  }
}

}  // namespace qz
