// The PC speaker: channel 2 of the programmable interval timer (ports 42h and 43h) drives
// the speaker when both low bits of port 61h are set (bit 0 gates the timer, bit 1 lets its
// output reach the speaker). The model keeps what the program wrote and works out the tone
// that sounds; it can keep a log of every change for rendering the run's sound later.
#pragma once

#include <cstdint>
#include <vector>

namespace qz {

// The timer's input clock.
inline constexpr double TIMER_HZ = 1'193'182.0;

struct ToneChange {
  uint64_t time_us = 0;  // on the machine's clock
  double hz = 0;         // 0: silence
};

class Speaker {
 public:
  Speaker();

  // A write to port 42h, 43h or 61h (other ports are ignored). True when the sounding
  // tone changed.
  bool write(uint16_t port, uint8_t value);
  // The tone that sounds now, in Hz; 0 when the speaker is silent.
  double frequency() const { return hz_; }
  // Channel 2's count as loaded (0 stands for 65536), and whether one is loaded.
  uint16_t count() const { return count_; }

  // Keeps every change of the tone from now on, with its time.
  void start_log() { logging_ = true; }
  void log(uint64_t time_us) {
    if (logging_) log_.push_back({time_us, hz_});
  }
  const std::vector<ToneChange>& changes() const { return log_; }

 private:
  double compute() const;

  uint8_t mode_ = 3;         // counter mode 0-5 (6 and 7 read as 2 and 3)
  uint8_t access_ = 3;       // 1 low byte only, 2 high byte only, 3 low then high
  bool bcd_ = false;         // the count is four BCD digits
  bool high_next_ = false;   // access 3: the next byte written is the high byte
  uint8_t low_byte_ = 0;     // access 3: the low byte waiting for its high byte
  bool loaded_ = true;       // a full count has been written since the last control word
  uint16_t count_ = 0x0533;  // what the BIOS leaves for its beep (about 896 Hz)
  uint8_t port61_ = 0;
  double hz_ = 0;
  bool logging_ = false;
  std::vector<ToneChange> log_;
};

}  // namespace qz
