// Program files: loading (and unscrambling) into a paragraph block, the search path, and
// fetching one line at a time into the LineBuffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class Machine;
struct Interpreter;

enum class LoadMode { Plain = 0, Unscramble = 1 };

// Reads up to `maximum` bytes of the file to offset 0 of the block at `segment`; returns
// the count read (0 when the file cannot be opened or is empty).
uint32_t load_program_file(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                           uint32_t maximum);

// The name under which the file exists: the name itself, or an entry of the ";"-separated
// list in the environment variable followed by the name; the name itself when none exists.
std::string search_path(Machine& m, std::string_view name, std::string_view variable);

// Copies the next line of the current program text into the LineBuffer.
void fetch_line(Interpreter& in);

}  // namespace qz
