#include "machine/speaker.h"

namespace qz {

Speaker::Speaker() = default;

bool Speaker::write(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43: {
      if ((value >> 6) != 2) return false;  // another channel, or a read-back command
      uint8_t access = (value >> 4) & 3;
      if (access == 0) return false;  // a counter latch: the count keeps running
      access_ = access;
      mode_ = (value >> 1) & 7;
      if (mode_ >= 6) mode_ = uint8_t(mode_ - 4);
      bcd_ = (value & 1) != 0;
      high_next_ = false;
      // A control word stops the counter until a new count has been written.
      loaded_ = false;
      break;
    }
    case 0x42:
      if (access_ == 1) {
        count_ = value;
        loaded_ = true;
      } else if (access_ == 2) {
        count_ = uint16_t(value << 8);
        loaded_ = true;
      } else if (!high_next_) {
        low_byte_ = value;
        high_next_ = true;
      } else {
        count_ = uint16_t(low_byte_ | value << 8);
        high_next_ = false;
        loaded_ = true;
      }
      break;
    case 0x61:
      port61_ = value;
      break;
    default:
      return false;
  }
  double hz = compute();
  if (hz == hz_) return false;
  hz_ = hz;
  return true;
}

double Speaker::compute() const {
  // Only a running counter in one of the two periodic modes makes a tone; the other modes
  // give a single edge, a click at most.
  if ((port61_ & 3) != 3 || !loaded_ || (mode_ != 2 && mode_ != 3)) return 0;
  uint32_t n = count_;
  if (bcd_) {
    n = (count_ >> 12 & 15) * 1000 + (count_ >> 8 & 15) * 100 + (count_ >> 4 & 15) * 10 +
        (count_ & 15);
    if (n == 0) n = 10000;
  } else if (n == 0) {
    n = 65536;
  }
  // Mode 2 needs a count of at least 2 and mode 3 of at least 2 as well (1 never sounds).
  if (n < 2) return 0;
  return TIMER_HZ / n;
}

}  // namespace qz
