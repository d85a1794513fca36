#include "machine/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "machine/fonts.h"
#include "machine/front_end.h"

namespace qz {

Machine::Machine(ClockMode clock_mode)
    : clock_(clock_mode),
      heap_(ds::HEAP_START, ds::HEAP_END, 2),
      blocks_(ARENA_START, ARENA_END, 1) {
  // The ROM: the 8x8 glyphs of codes 0-127 and the machine-model byte.
  for (int code = 0; code < 128; ++code) {
    memory_.load_rom(uint16_t(ROM_GLYPH_OFFSET + code * 8), fonts::GLYPHS_8[code]);
  }
  const uint8_t model = MODEL_BYTE;
  memory_.load_rom(MODEL_BYTE_OFFSET, {&model, 1});
  init_bios_data();
}

Machine::~Machine() {
  for (const OpenFile& f : files_) {
    if (f.fd >= 0) ::close(f.fd);
  }
  dos_printer_flush();
  if (printer_fd_ >= 0) ::close(printer_fd_);
}

void Machine::init_bios_data() {
  // Equipment word: a diskette drive and an 80-column colour display.
  memory_.write16(0, 0x400 + bda::EQUIPMENT, 0x0021);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_START, bda::KBD_BUFFER);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_END, bda::KBD_BUFFER + 32);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, bda::KBD_BUFFER);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_TAIL, bda::KBD_BUFFER);
}

uint32_t Machine::read_ticks() {
  uint32_t t = clock_.ticks();
  memory_.write32(BIOS_DATA_SEG, bda::TICKS, t);
  return t;
}

void Machine::delay_until(uint64_t deadline_us) {
  for (;;) {
    check_stop();
    if (front_end_) front_end_->poll(*this);
    uint64_t now = clock_.now_micros();
    if (now >= deadline_us) return;
    if (!front_end_) {
      clock_.advance_to(deadline_us);
      return;
    }
    front_end_->present(*this);
    if (!keyboard_peek()) {
      // Ends at the deadline or when a key arrives; with a deadline the front end never
      // gives up for want of keys.
      if (front_end_->wait(*this, deadline_us, false) == WaitResult::Stop) dos_exit();
      continue;
    }
    // A key already waits, so the front end's wait would return at once: the virtual
    // clock jumps to the deadline, the real one is slept through in short steps.
    if (clock_.is_virtual()) {
      clock_.advance_to(deadline_us);
      continue;
    }
    uint64_t step = std::min<uint64_t>(deadline_us - now, 10'000);
    timespec ts{0, long(step * 1000)};
    nanosleep(&ts, nullptr);
  }
}

void Machine::port_out(uint16_t port, uint8_t value) {
  ports_[port & 0x3FF] = value;
  if (video_.port_out(port, value)) return;
  if (speaker_.write(port & 0x3FF, value)) {
    speaker_.log(clock_.now_micros());
    if (front_end_) front_end_->speaker(*this, speaker_.frequency());
  }
}

uint8_t Machine::port_in(uint16_t port) const {
  uint8_t value;
  if (video_.port_in(port, value)) return value;
  return ports_[port & 0x3FF];
}

void Machine::poll_front_end() {
  front_end_->poll(*this);
}

void Machine::check_stop() {
  if (front_end_ && front_end_->stop_requested()) dos_exit();
}

void Machine::stop_point() {
  if (!front_end_) return;
  if (front_end_polls_) front_end_->poll(*this);
  check_stop();
  if (key_waiting()) dos_break_check();
}

bool Machine::dos_break_check() {
  if ((*keyboard_peek() & 0xFF) == 3) {
    // DOS acts on a pending Ctrl-C: it shows ^C and ends the program.
    keyboard_clear();
    dos_console_out("^C\n");
    dos_exit();
  }
  return true;
}

DosDate Machine::dos_date() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
          uint8_t(local.tm_wday)};
}

std::optional<std::string> Machine::dos_getenv(std::string_view name) const {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void Machine::dos_console_out(std::string_view text) {
  if (front_end_) {
    front_end_->console_out(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void Machine::dos_exit() {
  dos_printer_flush();
  throw RunEnded{};
}

}  // namespace qz
