// The outside of the emulated PC: a front end shows the display, delivers keys into the BIOS
// keyboard buffer, sounds the speaker, carries DOS standard output and waits until a
// deadline or a key. The machine calls it only from its waits, its speaker and its output;
// the front ends (src/host/) implement it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz {

class Machine;

enum class WaitResult {
  Key,         // a key is in the keyboard buffer
  Deadline,    // the clock reached the deadline
  NoMoreKeys,  // no key will ever come and there is no deadline: the run must end
  Stop,        // the run was asked to stop (a signal): it ends
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Delivers input that is due now (typed keys, scripted keys whose time has come) into
  // the keyboard buffer. Called often, so it must be cheap.
  virtual void poll(Machine& m) = 0;

  // Sleeps until a key is in the keyboard buffer or the clock reaches `deadline_us` (when
  // given). `want_key` is true when the program is reading a key, which is when a key
  // script may type its next untimed key.
  virtual WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) = 0;

  // The program may have changed the display; front ends that show it redraw when due.
  virtual void present(Machine& /*m*/) {}

  // Text written on DOS standard output (start-up messages, key words): the process's
  // standard output unless the front end holds it back.
  virtual void console_out(std::string_view text);

  // A note for the user about the run itself (not the lesson's output), such as an output
  // file that cannot be written: standard error unless the front end holds it back.
  virtual void notice(std::string_view text);

  // The speaker's tone changed: frequency in Hz, 0 for silence.
  virtual void speaker(Machine& /*m*/, double /*hz*/) {}

  // Someone outside asked the run to end (a signal): the machine's waits end the run.
  virtual bool stop_requested() const { return false; }

  // The run is over: the front end gives back what it took (the terminal, the window).
  virtual void close(Machine& /*m*/) {}
};

}  // namespace qz
