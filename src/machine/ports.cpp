/*
 * Latches every port write and, when the speaker model reports a change, logs the time and tells
 * the front end.
 */
#include "machine/ports.h"

#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {

void Ports::out(uint16_t port, uint8_t value) {
  latches_[port & 0x3FF] = value;
  if (speaker_.write(port & 0x3FF, value)) {
    speaker_.log(clock_.now_micros());
    if (FrontEnd* fe = m_.front_end()) fe->speaker(m_, speaker_.frequency());
  }
}

}  // namespace qz
