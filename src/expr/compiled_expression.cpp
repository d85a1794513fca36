#include "expr/compiled_expression.h"

#include <cstring>

#include "expr/arithmetic.h"
#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/number_format.h"
#include "expr/simple_expression.h"
#include "expr/statements.h"
#include "expr/store_detail.h"
#include "expr/variable_store.h"
#include "machine/dos_memory.h"
#include "runtime/interpreter.h"

namespace qz {

using namespace detail;

namespace {

// Beyond these a statement is left to the general path.
constexpr std::size_t MAX_STEPS = 48;
constexpr std::size_t MAX_ASSIGNMENTS = 8;

// The built-in functions compiled: each reports nothing but a lack of room, which is ruled
// out before an assignment runs, and none reads the keyboard, a port or a file.
constexpr int LEN = builtin_number("len"), ASC = builtin_number("asc"), CAP = builtin_number("cap"),
              LWR = builtin_number("lwr"), RSP = builtin_number("rsp"), TSP = builtin_number("tsp"),
              STR = builtin_number("str"), WRD = builtin_number("wrd"), INS = builtin_number("ins"),
              CHR = builtin_number("chr"), ABS = builtin_number("abs"), INT = builtin_number("int"),
              FIX = builtin_number("fix"), FLO = builtin_number("flo"), SGN = builtin_number("sgn"),
              SQR = builtin_number("sqr"), RND = builtin_number("rnd");

bool compiled_function(int fn) {
  return fn == LEN || fn == ASC || fn == CAP || fn == LWR || fn == RSP || fn == TSP || fn == STR ||
         fn == WRD || fn == INS || fn == CHR || fn == ABS || fn == INT || fn == FLO || fn == SGN ||
         fn == SQR || fn == RND;
}

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Reads the text as the evaluator's recursive descent reads it, writing down the steps it
// takes instead of taking them. Whatever the descent would report, or reads by a way not
// compiled, makes the reading fail.
struct Reader {
  const uint8_t* line;
  uint16_t cursor;
  CompiledAssignment& a;
  int depth = 1;  // the target's record
  int max_depth = 1;

  void blanks() {
    while (line[cursor] == ' ') ++cursor;
  }
  bool add(const ExpressionStep& s, int pushes) {
    if (a.steps.size() >= MAX_STEPS) return false;
    a.steps.push_back(s);
    depth += pushes;
    if (depth > max_depth) max_depth = depth;
    return true;
  }

  bool logic() { return infix(1); }

  bool infix(int level) {
    if (!unary()) return false;
    for (;;) {
      blanks();
      const InfixOperator op = infix_operator_at(line + cursor);
      if (op.level < level || op.level == 0) return true;
      cursor = uint16_t(cursor + op.length);
      if (!infix(op.level + 1)) return false;
      ExpressionStep s;
      s.kind = op.op == Operator::Join || is_comparison(op.op) ? ExpressionStep::Infix
                                                               : ExpressionStep::Numeric;
      s.op = op.op;
      a.temps = uint16_t(a.temps + 3);
      if (!add(s, -1)) return false;
    }
  }

  bool unary() {
    blanks();
    const uint8_t op = line[cursor];
    if (op != '-' && op != '^' && op != '~') return primary();
    ++cursor;
    if (!primary()) return false;
    ExpressionStep s;
    s.kind = ExpressionStep::Prefix;
    s.code = op;
    a.temps = uint16_t(a.temps + 2);
    return add(s, 0);
  }

