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

}  // namespace qz
