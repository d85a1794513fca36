// The BIOS keyboard services (16h): the buffer of (scan code << 8 | character) words, a ring
// in the BIOS data area between its start and end offsets, read at the head and written at
// the tail; and the waits for a key, which let the front end deliver keys meanwhile.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/bios_data.h"
#include "machine/memory.h"

namespace qz {

class Clock;
class Machine;

class BiosKeyboard {
 public:
  // `m` is the machine the keyboard belongs to: its front end and the end of its run.
  BiosKeyboard(Machine& m, Memory& memory, Clock& clock) : m_(m), memory_(memory), clock_(clock) {}
  BiosKeyboard(const BiosKeyboard&) = delete;
  BiosKeyboard& operator=(const BiosKeyboard&) = delete;

  // Puts a word into the buffer; false when it is full.
  bool push(uint16_t word);
  std::optional<uint16_t> peek() const;
  // A key is in the buffer (head and tail differ, in a ring that makes sense). Asked at
  // every jump, so an empty ring, whatever its pointers, is told from two words read in
  // place (the BIOS data area lies far below video memory).
  bool key_waiting() const {
    if (ring_empty(data_area())) return false;
    return peek().has_value();
  }
  // The BIOS data area in place, for a caller that asks ring_empty at every one of many
  // statements (it stays where it is for the machine's life).
  const uint8_t* data_area() const { return memory_.data() + linear_address(BIOS_DATA_SEG, 0); }
  // Whether the ring's head and tail are equal: then no key is waiting, whatever they are.
  static bool ring_empty(const uint8_t* area) {
    return (area[bda::KBD_HEAD] | area[bda::KBD_HEAD + 1] << 8) ==
           (area[bda::KBD_TAIL] | area[bda::KBD_TAIL + 1] << 8);
  }
  // Waits for a key (sleeping, never spinning) and takes it from the buffer. When no key
  // can ever come (a used-up key script), the run ends.
  uint16_t read();
  // Waits for a key until the clock reaches `deadline_us`; false at the deadline.
  bool wait(uint64_t deadline_us, bool want_key);
  void clear();
  // The program polls for a key without waiting (the built-in key): with the buffer empty,
  // the front end may type a key now (a key script's next key that has no time of its own).
  void poll_for_key();

 private:
  Machine& m_;
  Memory& memory_;
  Clock& clock_;
};

}  // namespace qz
