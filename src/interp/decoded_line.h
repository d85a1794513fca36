// Lines of the commonest shapes decoded once: an optional label, then C: assigning a simple
// expression to a numeric variable or J: to a named label, each with an optional simple
// condition and no modifiers. A decoded line runs without its text being read again; it
// keeps a copy of the text it was read from and is used only while the line still reads
// the same, and only while the variables it names are what the general path would find.
// A search or a wait for P: or M: passes over it as over any line (interp/line_steps.h).
// Everything else, and every line at a moment its decoded form does not cover (a label line
// passed for the first time, a name that does not exist yet), runs through the general
// path.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/decoded_forms.h"

namespace qz {

struct Interpreter;

// Reads the line of `length` characters in the LineBuffer into `d` (kind General when it
// has none of the decoded shapes).
void decode_line(const uint8_t* line, uint16_t length, DecodedLine& d);

// Are the `length` characters at `line` the text `d` was decoded from? Reads up to 8
// bytes past them.
bool same_text(const DecodedLine& d, const uint8_t* line, uint16_t length);

// Runs the fetched line of `length` characters from its decoded form `d` (decoding it
// again first when the text is not the one `d` was read from); false, with nothing done,
// when the general path must run it.
bool run_decoded_line(Interpreter& in, DecodedLine& d, uint16_t length);

}  // namespace qz
