// The parts of F:, one file each: the data file, the memory buffer, the transfer of a
// record, and whole files loaded into variables.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qz {

struct Interpreter;

// F:x: closes the data file, then opens the file named by the rest of the line (if any).
void open_data_file(Interpreter& in);
// Reads up to `into.size()` bytes from the data file at its position: the count read, or -1
// when the read failed. The console device reads a line of keys.
long read_data_file(Interpreter& in, std::span<uint8_t> into);
// Writes the bytes to the data file at its position; false when not all were written. The
// console device shows them.
bool write_data_file(Interpreter& in, std::span<const uint8_t> bytes);

// F:xh: allocates the memory buffer, once.
void allocate_buffer(Interpreter& in);
// Whether `count` bytes at byte `position` of the buffer are inside it: the place is not
// negative and position + count stays below the size asked for (so no transfer reaches
// the buffer's last byte).
bool buffer_holds(const Interpreter& in, double position, uint32_t count);
// Copies between the buffer at a checked place and the data segment at `ds_offset` (16-bit
// offsets wrap within the data segment, as the program's pointers do).
void buffer_to_data_segment(Interpreter& in, uint32_t position, uint16_t ds_offset, uint16_t count);
void data_segment_to_buffer(Interpreter& in, uint16_t ds_offset, uint32_t position, uint16_t count);

// F: without j and x: positions, then writes or reads one record.
void transfer_record(Interpreter& in);

// F:j: loads a whole file into a variable.
void load_file_into_variable(Interpreter& in);

// Opens a file for reading, along QZPATH when `along_path`: its size (-1 when it cannot be
// opened), the handle in `handle`.
long open_along_path(Interpreter& in, std::string_view name, bool along_path, int& handle);

}  // namespace qz
