// The BIOS keyboard buffer in the BIOS data area: a ring of (scan code, character) words
// between the start and end offsets, read at the head and written at the tail.
#include "machine/bios_keyboard.h"

#include "machine/clock.h"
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

bool BiosKeyboard::push(uint16_t word) {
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

std::optional<uint16_t> BiosKeyboard::peek() const {
  const Ring r = read_ring(memory_);
  if (!r.valid || r.head == r.tail) return std::nullopt;
  return memory_.read16(BIOS_DATA_SEG, r.head);
}

void BiosKeyboard::clear() {
  memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, memory_.read16(BIOS_DATA_SEG, bda::KBD_TAIL));
}

uint16_t BiosKeyboard::read() {
  FrontEnd* const fe = m_.front_end();
  for (;;) {
    m_.check_stop();
    if (fe) fe->poll(m_);
    if (auto key = peek()) {
      const Ring r = read_ring(memory_);
      memory_.write16(BIOS_DATA_SEG, bda::KBD_HEAD, next_slot(r, r.head));
      return *key;
    }
    if (!fe) m_.dos_exit();
    fe->present(m_);
    const WaitResult r = fe->wait(m_, std::nullopt, true);
    if (r == WaitResult::NoMoreKeys || r == WaitResult::Stop) m_.dos_exit();
  }
}

void BiosKeyboard::poll_for_key() {
  FrontEnd* const fe = m_.front_end();
  if (!fe || peek()) return;
  // A wait that ends now, for a key.
  if (fe->wait(m_, clock_.now_micros(), true) == WaitResult::Stop) m_.dos_exit();
}

bool BiosKeyboard::wait(uint64_t deadline_us, bool want_key) {
  FrontEnd* const fe = m_.front_end();
  for (;;) {
    m_.check_stop();
    if (fe) fe->poll(m_);
    if (peek()) return true;
    if (clock_.now_micros() >= deadline_us) return false;
    if (!fe) {
      clock_.advance_to(deadline_us);
      return false;
    }
    fe->present(m_);
    switch (fe->wait(m_, deadline_us, want_key)) {
      case WaitResult::Key:
        break;
      case WaitResult::Deadline:
        return peek().has_value();
      case WaitResult::NoMoreKeys:
      case WaitResult::Stop:
        m_.dos_exit();
    }
  }
}

}  // namespace qz
