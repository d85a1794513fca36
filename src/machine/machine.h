// The emulated PC, put together from its parts: memory and the clock, which every part works
// on, and the parts declared in headers of their own, which a file includes for the part it
// uses: the memory DOS gives out (dos_memory.h), the BIOS keyboard (bios_keyboard.h) and
// time-of-day (bios_clock.h) services, DOS's names (dos_names.h), files and devices with
// the printer (dos_files.h), directories (dos_directories.h) and command interpreter
// (dos_command_interpreter.h), and the I/O ports with the speaker (ports.h). The machine
// itself wires them to the outside (its front end, machine/front_end.h), ends the run, routes
// the I/O bus and keeps the BIOS video services. One object, so that tests can create as
// many machines as they like.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "machine/bios_data.h"
#include "machine/clock.h"
#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/video_modes.h"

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

struct CursorInfo {
  uint8_t row = 0, col = 0;
  uint8_t start_line = 6, end_line = 7;
};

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
  // Sets a mode (bit 7 set: without clearing video memory). The display memory, registers,
  // palette and colour registers take the mode's defaults. A number the adapter does not have
  // gives a blank screen that keeps only the characters written to it.
  void video_set_mode(uint8_t mode);
  void video_set_cursor_shape(uint8_t start_line, uint8_t end_line);
  void video_set_cursor(uint8_t page, uint8_t row, uint8_t col);
  CursorInfo video_get_cursor(uint8_t page) const;
  void video_set_page(uint8_t page);
  // Scroll the window of the shown page up (06h) or down (07h); lines 0 clears it.
  void video_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right);
  // Write a character and attribute at the page's cursor, `count` times (09h). Graphics
  // modes draw the glyph (8, 14 or 16 lines by the mode) in the attribute's colour on colour
  // 0, or XOR it onto the screen when bit 7 of the attribute is set (mode 19 takes the whole
  // byte as the colour). Modes 4 to 6 take the codes 128-255 from the table interrupt vector
  // 1Fh points to, or from the machine's own font while that vector is 0.
  void video_write_char(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
  // Text modes: writes `chars`, all in attribute `attr`, into successive cells of the page
  // from (row, col) on, as video_write_char would write them one by one with the cursor
  // moved a cell on each time (cells past the screen's last are not written), but without
  // moving the cursor. Other modes ignore it.
  void video_write_text(uint8_t page, uint8_t row, uint8_t col, std::span<const uint8_t> chars,
                        uint8_t attr);
  // Teletype output (0Eh) on the shown page: control codes 7, 8, 10 and 13 act, others are
  // drawn (in `colour` in graphics modes), and the screen scrolls up at its bottom.
  void video_teletype(uint8_t ch, uint8_t colour = 7);
  // Write a dot (0Ch; bit 7 of the colour XORs it onto the screen) and read one (0Dh), in
  // graphics modes; points outside the screen are not drawn and read as 0. Each mode keeps
  // the low bits of the colour it has (mode 19: seven bits when XORing, else all eight).
  void video_write_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour);
  uint8_t video_read_dot(uint8_t page, uint16_t x, uint16_t y);
  // Background and border colour (0Bh, BH 0): the border in text modes; in graphics modes
  // also palette register 0 (in modes 4 and 5 bit 4 brightens colours 1 to 3; mode 19 has
  // only the border). The palette of modes 4 and 5 (0Bh, BH 1).
  void video_set_background(uint8_t colour);
  void video_select_cga_palette(uint8_t palette);
  // Palette registers 0-15 (10h, 00h), overscan (10h, 01h) and colour registers (10h, 10h).
  void video_set_palette_register(uint8_t reg, uint8_t value);
  void video_set_overscan(uint8_t colour);
  void video_set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

  // The mode as set (a number the adapter does not have included) and its geometry.
  uint8_t video_mode() const { return mode_number_; }
  const VideoMode& video_mode_info() const { return *mode_; }
  bool video_is_text() const { return mode_->is_text(); }
  // The characters the character service drew in graphics modes, every page, 80 x 30 cells
  // each: a screen kept aside and brought back takes them along with its pixels.
  using GraphicsChars = std::array<uint8_t, 8 * 30 * 80>;
  const GraphicsChars& graphics_chars() const { return graphics_chars_; }
  void restore_graphics_chars(const GraphicsChars& chars) {
    graphics_chars_ = chars;
    ++video_version_;
  }
  int video_columns() const { return mode_->columns; }
  int video_rows() const { return mode_->rows; }
  int video_char_height() const { return mode_->char_height; }
  uint8_t video_page() const { return page_; }
  int video_pages() const { return mode_->pages; }
  // The character and attribute shown in a cell of a page (graphics modes: the last
  // character the character service drew there, attribute 7).
  std::pair<uint8_t, uint8_t> video_cell(uint8_t page, int row, int col) const;
  // The display adapter: its planes, registers, palette and colour registers.
  const Vga& vga() const { return vga_; }
  // Its planes for drawing that writes them as the dot services do (many dots at once).
  Vga& vga() { return vga_; }
  // Grows with every change to the display (services, video memory, adapter ports), so front
  // ends redraw only on change.
  uint64_t video_version() const { return video_version_ + memory_.video_writes(); }

 private:
  void init_bios_data();
  void text_fill(uint8_t page, int top, int left, int bottom, int right, uint8_t attr);
  void scroll_pixels(bool up, int lines, uint8_t colour, int top, int left, int bottom, int right);
  uint16_t text_offset(uint8_t page, int row, int col) const;
  uint8_t& graphics_char(uint8_t page, int row, int col) {
    return graphics_chars_[std::size_t(((page & 7) * 30 + row) * 80 + col)];
  }
  uint8_t graphics_char(uint8_t page, int row, int col) const {
    return graphics_chars_[std::size_t(((page & 7) * 30 + row) * 80 + col)];
  }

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
  uint64_t video_version_ = 0;
  const VideoMode* mode_ = &find_video_mode(3);
  uint8_t mode_number_ = 3;
  uint8_t page_ = 0;
  // Reads of video memory and of some of its ports change the adapter (latches, the
  // attribute flip-flop, the colour-register index), also through the const read paths.
  mutable Vga vga_;
  // Characters drawn in graphics modes, for each page, for the screen dump and the terminal.
  GraphicsChars graphics_chars_{};
};

}  // namespace qz
