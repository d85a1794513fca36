#include "expr/variable_store.h"

#include <cstring>

#include "interp/interpreter.h"

namespace qz {

void allocate_pools(Interpreter& in) {
  RangeAllocator& heap = in.m.heap();
  Pools& p = in.pools;
  p.string_pool_size = in.max_program_length >= 32767 ? 6000 : 4096;
  p.number_pool = uint16_t(heap.allocate(1244));
  p.string_pool = uint16_t(heap.allocate(p.string_pool_size + 16u));
  p.label_table = uint16_t(heap.allocate(5010));
  p.variable_table = uint16_t(heap.allocate(3934));
  p.operand_stack = uint16_t(heap.allocate(210));
}

void init_variables(Interpreter&) {}
void reset_scratch(Interpreter&) {}
void clear_variables(Interpreter&) {}
bool lookup_variable(Interpreter&, bool) { return false; }
void push_number(Interpreter&, double) {}
void push_string(Interpreter&, StringRef) {}
float pop_number(Interpreter&) { return 0; }
StringRef pop_string(Interpreter&) { return {}; }

float Interpreter::attempts() const {
  float a;
  std::memcpy(&a, m.ds() + pools.number_pool, sizeof a);
  return a;
}

}  // namespace qz
