// DOS's directory services (39h-3Bh, 41h, 4Eh/4Fh, 56h, 36h) over host directories, all for
// the program's names: each stays inside the drives (DosNames).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class DosNames;
class Machine;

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

class DosDirectories {
 public:
  // `m` is the machine the directories belong to: a long listing stops at its stop point.
  DosDirectories(Machine& m, DosNames& names) : m_(m), names_(names) {}
  DosDirectories(const DosDirectories&) = delete;
  DosDirectories& operator=(const DosDirectories&) = delete;

  DosError make_directory(std::string_view name);
  DosError remove_directory(std::string_view name);
  DosError change_directory(std::string_view name);
  DosError delete_file(std::string_view name);
  // `to` is a whole name; both must lie on one drive.
  DosError rename(std::string_view from, std::string_view to);
  // The entries of a directory that match the wildcard pattern in the last component of
  // `pattern` (sorted without regard to case; the host's hidden dot files are left out);
  // nullopt when the directory does not exist.
  std::optional<std::vector<DosDirEntry>> find(std::string_view pattern);
  // Size and time of an existing file or directory.
  std::optional<DosDirEntry> file_info(std::string_view name);
  // Both names are one existing file.
  bool same_file(std::string_view a, std::string_view b);
  uint64_t free_space(char drive);

 private:
  Machine& m_;
  DosNames& names_;
};

}  // namespace qz
