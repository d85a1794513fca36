// The emulated PC: memory, the data segment with its heap, DOS memory blocks, the BIOS
// video, keyboard and clock services, I/O ports and DOS files, all in one object so that
// tests can create as many machines as they like.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/bios_video.h"
#include "machine/clock.h"
#include "machine/dos_names.h"
#include "machine/memory.h"
#include "machine/range_allocator.h"
#include "machine/speaker.h"

namespace qz {

class FrontEnd;

// Thrown by the process-end service; caught only by the run loop, which then writes the
// end-of-run outputs. It is the one way a run unwinds.
struct RunEnded {};

// Where the fixed buffers sit in the data segment; the heap takes the rest.
namespace ds {
inline constexpr uint16_t ANSWER_BUFFER = 0x0010;  // 257 bytes
inline constexpr uint16_t LINE_BUFFER = 0x0120;    // 258 bytes and a guard byte
inline constexpr uint16_t LINE_BUFFER_SIZE = 258;
inline constexpr uint16_t PATH_BUFFER = 0x0230;  // 256 bytes
inline constexpr uint16_t USE_STACK = 0x0330;    // 32 frames of 14 bytes
inline constexpr uint16_t HEAP_START = 0x0500;
inline constexpr uint32_t HEAP_END = 0x10000;
}  // namespace ds

// Offsets of the BIOS data area (segment 0040h); the video services' own are in bios_video.h.
namespace bda {
inline constexpr uint16_t EQUIPMENT = 0x10;
inline constexpr uint16_t KBD_HEAD = 0x1A;
inline constexpr uint16_t KBD_TAIL = 0x1C;
inline constexpr uint16_t KBD_BUFFER = 0x1E;
inline constexpr uint16_t TICKS = 0x6C;
inline constexpr uint16_t MIDNIGHT = 0x70;
inline constexpr uint16_t KBD_START = 0x80;
inline constexpr uint16_t KBD_END = 0x82;
}  // namespace bda

struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday;
};

// DOS's error codes for the file services that report one.
enum class DosError : uint8_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  AccessDenied = 5,
  CurrentDirectory = 16,
  NotSameDevice = 17,
};

// One directory entry as the find services give it.
struct DosDirEntry {
  std::string name;  // as the host spells it
  bool directory = false;
  uint32_t size = 0;  // bytes; larger files show 4 GiB - 1
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, hour = 0, minute = 0;
};

class Machine {
 public:
  explicit Machine(ClockMode clock_mode = ClockMode::Virtual);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  DosNames& names() { return names_; }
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

  // --- the data segment -------------------------------------------------------------
  uint8_t* ds() { return memory_.data() + (uint32_t(DATA_SEG) << 4); }
  const uint8_t* ds() const { return memory_.data() + (uint32_t(DATA_SEG) << 4); }
  RangeAllocator& heap() { return heap_; }

  // --- DOS memory blocks (48h, 49h) ---------------------------------------------------
  uint16_t dos_alloc_block(uint32_t paragraphs) { return uint16_t(blocks_.allocate(paragraphs)); }
  bool dos_free_block(uint16_t segment) { return blocks_.release(segment); }
  uint32_t dos_largest_block() const { return blocks_.largest_free(); }
  // Paragraphs of the block at `segment`, 0 when no block starts there.
  uint32_t dos_block_paragraphs(uint16_t segment) const { return blocks_.block_size(segment); }

  // --- BIOS video (10h) ----------------------------------------------------------------
  // The display: the adapter, the video services and the count of its changes.
  BiosVideo& video() { return video_; }
  const BiosVideo& video() const { return video_; }

