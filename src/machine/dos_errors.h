// DOS's error codes, as its file and directory services report them (in AX, with the carry
// set, to machine code).
#pragma once

#include <cstdint>

namespace qz {

enum class DosError : uint8_t {
  None = 0,
  InvalidFunction = 1,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  InvalidAccess = 12,
  InvalidDrive = 15,
  CurrentDirectory = 16,
  NotSameDevice = 17,
  NoMoreFiles = 18,
};

}  // namespace qz
