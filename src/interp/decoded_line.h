// Lines of the commonest shapes decoded once: an optional label, then C: assigning a simple
// expression to a numeric variable or J: to a named label, each with an optional simple
// condition and no modifiers.
//
// A decoded form is kept by the line cache beside the line's ends, and holds exactly as
// long as they do: while nothing has written into the program text since the line was
// scanned (program/line_cache.h), so it is trusted without reading the text again. What its
// names stand for is kept while the variables' names stay as they were
// (ExprState::names_version); their kinds are looked at on every run. A decoded line does
// what the general path does with it, byte for byte in the data segment: the same operand
// records and number temporaries, the same line cursor, label, flags and high-water mark.
//
// Lines that run from their decoded forms one after another run back to back without
// being fetched: the LineBuffer is written only when the chain ends (or the run ends in
// it), with what the fetches of those lines would have left there. Lines with a compiled
// C: statement (interp/compiled_line.h) run in such a chain too, with the state written
// before each, as their fetch leaves it. Every line still counts
// as a statement (the virtual clock, the statement budget, the stop flag) and every jump
// still checks the keyboard for Ctrl-C.
#pragma once

#include <cstdint>

#include "runtime/decoded_forms.h"

namespace qz {

struct Interpreter;

// Reads the fetched line in the LineBuffer, `length` characters, into `d` (kind General
// when it has none of the decoded shapes).
void decode_line(Interpreter& in, uint16_t length, DecodedLine& d);

// Runs the line just fetched (it is in the LineBuffer) from its decoded form, decoding it
// first when it has not been; false, with nothing done, when the general path must run it.
bool run_fetched_line(Interpreter& in);

// Runs the lines from the next line offset on from their decoded forms or compiled
// statements, for as long as each has one that can run now (none when a statement hook
// watches every statement; no compiled statement where the front end's poll may wait or
// under a trace). Returns whether any ran; the line state is then as the general path
// leaves it after the last of them.
bool run_decoded_lines(Interpreter& in);

}  // namespace qz
