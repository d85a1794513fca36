#include "machine/bios_clock.h"

#include <algorithm>
#include <ctime>

#include "machine/bios_data.h"
#include "machine/bios_keyboard.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {

uint32_t BiosClock::read_ticks() {
  uint32_t t = clock_.ticks();
  memory_.write32(BIOS_DATA_SEG, bda::TICKS, t);
  return t;
}

void BiosClock::delay_until(uint64_t deadline_us) {
  FrontEnd* const fe = m_.front_end();
  for (;;) {
    m_.check_stop();
    if (fe) fe->poll(m_);
    uint64_t now = clock_.now_micros();
    if (now >= deadline_us) return;
    if (!fe) {
      clock_.advance_to(deadline_us);
      return;
    }
    fe->present(m_);
    if (!m_.keyboard().peek()) {
      // Ends at the deadline or when a key arrives; with a deadline the front end never
      // gives up for want of keys.
      if (fe->wait(m_, deadline_us, false) == WaitResult::Stop) m_.dos_exit();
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

}  // namespace qz
