// The I/O ports as the parts of the machine other than the display adapter see them: the
// speaker's ports (42h, 43h, 61h) drive the speaker model, whose changes of tone reach the
// front end and the tone log; every port keeps the last byte written to it, which a read of a
// port nothing answers gives back. The ISA bus decodes 10 address bits, so every port
// aliases into these 1024. (The machine's port_out and port_in offer a port to the display
// adapter first.)
#pragma once

#include <array>
#include <cstdint>

#include "machine/speaker.h"

namespace qz {

class Clock;
class Machine;

class Ports {
 public:
  // `m` is the machine the ports belong to: its front end hears the speaker.
  Ports(Machine& m, Clock& clock) : m_(m), clock_(clock) {}
  Ports(const Ports&) = delete;
  Ports& operator=(const Ports&) = delete;

  void out(uint16_t port, uint8_t value);
  uint8_t in(uint16_t port) const { return latches_[port & 0x3FF]; }
  Speaker& speaker() { return speaker_; }
  const Speaker& speaker() const { return speaker_; }

 private:
  Machine& m_;
  Clock& clock_;
  std::array<uint8_t, 0x400> latches_{};
  Speaker speaker_;
};

}  // namespace qz
