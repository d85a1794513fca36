/*
 * The variable store keeps variables in the VariableTable (name, kind, data, text, bound), their
 * numbers in NumberPool slots, and the texts a statement builds in the StringPool. lookup_variable
 * turns a name at the line cursor into a reference on the OperandStack, and apply_subscript can
 * narrow it to an element or a substring. pop_number and pop_string convert between numbers and
 * text as needed, and assign_value stores the top value into the reference at the bottom.
 * reset_scratch rewinds the temporaries, the StringPool cursor and the stack depth, so a popped
 * text or number lasts only until its space is reused.
 */
#include "expr/variable_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "expr/evaluator.h"
#include "expr/number_format.h"
#include "expr/store_detail.h"
#include "machine/bios_clock.h"
#include "machine/dos_memory.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {

using namespace detail;

namespace {

// Entries 0 and 1 are reserved, so user variables start at entry 2, which both clear_variables and
// the name search rely on.
constexpr uint16_t ENTRY_ANSWER = 0;    // %b
constexpr uint16_t ENTRY_ATTEMPTS = 1;  // %a

bool is_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_name_char(uint8_t c) {
  return is_letter(c) || (c >= '0' && c <= '9');
}

// Writes a VarToken over a name of `length` characters that began at `position` in the
// LineBuffer. Only a name that really is the text of the current line is replaced: the
// program text must hold the same bytes there.
void write_var_token(Interpreter& in, uint16_t position, int length, uint16_t index) {
  // at is the name's offset in the program text; a name that would run past text_length is left
  // alone.
  const uint32_t at = uint32_t(in.current_offset) + position;
  if (at + uint32_t(length) > in.text_length) return;
  Memory& mem = in.m.memory();
  const uint8_t* line = in.line();
  for (int i = 0; i < length; ++i) {
    // If any byte differs, for example when the LineBuffer holds text that execute_statement
    // built, nothing is rewritten.
    if (mem.read8(in.text_segment, uint16_t(at + i)) != line[position + i]) return;
  }
  // The token keeps the name's length: VAR_TOKEN, then index+32, then FILL_BYTE for the rest. For
  // instance, a four-letter name of entry 5 becomes VAR_TOKEN, 37, FILL_BYTE, FILL_BYTE.
  mem.write8(in.text_segment, uint16_t(at), VAR_TOKEN);
  mem.write8(in.text_segment, uint16_t(at + 1), uint8_t(index + 32));
  for (int i = 2; i < length; ++i) mem.write8(in.text_segment, uint16_t(at + i), FILL_BYTE);
}

// Text read as a number: from the first digit, "." or "-", the longest number among at
// most MAX_NUMBER_TEXT characters; no such character sets the error flag.
float text_to_number(Interpreter& in, const uint8_t* text, uint16_t length) {
  uint16_t i = 0;
  // Characters that cannot start a number are skipped, so "ab-3.5x" is read from "-".
  while (i < length && !((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-')) {
    ++i;
  }
  if (i == length) {
    in.error = true;
    return 0.0f;
  }
  std::size_t n = std::min<std::size_t>(length - i, MAX_NUMBER_TEXT);
  std::size_t prefix = number_prefix(text + i, n, true);
  // A zero-length prefix, such as a lone "-", gives 0 without setting the error flag.
  return prefix == 0 ? 0.0f : float(number_value(text + i, prefix));
}

}  // namespace

int16_t trunc16(double value) {
  // The bound keeps the int64_t conversion in range, and NaN fails the comparison. For instance,
  // 70000.7 becomes 70000 = 0x11170, whose low word 0x1170 gives 4464, and -1.5 gives -1.
  if (!(std::fabs(value) < 9.2e18)) return 0;  // out of range (or not a number)
  return int16_t(uint16_t(uint64_t(int64_t(value))));
}

void allocate_pools(Interpreter& in) {
  RangeAllocator& heap = in.m.dos_memory().heap();
  Pools& p = in.pools;
  p.string_pool_size = in.max_program_length >= 32767 ? 6000 : 4096;
  // Each heap offset is kept as a 16-bit data-segment offset. The StringPool gets STRING_SPARE
  // bytes past its size, which string_room counts on.
  p.number_pool = uint16_t(heap.allocate(NUMBER_SLOTS * 4));
  p.string_pool = uint16_t(heap.allocate(p.string_pool_size + uint32_t(STRING_SPARE)));
  p.label_table = uint16_t(heap.allocate(LABEL_TABLE_SIZE));
  p.variable_table = uint16_t(heap.allocate(VARIABLE_SLOTS * VARIABLE_ENTRY_SIZE));
  p.operand_stack = uint16_t(heap.allocate(OPERAND_SLOTS * OPERAND_ENTRY_SIZE));
}

void init_variables(Interpreter& in) {
  uint8_t* ds = in.ds();
  // Zeroed entries have empty names, so a later name search never matches past next_entry.
  std::memset(ds + in.pools.variable_table, 0, VARIABLE_SLOTS * VARIABLE_ENTRY_SIZE);
  std::memset(ds + in.pools.number_pool, 0, NUMBER_SLOTS * 4);

  VariableEntry answer = variable_entry(in, ENTRY_ANSWER);
  // The three bytes copy "%b" with its NUL. Its text is the answer buffer, with a bound of 256.
  std::memcpy(answer.bytes(), "%b", 3);
  answer.set_kind(VAR_STRING);
  answer.set_text(ds::ANSWER_BUFFER);
  answer.set_bound(256);
  VariableEntry attempts = variable_entry(in, ENTRY_ATTEMPTS);
  std::memcpy(attempts.bytes(), "%a", 3);
  attempts.set_kind(VAR_NUMBER);
  // %a's value lives in NumberPool slot 0, which Interpreter::attempts reads directly.
  attempts.set_data(number_slot(in, 0));

  ExprState& st = in.expr;
  st = ExprState{};
  // string_end leaves out the spare bytes; string_room adds them back.
  st.string_end = uint16_t(in.pools.string_pool + in.pools.string_pool_size);
  // The low word of the tick count, sign-extended.
  st.seed = uint32_t(int32_t(int16_t(uint16_t(in.m.bios_clock().read_ticks()))));
  // This must follow the reset of st, since reset_scratch derives the first temporary from
  // next_value.
  reset_scratch(in);
}

void reset_scratch(Interpreter& in) {
  ExprState& st = in.expr;
  // Temporaries start TEMP_GAP slots above the next value slot, so up to TEMP_GAP variables
  // created during a statement get slots below the temporaries it already uses.
  st.next_temp = uint16_t(st.next_value + TEMP_GAP);
  st.string_next = in.pools.string_pool;
  st.depth = 0;
}

VariableEntry variable_entry(Interpreter& in, uint16_t index) {
  return VariableEntry(in.ds() + entry_offset(in, index));
}

void release_variable_storage(Interpreter& in, VariableEntry e) {
  switch (e.kind()) {
    case VAR_ARRAY:
    case VAR_STRING:
      // Arrays and strings own a heap block at data; a block variable owns a DOS block held in its
      // text field.
      in.m.dos_memory().heap().release(e.data());
      break;
    case VAR_BLOCK:
      in.m.dos_memory().free_block(e.text());
      break;
    default:
      break;
  }
  e.set_kind(VAR_NUMBER);
}

void restore_scalar(Interpreter& in, VariableEntry e) {
  ExprState& st = in.expr;
  uint16_t slot = USABLE_NUMBER_END;  // the spare slot, when the pool has no room left
  // This uses the same limit as lookup_variable. When the pool is full, slot 310, the pool's
  // 311th, is used, and several restored variables may then share it.
  if (st.next_value + 1u < USABLE_NUMBER_END - TEMP_GAP) slot = st.next_value++;
  e.set_kind(VAR_NUMBER);
  e.set_data(number_slot(in, slot));
  e.set_text(0);
  e.set_bound(0);
  wrf(in.ds() + e.data(), 0.0f);
}

void clear_variables(Interpreter& in) {
  ExprState& st = in.expr;
  // This starts at 2 so that %b and %a survive, and next_value = 1 keeps slot 0 for %a.
  for (uint16_t i = 2; i < st.next_entry; ++i) release_variable_storage(in, variable_entry(in, i));
  st.next_entry = 2;
  st.next_value = 1;
  ++st.names_version;
  // 0 means "no variable", which works because entry 0 is %b and never a one-letter name.
  std::fill(std::begin(st.one_letter), std::end(st.one_letter), uint16_t(0));
  reset_scratch(in);
}

bool lookup_variable(Interpreter& in, bool subscripts) {
  ExprState& st = in.expr;
  const uint8_t* line = in.line();
  uint8_t c = line[in.cursor];

  // %a is pushed without a subscript, while %b always checks for one, whatever `subscripts` says.
  if (c == '%') {
    uint8_t next = to_lower(line[in.cursor + 1]);
    if (next == 'a') {
      in.cursor = uint16_t(in.cursor + 2);
      return push_variable(in, entry_offset(in, ENTRY_ATTEMPTS));
    }
    if (next == 'b') {
      in.cursor = uint16_t(in.cursor + 2);
      if (!push_variable(in, entry_offset(in, ENTRY_ANSWER))) return false;
      return apply_subscript(in);
    }
  }

  if (c == VAR_TOKEN) {
    // The index byte is read by position; a token that names no variable of the table
    // (a stray byte of the text) is no variable.
    uint8_t index_byte = line[in.cursor + 1];
    uint16_t index = uint16_t(index_byte - 32);
    // index is unsigned, so this rejects both bytes below 32 and entries not yet created.
    if (index_byte < 32 || index >= st.next_entry) return false;
    in.cursor = uint16_t(in.cursor + 2);
    while (line[in.cursor] == FILL_BYTE) ++in.cursor;
    uint16_t offset = entry_offset(in, index);
    if (!push_variable(in, offset)) return false;
    // Numbers take no subscript. Arrays, strings and blocks do; a block followed by "(" gets a
    // subscript fault.
    if (subscripts && entry_at(in, offset).kind() != VAR_NUMBER) return apply_subscript(in);
    return true;
  }

  if (!is_letter(c)) return false;
  // This is checked before the name is read, so a full table fails even a name that already
  // exists.
  if (st.next_entry >= MAX_VARIABLES) {
    fault(in, Error::VSpace);
    return false;
  }

  // The name: up to 6 letters and digits folded to lower case, then a "$" if there is
  // room, held as the 7 bytes of a name field.
  const uint16_t start = in.cursor;
  uint64_t key = 0;
  int length = 0;
  // The name packs into key with its first character in the low byte; for instance, "Ab1$" gives
  // 'a','b','1','$'. A seventh letter is left at the cursor, and "$" is not taken after six
  // characters.
  while (length < MAX_NAME_LENGTH && is_name_char(line[in.cursor])) {
    key |= uint64_t(to_lower(line[in.cursor++])) << (8 * length++);
  }
  if (length < MAX_NAME_LENGTH && line[in.cursor] == '$') {
    key |= uint64_t('$') << (8 * length++);
    ++in.cursor;
  }

  uint8_t* ds = in.ds();
  uint16_t found = 0;
  if (length == 1) {
    // Only a bare letter comes here; "a$" has length 2 and goes through the search.
    found = st.one_letter[(key & 0xFF) - 'a'];
  } else {
    // Creation order from entry 2; the kind byte after the name is masked off.
    constexpr uint64_t NAME_MASK = 0x00FF'FFFF'FFFF'FFFFull;
    const uint8_t* e = ds + entry_offset(in, 2);
    for (uint16_t i = 2; i < st.next_entry; ++i, e += VARIABLE_ENTRY_SIZE) {
      uint64_t name;
      std::memcpy(&name, e, sizeof name);
      if ((name & NAME_MASK) == key) {
        found = i;
        break;
      }
    }
  }
  if (found) {
    const uint16_t offset = entry_offset(in, found);
    if (!push_variable(in, offset)) return false;
    // The token needs two bytes, so one-letter names are never rewritten; the one_letter table
    // finds those anyway.
    if (!in.no_patch && length >= 2 && found < VAR_TOKEN_LIMIT) {
      write_var_token(in, start, length, found);
    }
    if (subscripts && entry_at(in, offset).kind() != VAR_NUMBER) return apply_subscript(in);
    return true;
  }

  // A new numeric variable in the next free slot, with a value slot of its own.
  if (st.next_value + 1u >= USABLE_NUMBER_END - TEMP_GAP) {
    fault(in, Error::RSpace);
    return false;
  }
  if (st.depth >= OPERAND_SLOTS) {
    fault(in, Error::Expression);
    return false;
  }
  const uint16_t offset = entry_offset(in, st.next_entry);
  VariableEntry e(ds + offset);
  // This writes the seven name bytes of key; the eighth byte is the kind, set next.
  std::memcpy(e.bytes(), &key, 7);
  e.set_kind(VAR_NUMBER);
  e.set_data(number_slot(in, st.next_value++));
  e.set_text(0);
  e.set_bound(0);
  wrf(ds + e.data(), 0.0f);
  if (length == 1) st.one_letter[(key & 0xFF) - 'a'] = st.next_entry;
  ++st.next_entry;
  ++st.names_version;
  return push_variable(in, offset);
}

bool apply_subscript(Interpreter& in) {
  const uint8_t* line = in.line();
  // Without "(", the cursor goes back to before the skipped blanks.
  const uint16_t saved = in.cursor;
  skip_blanks(in);
  if (line[in.cursor] != '(') {
    in.cursor = saved;
    return true;
  }
  ++in.cursor;
  if (!eval_expression(in)) {
    fault(in, Error::Expression);
    // After an expression error the reference stays on the stack and true is returned.
    return true;  // the reference stays
  }
  int32_t p = trunc16(pop_number(in));
  int32_t n = 1;
  if (line[in.cursor] == ',') {
    ++in.cursor;
    if (!eval_expression(in)) {
      fault(in, Error::Expression);
      return true;
    }
    n = trunc16(pop_number(in));
  }
  if (line[in.cursor] != ')') {
    fault(in, Error::Parenthesis);
    return true;
  }
  ++in.cursor;

  // The subscript values are already popped, so this pops the variable reference.
  Operand ref = pop_operand(in);
  if (n < 0) n = 0;
  uint8_t* ds = in.ds();
  VariableEntry e(ds + ref.var);
  const int32_t bound = e.bound();

  if (e.kind() == VAR_STRING) {
    // For a string, p is a 1-based start and n a length. For instance, with "hello" and bound 10,
    // (2,3) gives "ell", and (4,5) gives "lo", or with blank extension "lo   ", the text being
    // padded to 8.
    int32_t start = p - 1;
    if (start < 0) start = 0;
    // start is clamped into 0..bound before the text is read.
    if (start > bound) start = bound;
    uint8_t* text = ds + e.text();
    int32_t length = bounded_length(text, uint16_t(bound));
    if (start + n > length && in.expr.blank_extension) {
      if (start + n > bound) n = bound - start;
      // The text grows with blanks up to the substring's end.
      if (start + n > length) {
        std::memset(text + length, ' ', std::size_t(start + n - length));
        length = start + n;
        text[length] = 0;
      }
    }
    if (start + n > length) n = std::max<int32_t>(length - start, 0);
    return push_text(in, uint16_t(e.text() + start), uint16_t(n));
  }

  // An element of an array; a scalar is an array of its one element.
  if (e.kind() == VAR_BLOCK || p < 0 || p > bound || n != 1) {
    fault(in, Error::Subscript);
    return false;
  }
  return push_number_at(in, uint16_t(e.data() + 4 * p));
}

void push_number(Interpreter& in, double value) {
  uint16_t slot = take_temp(in);
  wrf(in.ds() + slot, float(value));
  push_number_at(in, slot);
}

void push_string(Interpreter& in, StringRef s) {
  const auto ds = reinterpret_cast<uintptr_t>(in.ds());
  const auto text = reinterpret_cast<uintptr_t>(s.text);
  // A text inside the 64K data segment is pushed by its offset, uncopied.
  if (text >= ds && text + s.length <= ds + 0x10000) {
    push_text(in, uint16_t(text - ds), s.length);
    return;
  }
  // A text outside the data segment is copied into the StringPool first.
  ExprState& st = in.expr;
  // The room counted includes the NUL.
  if (!string_room(in, s.length + 1u)) {
    fault(in, Error::SSpace);
    return;
  }
  uint8_t* to = in.ds() + st.string_next;
  if (s.length) std::memcpy(to, s.text, s.length);
  to[s.length] = 0;
  uint16_t at = st.string_next;
  st.string_next = uint16_t(st.string_next + s.length + 1);
  push_text(in, at, s.length);
}

float pop_number(Interpreter& in) {
  Operand o = pop_operand(in);
  const uint8_t* ds = in.ds();
  if (o.kind == OPERAND_NUMBER) return rdf(ds + o.number);
  const uint8_t* text;
  uint16_t length;
  if (o.kind == OPERAND_VARIABLE) {
    VariableEntry e(const_cast<uint8_t*>(ds) + o.var);
    switch (e.kind()) {
      case VAR_STRING:
        text = ds + e.text();
        length = bounded_length(text, e.bound());
        break;
      case VAR_BLOCK:
        return 0.0f;  // its contents are no number
      default:
        return rdf(ds + e.data());
    }
  } else {
    text = ds + o.text;
    length = uint16_t(o.length);
  }
  float value = text_to_number(in, text, length);
  wrf(in.ds() + take_temp(in), value);
  return value;
}

namespace {

// A number popped as a text: its digits written into the StringPool.
[[gnu::noinline]] StringRef number_as_text(Interpreter& in, float value) {
  uint8_t* ds = in.ds();
  ExprState& st = in.expr;
  // The fast path needs room for the longest text; otherwise the exact length is checked, so a
  // short number can still fit near the pool's end.
  if (string_room(in, NUMBER_TEXT_MAX)) {
    // The formatting writes its digits and the NUL, nothing beyond: straight into the pool.
    uint8_t* to = ds + st.string_next;
    const int n = format_number_to(reinterpret_cast<char*>(to), value);
    st.string_next = uint16_t(st.string_next + n + 1);
    return {to, uint16_t(n)};
  }
  char text[NUMBER_TEXT_MAX];
  int n = format_number_to(text, value);
  if (!string_room(in, uint32_t(n) + 1)) {
    fault(in, Error::SSpace);
    // With no room, an empty text at string_next is given.
    return {ds + st.string_next, 0};
  }
  uint8_t* to = ds + st.string_next;
  std::memcpy(to, text, std::size_t(n) + 1);
  st.string_next = uint16_t(st.string_next + n + 1);
  return {to, uint16_t(n)};
}

}  // namespace

StringRef pop_string(Interpreter& in) {
  ExprState& st = in.expr;
  // This returns an empty text for an empty stack, with no number conversion.
  if (st.depth == 0) return {in.ds() + 0, 0};  // an empty text record, as pop_operand gives
  const Operand o = read_operand(operand_bytes(in, --st.depth));
  uint8_t* ds = in.ds();
  float value;
  if (o.kind == OPERAND_STRING) return {ds + o.text, uint16_t(o.length)};
  if (o.kind == OPERAND_VARIABLE) {
    VariableEntry e(ds + o.var);
    switch (e.kind()) {
      case VAR_STRING:
        return string_variable_text(ds, e);
      case VAR_BLOCK:
        return {ds + st.string_next, 0};
      default:
        value = rdf(ds + e.data());
    }
  } else {
    value = rdf(ds + o.number);
  }
  return number_as_text(in, value);
}

void assign_value(Interpreter& in) {
  ExprState& st = in.expr;
  // The target is record 0 at the bottom and the value is the top. With fewer than two records
  // nothing happens; otherwise the whole stack is emptied at the end.
  if (st.depth < 2) return;
  const Operand target = read_operand(operand_bytes(in, 0));
  uint8_t* ds = in.ds();
  switch (target.kind) {
    case OPERAND_VARIABLE: {
      VariableEntry e(ds + target.var);
      if (e.kind() == VAR_STRING) {
        store_text_value(in, e, pop_string_inline(in));
      } else if (e.kind() == VAR_BLOCK) {
        pop_operand(in);
        // The value is popped and discarded.
        fault(in, Error::Variable);  // a block's contents are set by F: only
      } else {
        float v = pop_number_inline(in);
        wrf(ds + e.data(), v);
      }
      break;
    }
    // A number record as target is an array element that apply_subscript pushed.
    case OPERAND_NUMBER: {
      float v = pop_number(in);
      wrf(ds + target.number, v);
      break;
    }
    // A text target is a substring of fixed length: the value is copied in and blanks fill the
    // rest. For instance, "ab" into a 5-character substring gives "ab   ".
    default: {
      StringRef v = pop_string(in);
      uint8_t* text = ds + target.text;
      const uint16_t length = uint16_t(target.length);
      const uint16_t copied = std::min<uint16_t>(length, v.length);
      if (forward_copy_is_a_move(text, v.text, copied)) {
        std::memmove(text, v.text, copied);
        std::memset(text + copied, ' ', length - copied);
      } else {
        for (uint16_t i = 0; i < length; ++i) text[i] = i < v.length ? v.text[i] : uint8_t(' ');
      }
      st.text_length = int16_t(length);
      break;
    }
  }
  st.depth = 0;
}

uint16_t operand_depth(const Interpreter& in) {
  return in.expr.depth;
}

bool top_is_variable(Interpreter& in) {
  return in.expr.depth > 0 && peek_operand(in, 0).kind == OPERAND_VARIABLE;
}

VariableEntry top_variable(Interpreter& in) {
  return VariableEntry(in.ds() + peek_operand(in, 0).var);
}

void drop_operand(Interpreter& in) {
  pop_operand(in);
}

uint16_t string_variable_length(Interpreter& in, VariableEntry e) {
  return bounded_length(in.ds() + e.text(), e.bound());
}

uint16_t string_space_next(const Interpreter& in) {
  return in.expr.string_next;
}
uint16_t string_space_end(const Interpreter& in) {
  return in.expr.string_end;
}
void take_string_space(Interpreter& in, uint16_t count) {
  in.expr.string_next = uint16_t(in.expr.string_next + count);
}

float Interpreter::attempts() const {
  float a;
  // This reads NumberPool slot 0, where init_variables placed %a's value.
  std::memcpy(&a, m.dos_memory().ds() + pools.number_pool, sizeof a);
  return a;
}

}  // namespace qz
