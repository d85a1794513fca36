// The boundary between the emulated PC and the outside world. A front end shows the
// display, delivers keys into the BIOS keyboard buffer, sounds the speaker and waits until
// a deadline or a key. The interpreter only ever calls it from its waits and outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz {

class Machine;
class RunOutputs;

enum class WaitResult {
  Key,         // a key is in the keyboard buffer
  Deadline,    // the clock reached the deadline
  NoMoreKeys,  // no key will ever come and there is no deadline: the run must end
};

class Host {
 public:
  virtual ~Host() = default;

  // Delivers input that is due now (typed keys, scripted keys whose time has come) into
  // the keyboard buffer. Called often, so it must be cheap.
  virtual void poll(Machine& m) = 0;

  // Sleeps until a key is in the keyboard buffer or the clock reaches `deadline_us` (when
  // given). `want_key` is true when the program is reading a key, which is when a key
  // script may type its next untimed key.
  virtual WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) = 0;

  // The program may have changed the display; front ends that show it redraw when due.
  virtual void present(Machine& /*m*/) {}

  // Text written on DOS standard output (start-up messages, key words).
  virtual void console_out(std::string_view text);

  // A character reached the screen through the character output.
  virtual void screen_char(uint8_t c);

  // The speaker's tone changed: frequency in Hz, 0 for silence.
  virtual void speaker(Machine& /*m*/, double /*hz*/) {}

  // The run is over: write the end-of-run outputs and give the terminal back.
  // Front ends that override it call it too, for the outputs every front end writes.
  virtual void finish(Machine& m);

  // The transcript and screen dump of the run, when asked for.
  RunOutputs* outputs = nullptr;
};

}  // namespace qz
