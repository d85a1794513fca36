// Byte-level access to the pools and the OperandStack, shared by the variable store, the
// evaluator, the built-in functions and the statements of this directory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "expr/low_bytes.h"
#include "expr/variable_store.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"

namespace qz::detail {

// Records are stored as whole words in the machine's byte order, which is the emulated PC's.
static_assert(std::endian::native == std::endian::little);

inline uint16_t rd16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline float rdf(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}
inline void wrf(uint8_t* p, float f) {
  std::memcpy(p, &f, sizeof f);
}

// One OperandEntry: var, text, number, length, kind and a pad byte.
struct Operand {
  uint16_t var = 0;
  uint16_t text = 0;
  uint16_t number = 0;
  int16_t length = 0;
  uint8_t kind = 0;
};

inline uint8_t* operand_bytes(Interpreter& in, uint16_t index) {
  return in.ds() + uint16_t(in.pools.operand_stack + index * OPERAND_ENTRY_SIZE);
}

inline Operand read_operand(const uint8_t* p) {
  Operand o;
  o.var = rd16(p);
  o.text = rd16(p + 2);
  o.number = rd16(p + 4);
  o.length = int16_t(rd16(p + 6));
  o.kind = p[8];
  return o;
}

// A copy of `count` bytes a byte at a time from the first on gives what a move gives: the
// source does not lie below the destination within reach of it.
inline bool forward_copy_is_a_move(const uint8_t* to, const uint8_t* from, std::size_t count) {
  const auto t = reinterpret_cast<std::uintptr_t>(to), f = reinterpret_cast<std::uintptr_t>(from);
  return f >= t || f + count <= t;
}

// Copies `count` bytes a byte at a time from the first on, as a move where that gives the
// same bytes.
[[gnu::always_inline]] inline void forward_copy(uint8_t* to, const uint8_t* from,
                                                std::size_t count) {
  if (forward_copy_is_a_move(to, from, count)) {
    // Short texts without the call: both pieces read before either is written.
    if (count >= 8 && count <= 16) {
      uint64_t first, last;
      std::memcpy(&first, from, 8);
      std::memcpy(&last, from + count - 8, 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + count - 8, &last, 8);
    } else if (count >= 4 && count < 8) {
      uint32_t first, last;
      std::memcpy(&first, from, 4);
      std::memcpy(&last, from + count - 4, 4);
      std::memcpy(to, &first, 4);
      std::memcpy(to + count - 4, &last, 4);
    } else if (count < 4) {
      for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
      std::memmove(to, from, count);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
}

// Reports an error of this subsystem and counts it.
inline void fault(Interpreter& in, Error e) {
  ++in.expr.reports;
  report_error(in, e);
}

// Pushes a record onto a stack known to have room for it.
inline void push_operand_unchecked(Interpreter& in, uint8_t kind, uint16_t var, uint16_t text,
                                   uint16_t number, uint16_t length) {
  ExprState& st = in.expr;
  // The record is put together here and stored in one piece: byte stores into the data
  // segment would make the compiler read every piece of interpreter state again.
  const uint64_t fields =
      uint64_t(var) | uint64_t(text) << 16 | uint64_t(number) << 32 | uint64_t(length) << 48;
  const uint16_t tail = kind;
  uint8_t* p = operand_bytes(in, st.depth++);
  std::memcpy(p, &fields, 8);
  std::memcpy(p + 8, &tail, 2);
}

// Pushes a record; a full stack reports "expression error" and pushes nothing.
inline bool push_operand(Interpreter& in, uint8_t kind, uint16_t var, uint16_t text,
                         uint16_t number, uint16_t length) {
  if (in.expr.depth >= OPERAND_SLOTS) {
    fault(in, Error::Expression);
    return false;
  }
  push_operand_unchecked(in, kind, var, text, number, length);
  return true;
}

inline bool push_variable(Interpreter& in, uint16_t entry) {
  return push_operand(in, OPERAND_VARIABLE, entry, 0, 0, 0);
}
inline bool push_number_at(Interpreter& in, uint16_t slot) {
  return push_operand(in, OPERAND_NUMBER, 0, 0, slot, 0);
}
inline bool push_text(Interpreter& in, uint16_t text, uint16_t length) {
  return push_operand(in, OPERAND_STRING, 0, text, 0, length);
}

// Pops the top record; when the stack is empty nothing is popped and the record given is an
// empty text (kind OPERAND_STRING, every other field zero).
inline Operand pop_operand(Interpreter& in) {
  ExprState& st = in.expr;
  if (st.depth == 0) {
    Operand o;
    o.kind = OPERAND_STRING;
    return o;
  }
  return read_operand(operand_bytes(in, --st.depth));
}

inline const Operand peek_operand(Interpreter& in, uint16_t from_top) {
  return read_operand(operand_bytes(in, uint16_t(in.expr.depth - 1 - from_top)));
}

inline uint16_t entry_offset(const Interpreter& in, uint16_t index) {
  return uint16_t(in.pools.variable_table + index * VARIABLE_ENTRY_SIZE);
}

// The VariableEntry at a data-segment offset, and the number a numeric variable holds.
inline VariableEntry entry_at(const Interpreter& in, uint16_t offset) {
  return VariableEntry(in.ds() + offset);
}
inline float number_value(const Interpreter& in, VariableEntry e) {
  return rdf(in.ds() + e.data());
}
inline void set_number_value(const Interpreter& in, VariableEntry e, float value) {
  wrf(in.ds() + e.data(), value);
}

inline uint16_t number_slot(const Interpreter& in, uint16_t slot) {
  return uint16_t(in.pools.number_pool + slot * 4);
}

// Takes the next number temporary. When it is the last usable slot, it is given back and
// "rspace error" reported; the caller still uses it.
inline uint16_t take_temp(Interpreter& in) {
  ExprState& st = in.expr;
  uint16_t slot = st.next_temp;
  if (slot >= USABLE_NUMBER_END - 1) {
    slot = USABLE_NUMBER_END - 1;
    st.next_temp = slot;
    fault(in, Error::RSpace);
  } else {
    st.next_temp = uint16_t(slot + 1);
  }
  return number_slot(in, slot);
}

inline uint64_t load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline constexpr uint64_t BYTE_ONES = 0x0101'0101'0101'0101ull;
inline constexpr uint64_t BYTE_HIGH_BITS = 0x80 * BYTE_ONES;
inline constexpr uint64_t BYTE_LOW_BITS = 0x7F * BYTE_ONES;

// Bit 7 of each byte of w that is zero (no carry crosses a byte).
inline uint64_t zero_bytes(uint64_t w) {
  return ~(((w & BYTE_LOW_BITS) + BYTE_LOW_BITS) | w) & BYTE_HIGH_BITS;
}

// Copies the bytes of `from` before its first NUL, at most `limit`, and gives their count;
// nothing beyond them is written. The source must not lie below the copy within reach of it
// (forward_copy_is_a_move): each eight bytes are read before they are written.
inline std::size_t copy_up_to_nul(uint8_t* to, const uint8_t* from, std::size_t limit) {
  std::size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    const uint64_t w = load8(from + i);
    if (const uint64_t zero = zero_bytes(w)) {
      const std::size_t count = std::size_t(std::countr_zero(zero)) >> 3;
      store_low_bytes(to + i, w, count);
      return i + count;
    }
    std::memcpy(to + i, &w, sizeof w);
  }
  if (i == limit) return i;
  if (limit >= 8) {
    // The last eight bytes, without the `skip` of them copied already: those may have
    // been written over, and are shifted out unread.
    const std::size_t skip = i - (limit - 8);
    const uint64_t w = load8(from + limit - 8) >> (8 * skip);
    const uint64_t zero = zero_bytes(w) & (~uint64_t(0) >> (8 * skip));
    const std::size_t count = zero ? std::size_t(std::countr_zero(zero)) >> 3 : limit - i;
    store_low_bytes(to + i, w, count);
    return i + count;
  }
  for (; i < limit && from[i] != 0; ++i) to[i] = from[i];
  return i;
}

// The current length of a text of at most `bound` characters: up to its NUL.
inline uint16_t bounded_length(const uint8_t* text, uint16_t bound) {
  const void* end = std::memchr(text, 0, bound);
  return end ? uint16_t(static_cast<const uint8_t*>(end) - text) : bound;
}

// The text of a string variable's entry `e`, up to its NUL or its bound.
[[gnu::always_inline]] inline StringRef string_variable_text(const uint8_t* ds, VariableEntry e) {
  const uint8_t* text = ds + e.text();
  return {text, bounded_length(text, e.bound())};
}

// Where a StringPool text of `count` bytes (its NUL included) may go: the pool's end plus
// its spare bytes limits the texts that are not checked against the end itself.
inline bool string_room(const Interpreter& in, uint32_t count) {
  return uint32_t(in.expr.string_next) + count <= uint32_t(in.expr.string_end) + STRING_SPARE;
}

// push_number without the call: the value as a single in the next number temporary.
[[gnu::always_inline]] inline void push_number_inline(Interpreter& in, double value) {
  const uint16_t slot = take_temp(in);
  wrf(in.ds() + slot, float(value));
  push_number_at(in, slot);
}

// pop_number with the two common cases inline: a number operand and a numeric variable.
[[gnu::always_inline]] inline float pop_number_inline(Interpreter& in) {
  ExprState& st = in.expr;
  if (st.depth > 0) {
    const uint8_t* ds = in.ds();
    const uint8_t* p = ds + uint16_t(in.pools.operand_stack + (st.depth - 1) * OPERAND_ENTRY_SIZE);
    if (p[8] == OPERAND_NUMBER) {
      --st.depth;
      return rdf(ds + rd16(p + 4));
    }
    if (p[8] == OPERAND_VARIABLE) {
      const VariableEntry e = entry_at(in, rd16(p));
      if (e.kind() == VAR_NUMBER || e.kind() == VAR_ARRAY) {
        --st.depth;
        return number_value(in, e);
      }
    }
  }
  return pop_number(in);
}

// pop_string with the two common cases inline: a text record and a string variable.
[[gnu::always_inline]] inline StringRef pop_string_inline(Interpreter& in) {
  ExprState& st = in.expr;
  if (st.depth > 0) {
    uint8_t* ds = in.ds();
    const uint8_t* p = ds + uint16_t(in.pools.operand_stack + (st.depth - 1) * OPERAND_ENTRY_SIZE);
    if (p[8] == OPERAND_STRING) {
      --st.depth;
      return {ds + rd16(p + 2), rd16(p + 6)};
    }
    if (p[8] == OPERAND_VARIABLE) {
      const VariableEntry e = entry_at(in, rd16(p));
      if (e.kind() == VAR_STRING) {
        --st.depth;
        return string_variable_text(ds, e);
      }
    }
  }
  return pop_string(in);
}

// push_string with its common case inline: a text in the data segment, pushed where it is.
[[gnu::always_inline]] inline void push_string_inline(Interpreter& in, StringRef s) {
  const auto ds = reinterpret_cast<std::uintptr_t>(in.ds());
  const auto text = reinterpret_cast<std::uintptr_t>(s.text);
  if (text >= ds && text + s.length <= ds + 0x10000) {
    push_text(in, uint16_t(text - ds), s.length);
    return;
  }
  push_string(in, s);
}

// Stores a text into a string variable as assign_value does: its bytes before a NUL, at
// most the variable's bound, then a NUL; %len becomes their count.
[[gnu::always_inline]] inline void store_text_value(Interpreter& in, VariableEntry e, StringRef v) {
  uint8_t* text = in.ds() + e.text();
  const uint16_t limit = std::min<uint16_t>(e.bound(), v.length);
  uint16_t count = 0;
  if (forward_copy_is_a_move(text, v.text, limit)) {
    count = uint16_t(copy_up_to_nul(text, v.text, limit));
  } else {
    // The value lies a little below the text it is copied into: a character at a time, as
    // the copy reads what it wrote.
    while (count < limit && v.text[count] != 0) {
      text[count] = v.text[count];
      ++count;
    }
  }
  text[count] = 0;
  in.expr.text_length = int16_t(count);
}

}  // namespace qz::detail
