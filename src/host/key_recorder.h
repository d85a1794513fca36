// Recording the keys of a run (--record-keys) as a key script that --keys-file replays to
// the same screen in a headless run.
//
// The recorder stands between the machine and the front end that reads the keys (terminal,
// window, line mode) and sees every key that front end puts into the keyboard buffer. What
// a replay needs to know of a key is when it was typed, in the terms the key script has:
// - A key that comes while the program asks for one (a key read of A:, of the stop prompt,
//   of a routine, or a key poll of the built-in key) with the buffer empty, the first time
//   it asks since the key before, is written without a time: a replay types such a key at
//   exactly that point, whatever the time.
// - Every other key (typed ahead while the program runs, during a pause of W: or a tone, or
//   after the program asked for a key and got none) is written with its {wait N}: the
//   clock ticks since the key before, as the replay's clock counts them. The replay types
//   it at that time, whatever the program is doing then.
// To make the two runs agree on those times, the recorder keeps such a key back until the
// next whole tick of the replay's time before it reaches the keyboard buffer (at most one
// tick, 55 ms), and keeps track of the time a person took to answer at a key read (the
// replay answers at once there). With the virtual clock, which the recording run uses by
// default, the replay then reaches the same screen. Limits: the time taken over an answer
// (the built-in tim, clock readings after it) is not replayed; keys the script notation has
// no name for (Alt and Ctrl with keys other than letters, Shift-Tab) are left out, and keys
// with a character but an unusual scan code are written as that character; on the real
// clock, a program that runs long between keys may see a timed key earlier or later.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "machine/front_end.h"

namespace qz {

// The key script text of a BIOS key word: a character, a line feed for Enter, {Name} or
// {code N}; nothing for a key the notation cannot type.
std::optional<std::string> key_script_token(uint16_t word);

class KeyRecorder final : public FrontEnd {
 public:
  // Records the keys `inner` delivers; writes the script to `out`, which stays the caller's.
  KeyRecorder(Machine& m, std::unique_ptr<FrontEnd> inner, std::FILE* out);

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;
  void present(Machine& m) override { inner_->present(m); }
  void console_out(std::string_view text) override { inner_->console_out(text); }
  void notice(std::string_view text) override { inner_->notice(text); }
  void speaker(Machine& m, double hz) override { inner_->speaker(m, hz); }
  bool stop_requested() const override { return inner_->stop_requested(); }
  void close(Machine& m) override { inner_->close(m); }

  // The front end looked after between statements (a window): keys it takes are kept for
  // the machine's next poll or wait, where a replay would see them.
  void poll_between_statements(Machine& m);

  // Keys left out of the script because it has no name for them.
  unsigned left_out() const { return left_out_; }

 private:
  struct Held {
    uint16_t word;
    uint32_t wait_ticks;
    uint64_t due_us;  // on this run's clock
  };

  // The tail of the keyboard buffer now.
  static uint16_t tail(Machine& m);
  // Takes the keys `inner_` put into the buffer since its tail was `before`. With
  // `asked_since` (when the program asked for a key at that time with the buffer empty),
  // the first of them stays in the buffer as a key typed when asked; the others are held.
  void take_keys(Machine& m, uint16_t before, std::optional<uint64_t> asked_since);
  // Puts the held keys whose time has come into the buffer.
  void deliver_due(Machine& m);
  void write(uint16_t word, std::optional<uint32_t> wait_ticks);

  std::unique_ptr<FrontEnd> inner_;
  std::FILE* out_;
  std::deque<Held> held_;
  // The time of the key before, counted from the start of the replay, and how far this
  // run's clock is ahead of the replay's (the time taken over keys typed when asked).
  uint64_t replay_last_us_ = 0;
  uint64_t ahead_us_ = 0;
  // The program asked for a key and none came since the key before: the next key cannot be
  // one typed when asked.
  bool asked_in_vain_ = false;
  unsigned left_out_ = 0;
};

}  // namespace qz
