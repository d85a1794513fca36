// Label lines and the end of the program text.
#include <cctype>

#include "interp/errors.h"
#include "interp/handlers.h"
#include "interp/interpreter.h"

namespace qz {
namespace {

bool is_name_char(uint8_t c) { return std::isalnum(c) != 0; }

// Reads a label name at the cursor into `buffer`: a LabelToken, or up to 8 letters and
// digits folded to lower case. False when no name stands there.
bool scan_label_name(Interpreter& in, std::array<uint8_t, 9>& buffer) {
  const uint8_t* line = in.line();
  if (line[in.cursor] == 0xFD) {
    buffer[0] = 0xFD;
    buffer[1] = line[in.cursor + 1];
    buffer[2] = 0;
    in.cursor = uint16_t(in.cursor + 2);
    while (line[in.cursor] == 0xFB) ++in.cursor;
    return true;
  }
  if (!is_name_char(line[in.cursor])) return false;
  int n = 0;
  while (n < 8 && is_name_char(line[in.cursor])) {
    uint8_t c = line[in.cursor++];
    buffer[n++] = (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c;
  }
  buffer[n] = 0;
  return true;
}

}  // namespace

void define_label(Interpreter& in) {
  ++in.cursor;
  if (in.at_cursor() <= 32) {
    in.anonymous_label_line = in.current_offset;
    in.label_name[0] = 0;
    return;
  }
  if (!scan_label_name(in, in.label_name)) in.label_name[0] = 0;
}

void end_statement(Interpreter& in) { exit_program(in); }

void end_of_program(Interpreter& in) { exit_program(in); }

}  // namespace qz
