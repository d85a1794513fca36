// DOS's file services over host files, and DOS's character devices: CON (the keyboard and
// the screen), NUL, the printer (PRN, LPT1: output collected a line at a time and appended
// to the printer file) and the serial port (AUX, COM1: nothing attached). Handles are small
// numbers; -1 on failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/dos_names.h"

namespace qz {

class Machine;

class DosFiles {
 public:
  // `m` is the machine the files belong to: its keyboard and screen (the CON device) and its
  // front end (where a printer that cannot be written is told).
  DosFiles(Machine& m, DosNames& names) : m_(m), names_(names) {}
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // A name given as text is the program's (it stays inside the drives, DosNames, and stands
  // only for a regular file, never waiting on a FIFO or device, host_files.h); a HostPath was
  // resolved by the caller (the user's names, or a program's name found along QZPATH). The
  // names CON, NUL, PRN, LPT1, AUX and COM1 open DOS's devices.
  int open(std::string_view name, int access) { return open(names_.resolve(name), access); }
  int open(const HostPath& file, int access);  // access 0 read, 1 write, 2 both
  int create(std::string_view name) { return create(names_.resolve(name)); }
  int create(const HostPath& file);
  // Opens for appending, creating the file when it is missing: every write goes to the
  // file's end, whoever else appends to it.
  int open_append(std::string_view name) { return open_append(names_.resolve(name)); }
  int open_append(const HostPath& file);
  long read(int handle, uint8_t* buffer, std::size_t count);
  long write(int handle, const uint8_t* buffer, std::size_t count);
  long seek(int handle, long offset, int whence);  // 0 start, 1 current, 2 end
  bool close(int handle);
  // Removes the last `count` bytes this handle appended, unless someone else has appended
  // after them since.
  void take_back(int handle, std::size_t count);
  bool exists(std::string_view name) { return exists(names_.resolve(name)); }
  bool exists(const HostPath& file);
  // The device an open handle stands for (None for a file or a closed handle).
  DosDevice device(int handle) const;

  // Console output (02h): a character on the screen at the cursor through the BIOS
  // teletype, a tab as blanks to the next multiple of 8 columns.
  void display_out(uint8_t c);
  // Console input of one line (0Ah style, as a read from CON gives it): keys echoed up to
  // Enter or `count` bytes, Enter stored as CR LF; backspace takes back a character; Ctrl-Z
  // (the end of input) ends the line and is stored.
  long console_read(uint8_t* buffer, std::size_t count);

  // Printer output (05h): each line reaches the printer file in one write, appended, so
  // that lessons sharing a printer file never tear each other's lines.
  void printer_out(uint8_t c);
  // Sends a line begun but not ended (at the end of the run).
  void printer_flush();
  void set_printer_path(std::string path) { printer_path_ = std::move(path); }

 private:
  static constexpr int MAX_HANDLES = 20;
  struct OpenFile {
    int fd = -1;
    DosDevice device = DosDevice::None;
    bool used() const { return fd >= 0 || device != DosDevice::None; }
  };
  // The open file of a handle, or nullptr.
  OpenFile* open_file(int handle);
  // A free slot for a new handle, or -1.
  int free_handle_slot() const;
  // A handle for the device `file` names, or for its host file opened with `flags`; -1 when
  // no handle is free or the file does not open.
  int open_handle(const HostPath& file, int flags);

  Machine& m_;
  DosNames& names_;
  std::array<OpenFile, MAX_HANDLES> files_{};
  std::string printer_path_ = "printer.txt";
  int printer_fd_ = -1;
  std::string printer_line_;     // printer output not sent yet
  bool printer_failed_ = false;  // said once that the printer file cannot be written
};

}  // namespace qz