  // --- BIOS keyboard (16h) ------------------------------------------------------------
  // Puts a (scan code << 8 | character) word into the buffer; false when it is full.
  bool keyboard_push(uint16_t word);
  std::optional<uint16_t> keyboard_peek() const;
  // A key is in the buffer (head and tail differ, in a ring that makes sense). Asked at
  // every jump, so an empty ring, whatever its pointers, is told from two words read in
  // place (the BIOS data area lies far below video memory).
  bool key_waiting() const {
    const uint8_t* area = memory_.data() + (uint32_t(BIOS_DATA_SEG) << 4);
    if ((area[bda::KBD_HEAD] | area[bda::KBD_HEAD + 1] << 8) ==
        (area[bda::KBD_TAIL] | area[bda::KBD_TAIL + 1] << 8))
      return false;
    return keyboard_peek().has_value();
  }
  // Waits for a key (sleeping, never spinning) and takes it from the buffer. When no key
  // can ever come (a used-up key script), the run ends.
  uint16_t keyboard_read();
  // Waits for a key until the clock reaches `deadline_us`; false at the deadline.
  bool keyboard_wait(uint64_t deadline_us, bool want_key);
  void keyboard_clear();
  // The program polls for a key without waiting (the built-in key): with the buffer empty,
  // the front end may type a key now (a key script's next key that has no time of its own).
  void keyboard_poll_for_key();

  // --- BIOS clock (1Ah) ---------------------------------------------------------------
  uint32_t read_ticks();
  // Sleeps until the clock reaches `deadline_us`, whatever is typed meanwhile (keys stay
  // in the buffer): the pauses of tones and delays.
  void delay_until(uint64_t deadline_us);

  // --- DOS (21h) ----------------------------------------------------------------------
  // Input status (0Bh): a key is waiting. A Ctrl-C at the head of the buffer ends the
  // program, as DOS does when it checks for a break.
  bool dos_input_status() {
    if (front_end_ && front_end_polls_) poll_front_end();
    return key_waiting() && dos_break_check();
  }
  // Printer output (05h): each line reaches the printer file in one write, appended, so
  // that lessons sharing a printer file never tear each other's lines.
  void dos_printer_out(uint8_t c);
  // Sends a line begun but not ended (at the end of the run).
  void dos_printer_flush();
  DosDate dos_date() const;
  std::optional<std::string> dos_getenv(std::string_view name) const;
  // Text on DOS standard output (not the screen).
  void dos_console_out(std::string_view text);
  [[noreturn]] void dos_exit();
  // The front end's poll (out of line: FrontEnd is not complete here).
  void poll_front_end();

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

  // Files: handles are small numbers; -1 on failure. A name given as text is the program's
  // (it stays inside the drives, DosNames, and stands only for a regular file, never
  // waiting on a FIFO or device, host_files.h); a HostPath was resolved by the caller (the
  // user's names, or a program's name found along QZPATH). The names CON, NUL, PRN, LPT1,
  // AUX and COM1 open DOS's devices.
  int dos_open(std::string_view name, int access) { return dos_open(names_.resolve(name), access); }
  int dos_open(const HostPath& file, int access);  // access 0 read, 1 write, 2 both
  int dos_create(std::string_view name) { return dos_create(names_.resolve(name)); }
  int dos_create(const HostPath& file);
  // Opens for appending, creating the file when it is missing: every write goes to the
  // file's end, whoever else appends to it.
  int dos_open_append(std::string_view name) { return dos_open_append(names_.resolve(name)); }
  int dos_open_append(const HostPath& file);
  long dos_read(int handle, uint8_t* buffer, std::size_t count);
  long dos_write(int handle, const uint8_t* buffer, std::size_t count);
  long dos_seek(int handle, long offset, int whence);  // 0 start, 1 current, 2 end
  bool dos_close(int handle);
  // Cuts the file at its current position (a write of zero bytes).
  bool dos_truncate(int handle);
  // Removes the last `count` bytes this handle appended, unless someone else has appended
  // after them since.
  void dos_take_back(int handle, std::size_t count);
  bool dos_exists(std::string_view name) { return dos_exists(names_.resolve(name)); }
  bool dos_exists(const HostPath& file);
  // The device an open handle stands for (None for a file or a closed handle).
  DosDevice dos_device(int handle) const;

