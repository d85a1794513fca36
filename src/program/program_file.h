// Program files: loading (and unscrambling) into a paragraph block, and the search path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/dos_names.h"

namespace qz {

class Machine;

enum class LoadMode { Plain = 0, Unscramble = 1 };

// Reads up to `maximum` bytes of the file to offset 0 of the block at `segment`; returns
// the count read (0 when the file cannot be opened or is empty).
uint32_t load_program_file(Machine& m, uint16_t segment, const HostPath& file, LoadMode mode,
                           uint32_t maximum);

// A name looked for along the search path: the name under which it was found (the name
// itself, or an entry of the list followed by the name, which is also left in the path
// buffer) and the host file that stands for.
struct FoundName {
  std::string name;
  HostPath file;
};

// Looks for the file `name`: the name itself, or else an entry of the ";"-separated list in
// the environment variable followed by the name; the name itself when none exists. The
// entries are the user's directories; a program's name stays inside the entry it is found
// in, and a user's name (the program named on the command line) may name any host path.
FoundName search_path(Machine& m, std::string_view name, std::string_view variable,
                      NameOwner owner = NameOwner::Program);

// Loads the program file `name`, or else the file of that name found along QZPATH: the
// count read, 0 when neither can be read.
uint32_t load_program(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                      uint32_t maximum, NameOwner owner = NameOwner::Program);
// The size of the program file `name` (or, when it is not there, of the one found along
// QZPATH), or -1.
long program_file_size(Machine& m, std::string_view name);

}  // namespace qz
