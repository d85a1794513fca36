// The variable store: pools in the data segment and the evaluator's temporaries.
#pragma once

namespace qz {

struct Interpreter;

// Allocates the fixed pools from the data-segment heap, in their fixed order.
void allocate_pools(Interpreter& in);
// Empties the evaluator's temporaries before a statement.
void reset_scratch(Interpreter& in);

}  // namespace qz
