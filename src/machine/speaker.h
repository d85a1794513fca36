// The PC speaker: channel 2 of the programmable interval timer (ports 42h and 43h) drives
// the speaker when both low bits of port 61h are set (bit 0 gates the timer, bit 1 lets its
// output reach the speaker). The model keeps what the program wrote and works out the tone
// that sounds; it can hand every change, with its time, to a log that renders the run's
// sound as it goes.
#pragma once

#include <cstdint>

namespace qz {

// The timer's input clock.
inline constexpr double TIMER_HZ = 1'193'182.0;

// Where the speaker's changes go while it logs them.
class ToneLog {
 public:
  // The tone changed to `hz` (0: silence) at `time_us` on the machine's clock.
  virtual void tone_changed(uint64_t time_us, double hz) = 0;

 protected:
  ~ToneLog() = default;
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

  // Hands every change of the tone from now on to `log` (which outlives the logging).
  void start_log(ToneLog* log) { log_ = log; }
  // The tone just changed, at `time_us`: the log hears of it.
  void log(uint64_t time_us) {
    if (log_) log_->tone_changed(time_us, hz_);
  }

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
  ToneLog* log_ = nullptr;
};

}  // namespace qz
