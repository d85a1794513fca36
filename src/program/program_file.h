// Program files: loading (and unscrambling) into a paragraph block, and the search path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class Machine;

enum class LoadMode { Plain = 0, Unscramble = 1 };

// Reads up to `maximum` bytes of the file to offset 0 of the block at `segment`; returns
// the count read (0 when the file cannot be opened or is empty).
uint32_t load_program_file(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                           uint32_t maximum);

// The name under which the file exists: the name itself, or an entry of the ";"-separated
// list in the environment variable followed by the name; the name itself when none exists.
std::string search_path(Machine& m, std::string_view name, std::string_view variable);

// Loads the program file `name`, or else the file of that name found along QZPATH: the
// count read, 0 when neither can be read.
uint32_t load_program(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                      uint32_t maximum);
// The size of the program file `name` (or, when it is not there, of the one found along
// QZPATH), or -1.
long program_file_size(Machine& m, std::string_view name);

}  // namespace qz