  bool primary() {
    blanks();
    const uint8_t c = line[cursor];
    if (c == '(') {
      ++cursor;
      if (!logic() || line[cursor] != ')') return false;
      ++cursor;
      ExpressionStep s;
      s.kind = ExpressionStep::Group;
      s.at = cursor;
      return add(s, 0);
    }
    SimpleOperand name;
    if (const uint16_t after = decode_simple_name(line, cursor, name)) {
      // A one-letter name or a VarToken; one with a subscript or a substring is not compiled.
      cursor = after;
      uint16_t next = cursor;
      while (line[next] == ' ') ++next;
      if (line[next] == '(') return false;
      if (!variable(name)) return false;
    } else if (is_digit(c) || c == '.') {
      if (!number()) return false;
    } else if (int fn = scan_function_name(line + cursor); fn >= 0) {
      if (!builtin(fn)) return false;
    } else if (c == '"') {
      const uint16_t start = uint16_t(cursor + 1);
      uint16_t i = start;
      while (line[i] != '"' && line[i] != 0) ++i;
      if (line[i] != '"') return false;  // "quote error"
      cursor = uint16_t(i + 1);
      ExpressionStep s;
      s.kind = ExpressionStep::Text;
      s.at = uint16_t(ds::LINE_BUFFER + start);
      s.length = uint16_t(i - start);
      if (!add(s, 1)) return false;
    } else {
      return false;  // a longer name, a % value, or no operand
    }
    blanks();
    return true;
  }

  // A name read again is the same entry: it is resolved and checked once.
  bool variable(const SimpleOperand& name) {
    ExpressionStep s;
    s.kind = ExpressionStep::Variable;
    s.index = 0;
    while (s.index < a.names.size() &&
           (a.names[s.index].kind != name.kind || a.names[s.index].index != name.index))
      ++s.index;
    if (s.index == a.names.size()) a.names.push_back(name);
    return add(s, 1);
  }

  // A number literal as the descent reads it.
  bool number() {
    double value;
    cursor = read_number_literal(line, cursor, value);
    ExpressionStep s;
    s.kind = ExpressionStep::Number;
    s.value = float(value);  // as the descent stores it
    a.temps = uint16_t(a.temps + 1);
    return add(s, 1);
  }

