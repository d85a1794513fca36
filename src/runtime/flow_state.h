// The control state of the program file that runs: where each file's labels live in the
// LabelTable and what U: saves on the UseStack.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qz {

inline constexpr uint16_t LABEL_ENTRY_SIZE = 10;  // 8 bytes of name, 16-bit offset
inline constexpr uint16_t LABEL_CAPACITY = 499;   // entries of all loaded files together
inline constexpr uint16_t USE_FRAME_SIZE = 14;    // seven 16-bit fields
inline constexpr uint16_t USE_FRAMES = 32;

// Where each program file's labels live and what U: saves. Entry numbers count from the
// start of the LabelTable.
struct FlowState {
  uint16_t label_base = 0;  // first entry of the current file's section (tokens count here)
  uint16_t table_end = 0;   // next free entry
  uint16_t use_depth = 0;   // UseFrames in use
  uint16_t a_line = 0;      // the most recent A: line of the current file (J:@a)
  uint16_t p_line = 0;      // the most recent P: line of the current file (J:@-)
  // The name the last scan read (lower case, or LABEL_TOKEN and the index byte) and
  // where in the LineBuffer it began.
  std::array<uint8_t, 9> name{};
  uint16_t name_start = 0;
  // Up to 10 characters after a U: label that is not found here: the label to start at
  // in the module of that name.
  std::array<uint8_t, 11> module_label{};
  // Label offsets of the current file's LabelTokens written before the labels were last
  // forgotten, by token index; tokens below this count always mean these.
  std::vector<uint16_t> forgotten;
  // `forgotten` of each caller of a module, innermost last.
  std::vector<std::vector<uint16_t>> callers_forgotten;

  // Moves on whenever the interpreter changes entries of the table other than by a new
  // entry at its end: a section forgotten or emptied, a module's section begun or left.
  // Writes into the table's memory are seen by the memory (label_epoch in interpreter.h).
  uint32_t epoch = 0;
  // The last name looked up in the table and the entry it found, valid while the table
  // is as it was then (the same label_epoch, section and end): a jump to a one-character
  // label (never made a token) in a loop does not search the table each time.
  struct LastLookup {
    uint64_t name = 0;
    uint64_t epoch = 0;
    uint16_t base = 0, end = 0;
    int32_t index = -1;  // -1: not found
    bool valid = false;
  } last_lookup;
};

}  // namespace qz
