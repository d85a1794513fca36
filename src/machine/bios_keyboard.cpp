// The BIOS keyboard buffer in the BIOS data area: a ring of (scan code, character) words
// between the start and end offsets, read at the head and written at the tail.
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {
namespace {

uint16_t next_slot(const Memory& mem, uint16_t offset) {
  offset = uint16_t(offset + 2);
  if (offset >= mem.read16(BIOS_DATA_SEG, bda::KBD_END)) {
    offset = mem.read16(BIOS_DATA_SEG, bda::KBD_START);
  }
  return offset;
}

}  // namespace

bool Machine::keyboard_push(uint16_t word) {
  uint16_t tail = memory_.read16(BIOS_DATA_SEG, bda::KBD_TAIL);
  uint16_t next = next_slot(memory_, tail);
  if (next == memory_.read16(BIOS_DATA_SEG, bda::KBD_HEAD)) return false;  // full
  memory_.write16(BIOS_DATA_SEG, tail, word);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_TAIL, next);
  return true;
}

std::optional<uint16_t> Machine::keyboard_peek() const {
  uint16_t head = memory_.read16(BIOS_DATA_SEG, bda::KBD_HEAD);
  if (head == memory_.read16(BIOS_DATA_SEG, bda::KBD_TAIL)) return std::nullopt;
  return memory_.read16(BIOS_DATA_SEG, head);
}

void Machine::keyboard_clear() {
  memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, memory_.read16(BIOS_DATA_SEG, bda::KBD_TAIL));
}

uint16_t Machine::keyboard_read() {
  for (;;) {
    check_stop();
    if (front_end_) front_end_->poll(*this);
    if (auto key = keyboard_peek()) {
      uint16_t head = memory_.read16(BIOS_DATA_SEG, bda::KBD_HEAD);
      memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, next_slot(memory_, head));
      return *key;
    }
    if (!front_end_) dos_exit();
    front_end_->present(*this);
    const WaitResult r = front_end_->wait(*this, std::nullopt, true);
    if (r == WaitResult::NoMoreKeys || r == WaitResult::Stop) dos_exit();
  }
}

void Machine::keyboard_poll_for_key() {
  if (!front_end_ || keyboard_peek()) return;
  // A wait that ends now, for a key.
  if (front_end_->wait(*this, clock_.now_micros(), true) == WaitResult::Stop) dos_exit();
}

bool Machine::keyboard_wait(uint64_t deadline_us, bool want_key) {
  for (;;) {
    check_stop();
    if (front_end_) front_end_->poll(*this);
    if (keyboard_peek()) return true;
    if (clock_.now_micros() >= deadline_us) return false;
    if (!front_end_) {
      clock_.advance_to(deadline_us);
      return false;
    }
    front_end_->present(*this);
    switch (front_end_->wait(*this, deadline_us, want_key)) {
      case WaitResult::Key:
        break;
      case WaitResult::Deadline:
        return keyboard_peek().has_value();
      case WaitResult::NoMoreKeys:
      case WaitResult::Stop:
        dos_exit();
    }
  }
}

}  // namespace qz