  // A call as call_builtin reads it.
  bool builtin(int fn) {
    if (fn == FIX) fn = INT;
    if (!compiled_function(fn)) return false;
    cursor = uint16_t(cursor + 3);
    blanks();
    if (line[cursor] != '(') return false;
    ++cursor;
    const std::size_t first_step = a.steps.size();
    if (!logic()) return false;
    int arguments = 1;
    if (fn == WRD) {
      if (line[cursor] == ',') ++cursor;
      if (!logic()) return false;
      arguments = 2;
    } else if (fn == INS && line[cursor] == ',') {
      ++cursor;
      if (!logic()) return false;
      if (line[cursor] == ',') ++cursor;
      if (!logic()) return false;
      arguments = 3;
    }
    if (line[cursor] != ')') return false;
    ++cursor;
    a.temps = uint16_t(a.temps + arguments + 1);
    if (const TextFunction call = text_function(fn);
        call && arguments == 1 && a.steps.size() == first_step + 1 &&
        a.steps.back().kind == ExpressionStep::Variable) {
      // A function of one text on a variable alone: the push and the call are one step.
      ExpressionStep& s = a.steps.back();
      s.kind = ExpressionStep::VariableText;
      s.code = uint8_t(fn);
      s.count = 1;
      s.call = call;
      return true;
    }
    ExpressionStep s;
    s.kind = ExpressionStep::Builtin;
    s.code = uint8_t(fn);
    s.count = uint8_t(arguments);
    return add(s, 1 - arguments);
  }
};

// One assignment from `at` (where compute_statement's cursor stands); the position after
// it (past the blanks), or 0.
uint16_t compile_assignment(const uint8_t* line, uint16_t at, CompiledAssignment& a) {
  a.start = at;
  uint16_t i = at;
  while (line[i] == ' ') ++i;
  SimpleOperand target;
  i = decode_simple_name(line, i, target);
  if (i == 0) return 0;
  a.names.push_back(target);
  while (line[i] == ' ') ++i;
  if (line[i] != '=') return 0;  // a subscripted target, or a fault the general path reports
  Reader r{line, uint16_t(i + 1), a};
  if (!r.logic() || r.max_depth > OPERAND_SLOTS) return 0;
  a.temps = uint16_t(a.temps + 1);  // a text value given to a number
  i = r.cursor;
  while (line[i] == ' ') ++i;
  a.end = i;
  return i;
}

// The largest text an operand can give when popped as one, and whether it is a number
// (popping it as a text then writes its digits into the StringPool).
struct Bound {
  uint32_t length = 0;
  bool number = false;
};

// Whether the value stored into the target can land in the LineBuffer, the VariableTable or
// the LabelTable (a variable whose storage the program moved there): the rest of the
// statement's text would then read otherwise than when it was compiled, or what a name or a
// label stands for would change. The general path stores it then.
struct Storage {
  uint32_t from, to;
  bool overlaps(uint32_t start, uint32_t size) const { return from < start + size && to > start; }
};
Storage storage(VariableEntry e) {
  if (e.kind() == VAR_STRING) return {e.text(), e.text() + e.bound() + 1u};
  return {e.data(), e.data() + 4u};
}

bool writes_tables(const Interpreter& in, VariableEntry target) {
  const Storage s = storage(target);
  return s.overlaps(ds::LINE_BUFFER, ds::LINE_BUFFER_SIZE + 1u) ||
         s.overlaps(in.pools.variable_table, VARIABLE_SLOTS * VARIABLE_ENTRY_SIZE) ||
         s.overlaps(in.pools.label_table, LABEL_TABLE_SIZE);
}

// Whether a name read keeps its value in the LineBuffer (storage the program moved there): a
// chain of lines writes the LineBuffer late (interp/decoded_line.cpp), and the general path
// reads it as the line's fetch left it.
bool reads_line_buffer(VariableEntry e) {
  return e.kind() != VAR_BLOCK && storage(e).overlaps(ds::LINE_BUFFER, ds::LINE_BUFFER_SIZE + 1u);
}

// The StringPool bytes the steps can take at most with the variables as they are now.
uint32_t pool_needed(const Interpreter& in, const CompiledAssignment& a) {
  const uint8_t* ds = in.ds();
  Bound stack[OPERAND_SLOTS + 1];
  int depth = 0;
  uint32_t pool = 0;
  auto text = [&](Bound b) -> uint32_t {
    if (!b.number) return b.length;
    pool += NUMBER_TEXT_MAX + 1;
    return NUMBER_TEXT_MAX;
  };
  auto pop = [&]() { return stack[--depth]; };
  auto push = [&](Bound b) { stack[depth++] = b; };
  auto of_variable = [&](uint16_t var) {
    const VariableEntry e(const_cast<uint8_t*>(ds) + var);
    switch (e.kind()) {
      case VAR_STRING:
        return Bound{e.bound(), false};
      case VAR_BLOCK:
        return Bound{0, false};
      default:
        return Bound{0, true};
    }
  };
  push(of_variable(a.vars[0]));
  for (const ExpressionStep& s : a.steps) {
    switch (s.kind) {
      case ExpressionStep::Variable:
        push(of_variable(a.vars[s.index]));
        break;
      case ExpressionStep::Text:
        push({s.length, false});
        break;
      case ExpressionStep::Number:
        push({0, true});
        break;
      case ExpressionStep::Infix:
      case ExpressionStep::Numeric: {
        const Bound right = pop(), left = pop();
        if (s.op == Operator::Join) {
          const uint32_t length = text(right) + text(left);
          pool += length + 11;
          push({length, false});
        } else {
          // A comparison of texts writes the right operand's digits when it is a number.
          if (is_comparison(s.op) && right.number) pool += NUMBER_TEXT_MAX + 1;
          push({0, true});
        }
        break;
      }
      case ExpressionStep::Prefix:
        pop();
        push({0, true});
        break;
      case ExpressionStep::Group:
        break;
      case ExpressionStep::VariableText:
      case ExpressionStep::Builtin: {
        if (s.kind == ExpressionStep::VariableText) push(of_variable(a.vars[s.index]));
        const int fn = s.code;
        if (fn == CAP || fn == LWR || fn == RSP || fn == TSP) {
          const uint32_t length = text(pop());
          pool += length + 1;
          push({length, false});
        } else if (fn == STR) {
          push({text(pop()), false});
        } else if (fn == WRD) {
          pop();
          push({text(pop()), false});
        } else if (fn == LEN || fn == ASC || fn == INS) {
          if (s.count == 3) pop();
          for (int k = s.count == 3 ? 2 : 1; k > 0; --k) text(pop());
          push({0, true});
        } else if (fn == CHR) {
          pop();
          pool += 2;
          push({1, false});
        } else {
          pop();
          push({0, true});
        }
        break;
      }
    }
  }
  const Bound value = pop();
  if (!stack[0].number) text(value);
  return pool;
}

// The bytes of a name's entry that decide the room its value needs and where it is stored:
// kind, data, text and bound.
inline uint64_t shape_of(const uint8_t* ds, uint16_t var) {
  uint64_t bytes;
  std::memcpy(&bytes, ds + var + 6, sizeof bytes);
  return bytes >> 8;
}

// The last part of ready() when a name's shape is not the one the room and the target's
// readiness were worked out for: every shape is taken again and both worked out again.
[[gnu::noinline]] bool ready_with_new_shapes(Interpreter& in, CompiledAssignment& a) {
  const uint8_t* ds = in.ds();
  const std::size_t names = a.vars.size();
  for (std::size_t i = 0; i < names; ++i) a.shapes[i] = shape_of(ds, a.vars[i]);
  a.pool = pool_needed(in, a);
  const VariableEntry target(const_cast<uint8_t*>(ds) + a.vars[0]);
  // A block is given no value.
  a.target_ready = target.kind() != VAR_BLOCK && !writes_tables(in, target);
  for (std::size_t i = 1; i < names; ++i)
    a.target_ready =
        a.target_ready && !reads_line_buffer(VariableEntry(const_cast<uint8_t*>(ds) + a.vars[i]));
  return a.target_ready && uint32_t(in.expr.string_next) + a.pool <= in.expr.string_end;
}

// Whether every name of the assignment stands for a variable, and the operand stack, the
// number temporaries and the StringPool have room for everything its steps can make: then
// no step reports an error.
bool ready(Interpreter& in, CompiledAssignment& a) {
  ExprState& st = in.expr;
  if (a.names_version != st.names_version) [[unlikely]] {
    const std::size_t names = a.names.size();
    a.vars.resize(names);
    for (std::size_t i = 0; i < names; ++i) {
      a.vars[i] = simple_operand_entry(in, a.names[i]);
      if (a.vars[i] == 0) return false;
    }
    a.names_version = st.names_version;
    // No entry's bytes read as this, so all is worked out again below.
    a.shapes.assign(names, ~uint64_t(0));
  }
  if (st.depth != 0 || uint32_t(st.next_temp) + a.temps > USABLE_NUMBER_END - 1u) return false;
  // The kinds, storage and bounds decide the room needed and whether the target takes the
  // value; that is worked out again when one of them changed.
  const uint8_t* ds = in.ds();
  const uint16_t* const vars = a.vars.data();
  const uint64_t* const shapes = a.shapes.data();
  const std::size_t names = a.vars.size();
  for (std::size_t i = 0; i < names; ++i) {
    if (shapes[i] != shape_of(ds, vars[i])) [[unlikely]]
      return ready_with_new_shapes(in, a);
  }
  return a.target_ready && uint32_t(st.string_next) + a.pool <= st.string_end;
}

// Runs an assignment that `ready` found ready: the operand stack has room for every record
// the steps push and the temporaries for every number they take, so the steps' own pushes
// go without the checks.
void run_assignment(Interpreter& in, const CompiledAssignment& a) {
  const uint16_t* vars = a.vars.data();
  push_operand_unchecked(in, OPERAND_VARIABLE, vars[0], 0, 0, 0);
  const ExpressionStep* const end = a.steps.data() + a.steps.size();
  for (const ExpressionStep* step = a.steps.data(); step != end; ++step) {
    const ExpressionStep& s = *step;
    switch (s.kind) {
      case ExpressionStep::Variable:
        push_operand_unchecked(in, OPERAND_VARIABLE, vars[s.index], 0, 0, 0);
        break;
      case ExpressionStep::Text:
        push_operand_unchecked(in, OPERAND_STRING, 0, s.at, 0, s.length);
        break;
      case ExpressionStep::Number: {
        ExprState& st = in.expr;
        const uint16_t slot = number_slot(in, st.next_temp++);
        wrf(in.ds() + slot, s.value);
        push_operand_unchecked(in, OPERAND_NUMBER, 0, 0, slot, 0);
        break;
      }
      case ExpressionStep::Infix:
        apply_operator(in, s.op);
        break;
      case ExpressionStep::Numeric: {
        // What apply_operator does with an operator of numbers.
        const float right = pop_number_inline(in);
        const float left = pop_number_inline(in);
        push_number_inline(in, numeric_op(s.op, left, right, in.error));
        break;
      }
      case ExpressionStep::Prefix:
        apply_prefix(in, s.code);
        break;
      case ExpressionStep::Group:
        in.expr.group_end = s.at;
        break;
      case ExpressionStep::Builtin:
        run_builtin(in, s.code, s.count);
        break;
      case ExpressionStep::VariableText: {
        // The push, then the pop of a text variable as pop_string_inline makes it.
        const uint16_t var = vars[s.index];
        push_operand_unchecked(in, OPERAND_VARIABLE, var, 0, 0, 0);
        uint8_t* ds = in.ds();
        const VariableEntry e(ds + var);
        if (e.kind() == VAR_STRING) {
          --in.expr.depth;
          s.call(in, string_variable_text(ds, e));
        } else {
          run_builtin(in, s.code, 1);
        }
        break;
      }
      default:
        __builtin_unreachable();  // the reader makes steps of the kinds above only
    }
  }
  // The store assign_value makes, for what ready() leaves: the target's record and the
  // value's on the stack, the target a number or a text variable.
  const VariableEntry target(in.ds() + vars[0]);
  if (target.kind() == VAR_STRING) {
    store_text_value(in, target, pop_string_inline(in));
  } else {
    set_number_value(in, target, pop_number_inline(in));
  }
  in.expr.depth = 0;
}

}  // namespace

bool compile_compute(const uint8_t* line, uint16_t at, CompiledCompute& c) {
  c.assignments.clear();
  c.literals_from = c.literals_to = 0;
  for (;;) {
    if (c.assignments.size() >= MAX_ASSIGNMENTS) return false;
    CompiledAssignment& a = c.assignments.emplace_back();
    const uint16_t after = compile_assignment(line, at, a);
    if (after == 0) return false;
    for (const ExpressionStep& s : a.steps) {
      if (s.kind != ExpressionStep::Text || s.length == 0) continue;
      const uint16_t from = uint16_t(s.at - ds::LINE_BUFFER), to = uint16_t(from + s.length);
      if (c.literals_to == 0) c.literals_from = from;
      c.literals_to = to;
    }
    if (line[after] != ';') return true;
    at = uint16_t(after + 1);
  }
}

bool run_ready_assignments(Interpreter& in, CompiledCompute& c, std::size_t& not_ready) {
  CompiledAssignment* const first = c.assignments.data();
  CompiledAssignment* const end = first + c.assignments.size();
  for (CompiledAssignment* next = first; next != end; ++next) {
    CompiledAssignment& a = *next;
    if (next != first) reset_scratch(in);
    if (!ready(in, a)) {
      not_ready = std::size_t(next - first);
      return false;
    }
    run_assignment(in, a);
    in.cursor = a.end;
  }
  return true;
}

void compute_rest(Interpreter& in, const CompiledCompute& c, std::size_t k) {
  in.cursor = c.assignments[k].start;
  compute_statement(in);
}

bool run_compiled_compute(Interpreter& in, CompiledCompute& c) {
  std::size_t k;
  if (run_ready_assignments(in, c, k)) return true;
  compute_rest(in, c, k);
  return false;
}

}  // namespace qz
