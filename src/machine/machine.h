// The emulated PC, put together from its parts: memory and the clock, which every part works
// on, and the parts declared in headers of their own, which a file includes for the part it
// uses: the memory DOS gives out (dos_memory.h), the BIOS keyboard (bios_keyboard.h) and
// time-of-day (bios_clock.h) services, DOS's names (dos_names.h), files and devices with
// the printer (dos_files.h), directories (dos_directories.h) and command interpreter
// (dos_command_interpreter.h), the I/O ports with the speaker (ports.h) and the display with
// the BIOS video services (bios_video.h). The machine itself wires them to the outside (its
// front end, machine/front_end.h), ends the run and routes the I/O bus. One object, so that tests
// can create as many machines as they like.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "machine/bios_data.h"
#include "machine/bios_video.h"
#include "machine/clock.h"
#include "machine/memory.h"

namespace qz {

class BiosClock;
class BiosKeyboard;
class DosCommandInterpreter;
class DosDirectories;
class DosFiles;
class DosMemory;
class DosNames;
class FrontEnd;
class Ports;

// Thrown by the process-end service; caught only by the run loop, which then writes the
// end-of-run outputs. It is the one way a run unwinds.
struct RunEnded {};

class Machine {
 public:
  explicit Machine(ClockMode clock_mode = ClockMode::Virtual);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- the parts ----------------------------------------------------------------------
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  DosMemory& dos_memory() { return *dos_memory_; }
  BiosKeyboard& keyboard() { return *keyboard_; }
  const BiosKeyboard& keyboard() const { return *keyboard_; }
  BiosClock& bios_clock() { return *bios_clock_; }
  DosNames& names() { return *names_; }
  DosFiles& dos_files() { return *dos_files_; }
  DosDirectories& dos_directories() { return *dos_directories_; }
  DosCommandInterpreter& command_interpreter() { return *command_interpreter_; }
  Ports& ports() { return *ports_; }
  const Ports& ports() const { return *ports_; }

  // --- the outside and the end of the run ---------------------------------------------
  // The outside: where the display, keys, sound and standard output go (none: a machine
  // without a front end, whose waits pass at once).
  void set_front_end(FrontEnd* front_end) {
    front_end_ = front_end;
    front_end_polls_ = true;
  }
  // Whether the front end has anything to do when polled between waits (a headless run
  // with no timed key ahead has not); the key checks of running statements skip it then.
  void set_front_end_polls(bool polls) { front_end_polls_ = polls; }
  FrontEnd* front_end() const { return front_end_; }
  bool front_end_polls() const { return front_end_polls_; }
  // The front end's poll (out of line: FrontEnd is not complete here).
  void poll_front_end();
  // Ends the run when the front end has been asked to stop it.
  void check_stop();

  // The stop point of long work whose length a program controls (a DOS command's copy,
  // listing or output, a G:, T:s or S: line, a long pen move), called between its pieces:
  // it polls the front end, so that a closed window or a typed Ctrl-C is seen, and ends the
  // run (as a wait does) when a stop was asked for or DOS's break check finds a Ctrl-C at
  // the head of the keyboard buffer. It costs some tens of nanoseconds (the front ends look
  // at their input only every few milliseconds), so a piece of a microsecond's work or more
  // may call it every time.
  void stop_point();
  // A key waits: DOS's break check on it; true unless it ends the run.
  bool dos_break_check();
  // Input status (0Bh): a key is waiting. A Ctrl-C at the head of the buffer ends the
  // program, as DOS does when it checks for a break.
  bool dos_input_status();
  // Text on DOS standard output (not the screen).
  void dos_console_out(std::string_view text);
  // The process-end service: the printer's last line is sent and the run ends (RunEnded).
  [[noreturn]] void dos_exit();

  // --- the I/O bus --------------------------------------------------------------------
  // A port goes to the display adapter when it is one of its ports, and to the ports part
  // (the speaker's ports, a latch for the others) in any case.
  void port_out(uint16_t port, uint8_t value);
  uint8_t port_in(uint16_t port) const;

  // --- BIOS video (10h) ----------------------------------------------------------------
  // The display: the adapter, the video services and the count of its changes.
  BiosVideo& video() { return video_; }
  const BiosVideo& video() const { return video_; }

 private:
  void init_bios_data();

  Memory memory_;
  Clock clock_;
  std::unique_ptr<DosMemory> dos_memory_;
  std::unique_ptr<BiosKeyboard> keyboard_;
  std::unique_ptr<BiosClock> bios_clock_;
  std::unique_ptr<DosNames> names_;
  std::unique_ptr<DosFiles> dos_files_;
  std::unique_ptr<DosDirectories> dos_directories_;
  std::unique_ptr<DosCommandInterpreter> command_interpreter_;
  std::unique_ptr<Ports> ports_;

  FrontEnd* front_end_ = nullptr;
  bool front_end_polls_ = true;
  // The display (after the memory it lives in).
  BiosVideo video_{memory_};
};

}  // namespace qz
