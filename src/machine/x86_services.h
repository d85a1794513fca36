// The BIOS and DOS services that emulated x86 code reaches through software interrupts,
// served by the machine's own services:
//
//   10h video      00h set mode, 01h cursor shape, 02h set cursor, 03h read cursor,
//                  05h display page, 06h/07h scroll up/down, 08h read character and
//                  attribute, 09h write character and attribute, 0Ah write character,
//                  0Bh background and palette, 0Ch/0Dh write/read dot, 0Eh teletype,
//                  0Fh read mode, 10h palette registers (00h, 01h, 02h) and colour
//                  registers (10h, 12h)
//   11h            equipment word
//   12h            memory size (640 KiB)
//   16h keyboard   00h/10h read key, 01h/11h key status, 02h/12h shift state (none)
//   1Ah clock      00h tick count, 02h time and 04h date (BCD)
//   20h            end the process
//   21h DOS        00h and 4Ch end the process, 01h/07h/08h key input, 02h character
//                  output, 05h printer output, 06h direct console, 09h string output,
//                  0Ah buffered input, 0Bh input status, 0Ch flush and input,
//                  25h/35h set/get interrupt vector, 2Ah date, 2Ch time, 30h version
//
// Any other interrupt or function returns at once with the registers unchanged. Key reads
// wait for a key; DOS's console functions (01h-0Ch but 06h and 07h) end the process on a
// Ctrl-C, as DOS does.
#pragma once

#include <cstdint>

namespace qz {

class Machine;

struct X86Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0, flags = 0x0202;

  static constexpr uint16_t CARRY = 0x0001;
  static constexpr uint16_t ZERO = 0x0040;

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | v << 8); }
  void set_flag(uint16_t flag, bool on) { flags = uint16_t(on ? flags | flag : flags & ~flag); }
};

// What the DOS console keeps between two calls of one routine: the scan code of an
// extended key, given by the next key input after its 0.
struct X86ServiceState {
  int pending_scan = -1;
};

// Serves software interrupt `number` with the routine's registers, which it updates. It may
// end the run (Machine::dos_exit throws RunEnded).
void serve_x86_interrupt(Machine& m, X86Registers& r, X86ServiceState& state, uint8_t number);

}  // namespace qz
