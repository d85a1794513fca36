// The BIOS time-of-day service (1Ah) over the machine's clock, and the wait for a time that
// the pauses of tones and delays make.
#pragma once

#include <cstdint>

namespace qz {

class Clock;
class Machine;
class Memory;

class BiosClock {
 public:
  // `m` is the machine the clock belongs to: its front end, keyboard and the end of its run.
  BiosClock(Machine& m, Memory& memory, Clock& clock) : m_(m), memory_(memory), clock_(clock) {}
  BiosClock(const BiosClock&) = delete;
  BiosClock& operator=(const BiosClock&) = delete;

  // The tick count since midnight, which the BIOS data area then holds too.
  uint32_t read_ticks();
  // Sleeps until the clock reaches `deadline_us`, whatever is typed meanwhile (keys stay
  // in the buffer).
  void delay_until(uint64_t deadline_us);

 private:
  Machine& m_;
  Memory& memory_;
  Clock& clock_;
};

}  // namespace qz
