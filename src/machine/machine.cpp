/*
 * Builds the emulated PC, loads its ROM and BIOS data, and routes the I/O bus, DOS standard output
 * and the end of a run. Members are built in declaration order, so memory and the clock exist
 * before the parts that take references to them, and names_ exists before the file and directory
 * parts that hold it. The front end is optional: without one, output goes straight to stdout and
 * the stop checks return at once. Stops and a pending Ctrl-C end the run through dos_exit, which
 * flushes the printer and throws RunEnded.
 */
#include "machine/machine.h"

#include <cstdio>

#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_command_interpreter.h"
#include "machine/dos_directories.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"
#include "machine/fonts.h"
#include "machine/front_end.h"
#include "machine/ports.h"

namespace qz {

Machine::Machine(ClockMode clock_mode)
    : clock_(clock_mode),
      dos_memory_(std::make_unique<DosMemory>(memory_)),
      keyboard_(std::make_unique<BiosKeyboard>(*this, memory_, clock_)),
      bios_clock_(std::make_unique<BiosClock>(*this, memory_, clock_)),
      names_(std::make_unique<DosNames>()),
      dos_files_(std::make_unique<DosFiles>(*this, *names_)),
      dos_directories_(std::make_unique<DosDirectories>(*this, *names_)),
      command_interpreter_(std::make_unique<DosCommandInterpreter>(*this)),
      ports_(std::make_unique<Ports>(*this, clock_)) {
  // The ROM: the 8x8 glyphs of codes 0-127 and the machine-model byte.
  for (int code = 0; code < 128; ++code) {
    // Each glyph takes 8 bytes, so code 65 lands at FA6Eh + 520 = FC76h.
    memory_.load_rom(uint16_t(ROM_GLYPH_OFFSET + code * 8), fonts::GLYPHS_8[code]);
  }
  const uint8_t model = MODEL_BYTE;
  // load_rom takes a span, so the one byte is passed as a one-element span over a local.
  memory_.load_rom(MODEL_BYTE_OFFSET, {&model, 1});
  init_bios_data();
}

Machine::~Machine() {
  dos_files_->printer_flush();
}

void Machine::init_bios_data() {
  // Equipment word: a diskette drive and an 80-column colour display.
  memory_.write16(0, 0x400 + bda::EQUIPMENT, 0x0021);
  // A 32-byte ring (16 two-byte key entries); head equal to tail means the buffer is empty.
  memory_.write16(BIOS_DATA_SEG, bda::KBD_START, bda::KBD_BUFFER);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_END, bda::KBD_BUFFER + 32);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, bda::KBD_BUFFER);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_TAIL, bda::KBD_BUFFER);
}

void Machine::port_out(uint16_t port, uint8_t value) {
  // The ports part sees every write, even one the display adapter took, so its latch still holds
  // the byte.
  video_.port_out(port, value);
  ports_->out(port, value);
}

uint8_t Machine::port_in(uint16_t port) const {
  uint8_t value;
  // The display adapter answers first; any port it does not claim reads back the last byte written
  // to it.
  if (video_.port_in(port, value)) return value;
  return ports_->in(port);
}

void Machine::poll_front_end() {
  // No null check: callers must have set a front end first.
  front_end_->poll(*this);
}

void Machine::check_stop() {
  if (front_end_ && front_end_->stop_requested()) dos_exit();
}

void Machine::stop_point() {
  if (!front_end_) return;
  if (front_end_polls_) front_end_->poll(*this);
  check_stop();
  // The break check either returns or ends the run, so its result is not needed here.
  if (keyboard_->key_waiting()) dos_break_check();
}

bool Machine::dos_break_check() {
  // Only the key at the head of the buffer counts; its low byte 3 is Ctrl-C.
  if ((*keyboard_->peek() & 0xFF) == 3) {
    // DOS acts on a pending Ctrl-C: it shows ^C and ends the program.
    keyboard_->clear();
    dos_console_out("^C\n");
    dos_exit();
  }
  return true;
}

bool Machine::dos_input_status() {
  if (front_end_ && front_end_polls_) poll_front_end();
  // The break check runs only when a key waits, and returns true or ends the run.
  return keyboard_->key_waiting() && dos_break_check();
}

void Machine::dos_console_out(std::string_view text) {
  if (front_end_) {
    front_end_->console_out(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once so the text appears before the run waits or ends.
    std::fflush(stdout);
  }
}

void Machine::dos_exit() {
  // Flushed before the throw; the destructor flushes again when the machine goes away.
  dos_files_->printer_flush();
  throw RunEnded{};
}

}  // namespace qz
