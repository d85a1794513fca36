// The statement handlers, one per instruction letter. Each reads the rest of its line
// through the line cursor and reports its own errors.
#pragma once

namespace qz {

struct Interpreter;

void accept_answer(Interpreter& in);        // A:
void compute_statement(Interpreter& in);    // C:
void dimension_statement(Interpreter& in);  // D:
void end_statement(Interpreter& in);        // E:
void file_statement(Interpreter& in);       // F:
void graphics_statement(Interpreter& in);   // G:
void jump_statement(Interpreter& in);       // J:
void record_statement(Interpreter& in);     // K:
void link_statement(Interpreter& in);       // L:
void match_answer(Interpreter& in);         // M:
void charset_statement(Interpreter& in);    // N:
void set_options(Interpreter& in);          // P:
void remark_statement(Interpreter& in);     // R:
void sound_statement(Interpreter& in);      // S:
void type_text(Interpreter& in);            // T:
void use_statement(Interpreter& in);        // U:
void system_statement(Interpreter& in);     // V:
void wait_statement(Interpreter& in);       // W:
void execute_statement(Interpreter& in);    // X:

// Empties the current file's section of the LabelTable (P: option w). LabelTokens already
// written keep reaching their labels.
void forget_labels(Interpreter& in);

// The rest of J: once the label's name is in in.flow.name and the cursor stands after it:
// the jump, or the forward search for a label not passed yet.
void jump_to_scanned_label(Interpreter& in);
// Label lines: registers the label of the line at the cursor (on the "*").
void define_label(Interpreter& in);
// The end of the program text was reached.
void end_of_program(Interpreter& in);

}  // namespace qz
