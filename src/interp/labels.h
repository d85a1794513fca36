// Labels, jumps, subroutine use and return, modules and links: the LabelTable and the
// UseStack, both in the data segment, and the control state of the program file that runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "program/text_tokens.h"
#include "runtime/flow_state.h"

namespace qz {

struct Interpreter;

// Label names keep up to 8 characters; a reference of up to this many characters also finds
// a longer label that begins with it (lessons written for 6-character labels keep working).
inline constexpr int SHORT_LABEL = 6;

// Does the label of a line (or table entry) answer to a reference? Both are NUL-ended
// lower-case names of up to 8 characters (`label` may fill all 8 without a NUL).
bool label_matches(const uint8_t* label, const uint8_t* reference);

// Reads a label name (up to 8 characters, lower case) or a LabelToken at `at` in `line`
// into `name`, zero filled; the position after it, 0 when neither stands there.
uint16_t read_label_reference(const uint8_t* line, uint16_t at, std::array<uint8_t, 9>& name);
// Reads a label name or LabelToken at the line cursor into in.flow.name; false (cursor
// unmoved) when neither stands there.
bool scan_label_name(Interpreter& in);
// The offset of the label in in.flow.name in the current file, or -1. Writes a LabelToken
// over the name in the program text when allowed.
int32_t find_label(Interpreter& in);
// Empties the whole LabelTable (L:).
void clear_labels(Interpreter& in);
// Empties the current file's section of the LabelTable (P: option w). LabelTokens already
// written keep reaching their labels.
void forget_labels(Interpreter& in);
// Label lines: registers the label of the line at the cursor (on the "*").
void define_label(Interpreter& in);

// The rest of J: once the label's name is in in.flow.name and the cursor stands after it:
// the jump, or the forward search for a label not passed yet.
void jump_to_scanned_label(Interpreter& in);
// The end of the program text was reached.
void end_of_program(Interpreter& in);
// The label search of a U: reached the end of the text: run the program file of that name.
void load_module(Interpreter& in);
// An E: label not found in a caller: look again in the caller now current.
void resume_label_search(Interpreter& in);

}  // namespace qz
