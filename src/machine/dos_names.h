// DOS file names on a Linux file system: "\" and "/" both separate directories, a drive
// prefix names a host directory, and each component that has no exact match is matched
// without regard to case, so lessons copied from DOS disks run as they are.
//
// A program's name is a DOS name: each component is cut to 8.3 as DOS cut it, and a name
// with a character DOS forbids is refused (machine/dos_wildcards.h); the host's files whose
// names are no DOS names are not seen through the drives at all.
//
// Whose name it is matters. A name the program gives stays inside the drives: a rooted name
// starts at its drive's directory, ".." at a drive's directory stays there (as at the root of
// a DOS disk), and relative names start at the drive's current directory. ".." is taken
// away from the name before the host sees it, and the host walks what is left beneath the
// drive's directory (machine/host_files.h): symbolic links inside the drive are followed,
// and one that leads out of it is a missing file. A letter that no drive was mapped to
// names the directory of C:. A name the user gives (the command line, QZPATH, --printer)
// may name any host path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

enum class NameOwner : uint8_t { Program, User };

// DOS's character devices, which a name stands for in every directory.
enum class DosDevice : uint8_t {
  None,
  Console,  // CON: the keyboard and the screen
  Null,     // NUL: takes everything, gives nothing
  Printer,  // PRN, LPT1: the printer file
  Serial,   // AUX, COM1: a serial port with nothing attached
};

// What a DOS name stands for on the host: a path, or a device.
struct HostPath {
  std::string path;  // the host path; empty: no name was given
  DosDevice device = DosDevice::None;
  // A program's name: the directory it stays beneath and its path below that ("." for the
  // directory itself). Empty for the user's names, which are `path` as the host reads it.
  std::string root, below;
  // A program's name that DOS refuses (a forbidden character): it stands for nothing, and
  // every host call on it fails as on a missing file.
  bool refused = false;
  bool confined() const { return !root.empty(); }
};

// A program's name inside its drive: the drive letter and the directories and name below
// the drive's directory, as the host spells those that exist.
struct DosLocation {
  char drive = 'C';
  std::vector<std::string> components;
  bool refused = false;  // a component is no DOS name
};

class DosNames {
 public:
  // Every drive letter names the working directory until `map_drive` says otherwise; a
  // letter not mapped names the directory of C:.
  DosNames();

  // Drive letter (either case) -> host directory.
  void map_drive(char letter, std::string directory);

  // The host path for a DOS name. Existing components are found without regard to case; a
  // component that does not exist keeps the spelling given, so a new file is created as
  // written. An empty name gives an empty path. A program's names stay inside the drives
  // and may stand for a device; the user's names are host paths.
  HostPath resolve(std::string_view dos_name, NameOwner owner = NameOwner::Program) const;
  // A program's name looked up in a directory the user named (a QZPATH entry): it stays
  // inside that directory.
  HostPath resolve_in(std::string_view user_directory, std::string_view dos_name) const;

  // Where a program's name lies inside its drive (never above the drive's directory).
  DosLocation locate(std::string_view dos_name) const;
  // The host path of a location (for the host's shell, which the user let loose).
  std::string host_path(const DosLocation& where) const;
  // A location as a program's host path: confined beneath its drive's directory.
  HostPath host_file(const DosLocation& where) const;
  // A location as DOS shows it: "C:\" or "C:\LESSONS\UNIT1" (upper case).
  static std::string dos_form(const DosLocation& where);
  // The device a program's name stands for: its last component (extension and a trailing
  // colon aside) is CON, NUL, PRN, LPT1, AUX or COM1, in any case.
  static DosDevice device_of(std::string_view dos_name);

  // The current drive and the current directory of each drive, as DOS keeps them.
  char current_drive() const { return current_drive_; }
  // False for a character that is no drive letter.
  bool set_current_drive(char letter);
  DosLocation current_directory(char drive) const;
  // Makes a program's name the current directory of its drive; false when it is not an
  // existing directory.
  bool change_directory(std::string_view dos_name);

 private:
  std::string drive_directory(char letter) const;
  std::string resolve_user(std::string_view name) const;
  std::array<std::string, 26> drives_;  // "" = the working directory
  std::array<std::vector<std::string>, 26> current_;
  char current_drive_ = 'C';
};

// The directory part of a name ("SUB\" of "SUB\X.TXT", "D:" of "D:X.TXT", "" of "X.TXT")
// and its last component ("X.TXT").
std::string dos_directory_part(std::string_view name);
std::string_view dos_last_component(std::string_view name);

}  // namespace qz