  // Directories (39h-3Bh, 41h, 4Eh/4Fh, 56h, 36h), all for the program's names.
  DosError dos_make_directory(std::string_view name);
  DosError dos_remove_directory(std::string_view name);
  DosError dos_change_directory(std::string_view name);
  DosError dos_delete(std::string_view name);
  // `to` is a whole name; both must lie on one drive.
  DosError dos_rename(std::string_view from, std::string_view to);
  // The entries of a directory that match the wildcard pattern in the last component of
  // `pattern` (sorted without regard to case; the host's hidden dot files are left out);
  // nullopt when the directory does not exist.
  std::optional<std::vector<DosDirEntry>> dos_find(std::string_view pattern);
  // Size and time of an existing file or directory.
  std::optional<DosDirEntry> dos_file_info(std::string_view name);
  // Both names are one existing file.
  bool dos_same_file(std::string_view a, std::string_view b);
  uint64_t dos_free_space(char drive);

  // Console output (02h): a character on the screen at the cursor through the BIOS
  // teletype, a tab as blanks to the next multiple of 8 columns.
  void dos_display_out(uint8_t c);
  // Console input of one line (0Ah style, as a read from CON gives it): keys echoed up to
  // Enter or `count` bytes, Enter stored as CR LF; backspace takes back a character; Ctrl-Z
  // (the end of input) ends the line and is stored.
  long dos_console_read(uint8_t* buffer, std::size_t count);

  // The command interpreter (4Bh of COMMAND /C): runs one command line. Its own commands
  // work on the drives; with the host shell allowed, any other command goes to /bin/sh.
  void dos_run_command(std::string_view command);
  void set_host_shell(bool allowed) { host_shell_ = allowed; }
  bool host_shell() const { return host_shell_; }
  // Runs a command through /bin/sh -c, its output typed onto the screen as it comes, and
  // waits for it (Ctrl-C typed meanwhile ends the command; a stop asked for ends the
  // command and then the run).
  void run_host_shell(std::string_view command);

  void set_printer_path(std::string path) { printer_path_ = std::move(path); }

  // --- I/O ports ----------------------------------------------------------------------
  // Writes to the speaker ports (42h, 43h, 61h) also reach the speaker model, which
  // tells the front end when the tone changes; the display adapter's ports reach it.
  void port_out(uint16_t port, uint8_t value);
  uint8_t port_in(uint16_t port) const;
  Speaker& speaker() { return speaker_; }
  const Speaker& speaker() const { return speaker_; }

 private:
  void init_bios_data();

  Memory memory_;
  Clock clock_;
  DosNames names_;
  RangeAllocator heap_;
  RangeAllocator blocks_;
  // Ends the run when the front end has been asked to stop it.
  void check_stop();

  FrontEnd* front_end_ = nullptr;
  bool front_end_polls_ = true;
  // The display (after the memory it lives in).
  BiosVideo video_{memory_};
  // The ISA bus decodes 10 address bits, so every port aliases into these 1024.
  std::array<uint8_t, 0x400> ports_{};
  Speaker speaker_;
  static constexpr int MAX_HANDLES = 20;
  struct OpenFile {
    int fd = -1;
    DosDevice device = DosDevice::None;
    bool used() const { return fd >= 0 || device != DosDevice::None; }
  };
  std::array<OpenFile, MAX_HANDLES> files_{};
  // The open file of a handle, or nullptr.
  OpenFile* open_file(int handle);
  // A free slot for a new handle, or -1.
  int free_handle_slot() const;
  // A handle for the device `file` names, or for its host file opened with `flags`; -1 when
  // no handle is free or the file does not open.
  int open_handle(const HostPath& file, int flags);
  bool host_shell_ = false;
  std::string printer_path_ = "printer.txt";
  int printer_fd_ = -1;
  std::string printer_line_;     // printer output not sent yet
  bool printer_failed_ = false;  // said once that the printer file cannot be written
};

}  // namespace qz
