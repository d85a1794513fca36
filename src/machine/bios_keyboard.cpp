// The BIOS keyboard buffer in the BIOS data area: a ring of (scan code, character) words
// between the start and end offsets, read at the head and written at the tail.
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {
namespace {

// The ring as the BIOS data area describes it. The program may have written the pointers:
// a ring whose head or tail lies outside it, off its word grid, or that has no room is
// taken as empty, so that nothing reading it can run round it forever.
struct Ring {
  uint16_t start, end, head, tail;
  bool valid;
};

Ring read_ring(const Memory& mem) {
  Ring r{mem.read16(BIOS_DATA_SEG, bda::KBD_START), mem.read16(BIOS_DATA_SEG, bda::KBD_END),
         mem.read16(BIOS_DATA_SEG, bda::KBD_HEAD), mem.read16(BIOS_DATA_SEG, bda::KBD_TAIL), false};
  auto inside = [&](uint16_t p) { return p >= r.start && p < r.end && (p - r.start) % 2 == 0; };
  r.valid = r.start < r.end && r.end - r.start >= 4 && (r.end - r.start) % 2 == 0 &&
            inside(r.head) && inside(r.tail);
  return r;
}

uint16_t next_slot(const Ring& r, uint16_t offset) {
  offset = uint16_t(offset + 2);
  return offset >= r.end ? r.start : offset;
}

}  // namespace

bool Machine::keyboard_push(uint16_t word) {
  Ring r = read_ring(memory_);
  if (!r.valid) {
    // Keys must still reach the program: the ring starts afresh, where it describes itself
    // when it can, else where the BIOS keeps it.
    if (!(r.start < r.end && r.end - r.start >= 4 && (r.end - r.start) % 2 == 0)) {
      r.start = bda::KBD_BUFFER;
      r.end = bda::KBD_BUFFER + 32;
      memory_.write16(BIOS_DATA_SEG, bda::KBD_START, r.start);
      memory_.write16(BIOS_DATA_SEG, bda::KBD_END, r.end);
    }
    r.head = r.tail = r.start;
    memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, r.head);
    memory_.write16(BIOS_DATA_SEG, bda::KBD_TAIL, r.tail);
  }
  const uint16_t next = next_slot(r, r.tail);
  if (next == r.head) return false;  // full
  memory_.write16(BIOS_DATA_SEG, r.tail, word);
  memory_.write16(BIOS_DATA_SEG, bda::KBD_TAIL, next);
  return true;
}

std::optional<uint16_t> Machine::keyboard_peek() const {
  const Ring r = read_ring(memory_);
  if (!r.valid || r.head == r.tail) return std::nullopt;
  return memory_.read16(BIOS_DATA_SEG, r.head);
}

void Machine::keyboard_clear() {
  memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, memory_.read16(BIOS_DATA_SEG, bda::KBD_TAIL));
}

uint16_t Machine::keyboard_read() {
  for (;;) {
    check_stop();
    if (front_end_) front_end_->poll(*this);
    if (auto key = keyboard_peek()) {
      const Ring r = read_ring(memory_);
      memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, next_slot(r, r.head));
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
