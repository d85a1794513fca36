// DOS file names on a Linux file system: "\" and "/" both separate directories, a drive
// prefix names a host directory, and each component that has no exact match is matched
// without regard to case, so lessons copied from DOS disks run as they are.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qz {

class DosNames {
 public:
  // Every drive letter names the working directory until `map_drive` says otherwise.
  DosNames();

  // Drive letter (either case) -> host directory.
  void map_drive(char letter, std::string directory);

  // FrontEnd path for a DOS name. Existing components are found without regard to case; a
  // component that does not exist keeps the spelling given, so a new file is created as
  // written. An empty name gives an empty path.
  std::string resolve(std::string_view dos_name) const;

 private:
  std::string drive_directory(char letter) const;
  std::map<char, std::string> drives_;
};

}  // namespace qz
