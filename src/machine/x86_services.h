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
//                  0Eh/19h select/current drive, 1Ah/2Fh set/get the DTA,
//                  25h/35h set/get interrupt vector, 2Ah date, 2Ch time, 30h version,
//                  39h-3Bh make, remove and change directory, 3Ch create, 3Dh open,
//                  3Eh close, 3Fh read, 40h write, 41h delete, 42h seek, 43h attributes,
//                  47h current directory, 4Eh/4Fh find first/next, 56h rename
//
// DOS's file functions (x86_dos_files.cpp) work on the machine's one handle table, where
// handles 0-4 are the standard devices, and on the program's drives; they clear the carry
// on success and set it with DOS's error code in AX on failure. Any other function of 21h
// sets the carry with AX = 1 (invalid function). Key reads wait for a key; DOS's console
// functions (01h-0Ch but 06h and 07h) end the process on a Ctrl-C, as DOS does.
//
// The interrupts above are served while their vector is the one the machine started with
// (0, or the vector 35h gives for it); a vector the routine set (25h, or written into the
// table) is followed as the processor follows it, and so is the vector of every interrupt
// not served here. 35h gives, for a served interrupt that has no vector, the address of a
// stub in the ROM that serves it and returns with the flags it sets, so that a handler of
// the routine's own can pass a call on to the machine's service.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/dos_directories.h"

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

// Where the stubs of the served interrupts lie in the ROM segment: interrupt n's at
// X86_STUB_OFFSET + n * X86_STUB_SIZE, "int n; retf 2".
inline constexpr uint16_t X86_STUB_OFFSET = 0xE000;
inline constexpr uint16_t X86_STUB_SIZE = 8;

// What DOS keeps for one routine between two of its calls: the scan code of an extended
// key, given by the next key input after its 0; the DTA (1Ah), and the entries of its
// searches (4Eh), which the DTA names for 4Fh.
struct X86ServiceState {
  int pending_scan = -1;
  uint16_t dta_seg = 0, dta_off = 0x80;
  struct Search {
    std::vector<DosDirEntry> entries;
  };
  std::vector<Search> searches;
};

// The interrupt is one the machine serves itself.
bool x86_interrupt_served(uint8_t number);
// Interrupt `number` reaches the machine's own service: its vector is still the one the
// machine gave it (0, or its stub).
bool x86_vector_is_own(const Machine& m, uint8_t number);
// Writes the stubs of the served interrupts into the ROM.
void install_x86_stubs(Machine& m);

// Serves software interrupt `number` with the routine's registers, which it updates. It may
// end the run (Machine::dos_exit throws RunEnded).
void serve_x86_interrupt(Machine& m, X86Registers& r, X86ServiceState& state, uint8_t number);
// DOS's file, directory and drive functions of 21h (x86_dos_files.cpp); false for a
// function that is none of them.
bool serve_dos_file_function(Machine& m, X86Registers& r, X86ServiceState& state);

}  // namespace qz
