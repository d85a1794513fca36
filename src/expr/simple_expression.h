// Running simple expressions (see expr/evaluator.h): what their names stand for is looked
// up each time they run, so a decoded expression never outlives its variables.
#pragma once

#include <cstdint>

#include "expr/arithmetic.h"
#include "expr/evaluator.h"
#include "expr/store_detail.h"

namespace qz {

// The VariableEntry offset of a named operand when it is an existing numeric scalar, as
// the evaluator would find it now; 0 otherwise (and for a literal).
[[gnu::always_inline]] inline uint16_t resolve_simple_operand(const Interpreter& in,
                                                              const SimpleOperand& o) {
  const ExprState& st = in.expr;
  uint16_t entry;
  if (o.kind == SimpleOperand::Letter) {
    // With the table full, the general lookup decides what a name does.
    if (st.next_entry >= MAX_VARIABLES) return 0;
    entry = st.one_letter[o.index];
    if (entry == 0) return 0;
  } else if (o.kind == SimpleOperand::Token) {
    entry = o.index;
    if (entry >= st.next_entry) return 0;
  } else {
    return 0;
  }
  const uint16_t offset = detail::entry_offset(in, entry);
  return detail::entry_at(in, offset).kind() == VAR_NUMBER ? offset : 0;
}

// The entries of both operands (0 for a literal); false when a name does not stand for
// an existing numeric scalar.
[[gnu::always_inline]] inline bool resolve_simple_expression(const Interpreter& in,
                                                             const SimpleExpression& e,
                                                             uint16_t vars[2]) {
  vars[0] = resolve_simple_operand(in, e.left);
  if (vars[0] == 0 && e.left.kind != SimpleOperand::Literal) return false;
  if (e.op == Operator::None) return true;
  vars[1] = resolve_simple_operand(in, e.right);
  return vars[1] != 0 || e.right.kind == SimpleOperand::Literal;
}

// The value of a resolved expression as the evaluator computes it: singles read, the
// result in double (a quotient by zero sets the error flag and gives 0).
[[gnu::always_inline]] inline double simple_expression_value(Interpreter& in,
                                                             const SimpleExpression& e,
                                                             const uint16_t vars[2]) {
  using detail::entry_at;
  using detail::number_value;
  const float l = vars[0] != 0 ? number_value(in, entry_at(in, vars[0])) : e.left.value;
  if (e.op == Operator::None) return l;
  const float r = vars[1] != 0 ? number_value(in, entry_at(in, vars[1])) : e.right.value;
  return numeric_op(e.op, l, r, in.error);
}

}  // namespace qz
