// Fetching one line at a time of the program text that runs into the LineBuffer, where
// statements read it through the line cursor.
#pragma once

#include <cstdint>

#include "program/line_cache.h"

namespace qz {

// The program text that runs and the line fetched from it.
struct LineState {
  uint16_t text_segment = 0;  // the current ProgramText
  uint16_t text_length = 0;
  uint16_t current_offset = 0;
  uint16_t next_offset = 0;
  bool end_of_program = false;
  uint16_t cursor = 0;               // position in the LineBuffer
  LineEnds* fetched_line = nullptr;  // the cache entry of the line fetched last, if any
};

// Copies the line at the next line offset into the LineBuffer and moves the next line offset
// past it; at the end of the text sets the end-of-program flag instead. `table` is the line
// cache's table of the current text.
void fetch_line(Memory& memory, LineState& s, LineTable table);

// What a fetch of the current line (whose line end is at `end`) puts into the LineBuffer,
// for a caller that runs a line without fetching it and writes the LineBuffer later:
// `copy_line` writes it, `line_extent` is how many bytes from the start it writes.
void copy_line(Memory& memory, const LineState& s, uint16_t end);
uint16_t line_extent(const LineState& s, uint16_t end);

// Writes what copy_line writes at bytes `from` to `to` of the LineBuffer (inside the line),
// and may write more of what it writes: for a caller that reads only these bytes before it
// copies the line whole.
void copy_line_part(Memory& memory, const LineState& s, uint16_t end, uint16_t from, uint16_t to);

}  // namespace qz
