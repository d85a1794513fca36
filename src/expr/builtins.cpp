#include "expr/builtins.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "expr/evaluator.h"
#include "expr/number_format.h"
#include "expr/store_detail.h"
#include "expr/variable_store.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_environment.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/line_cursor.h"

namespace qz {

using namespace detail;

namespace {

// The function numbers, in the order of BUILTIN_NAMES.
enum Fn : uint8_t {
#define QZ_BUILTIN_ENUM(name, fn) fn,
  QZ_BUILTINS(QZ_BUILTIN_ENUM)
#undef QZ_BUILTIN_ENUM
};

// The function numbers by their names' letters: entry ((a * 26) + b) * 26 + c for the
// name of the letters a, b, c (0 for "a"), -1 where no function has that name.
constexpr int LETTERS = 26;
constexpr std::array<int8_t, LETTERS * LETTERS * LETTERS> make_name_table() {
  std::array<int8_t, LETTERS * LETTERS * LETTERS> table{};
  for (auto& entry : table) entry = -1;
  // In reverse, so that a name listed twice would stand for its first function.
  for (std::size_t i = BUILTIN_NAMES.size(); i-- > 0;) {
    const auto& n = BUILTIN_NAMES[i];
    table[std::size_t(((n[0] - 'a') * LETTERS + (n[1] - 'a')) * LETTERS + (n[2] - 'a'))] =
        int8_t(i);
  }
  return table;
}
constexpr auto NAME_TABLE = make_name_table();
static_assert(BUILTIN_NAMES.size() <= 127);

constexpr double RADIANS_PER_DEGREE = 0.0174533;
constexpr double DEGREES_PER_RADIAN = 57.29578;
constexpr uint32_t RANDOM_MULTIPLIER = 1103515245u;

// A text result built in the StringPool: room for `length` characters and a NUL below the
// pool's end, or "sspace error".
uint8_t* begin_text(Interpreter& in, uint32_t length) {
  ExprState& st = in.expr;
  if (uint32_t(st.string_next) + length + 1 > st.string_end) {
    fault(in, Error::SSpace);
    return nullptr;
  }
  return in.ds() + st.string_next;
}

// Ends a text begun with begin_text (or written within the spare room) and pushes it.
void finish_text(Interpreter& in, uint16_t length) {
  ExprState& st = in.expr;
  in.ds()[st.string_next + length] = 0;
  const uint16_t at = st.string_next;
  st.string_next = uint16_t(st.string_next + length + 1);
  push_text(in, at, length);
}

// One character as a text. It is not checked against the pool's end, as in a full pool
// the spare bytes behind it still hold it.
void push_char(Interpreter& in, uint8_t c) {
  if (!string_room(in, 2)) {
    fault(in, Error::SSpace);
    return;
  }
  in.ds()[in.expr.string_next] = c;
  finish_text(in, 1);
}

// The text that the one-argument forms of swp and ins work on.
StringRef last_answer(Interpreter& in) {
  const uint8_t* text = in.answer();
  return {text, bounded_length(text, 256)};
}

uint8_t first_char(StringRef s) {
  return s.length ? s.text[0] : 0;
}

// Copies a text into the pool, changing each character through `change`.
template <typename Change>
void push_changed(Interpreter& in, StringRef s, Change change) {
  uint8_t* to = begin_text(in, s.length);
  if (!to) return;
  for (uint16_t i = 0; i < s.length; ++i) to[i] = change(s.text[i]);
  finish_text(in, s.length);
}

constexpr uint64_t ONES = BYTE_ONES;
constexpr uint64_t HIGH_BITS = BYTE_HIGH_BITS;
constexpr uint64_t LOW_BITS = BYTE_LOW_BITS;

// The letters from `lo` to `hi` (a case of "a" to "z") of eight bytes with their case
// changed: bit 0x20 of each such byte flipped, every other byte (those above 0x7F too) kept.
inline uint64_t flip_case(uint64_t w, uint8_t lo, uint8_t hi) {
  const uint64_t low7 = w & LOW_BITS;
  // Bit 7 of each byte: its low seven bits are at least lo / above hi (no carry crosses
  // a byte: 0x7F plus either addend stays below 0x100).
  const uint64_t at_least_lo = low7 + (0x80 - lo) * ONES;
  const uint64_t above_hi = low7 + (0x7F - hi) * ONES;
  const uint64_t letters = at_least_lo & ~above_hi & ~w & HIGH_BITS;
  return w ^ (letters >> 2);
}

// Copies a text into the pool with the letters from `lo` to `hi` changed to the other
// case (cap and lwr).
void push_case_changed(Interpreter& in, StringRef s, uint8_t lo, uint8_t hi) {
  uint8_t* to = begin_text(in, s.length);
  if (!to) return;
  const std::size_t n = s.length;
  const uint8_t* from = s.text;
  if (n >= 8 && (from + n <= to || to + n <= from)) {
    // Eight bytes at a time, the last eight again where they overlap the ones before:
    // the source and the copy lie apart, so the bytes written are the same either way.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      const uint64_t w = flip_case(load8(from + i), lo, hi);
      std::memcpy(to + i, &w, 8);
    }
    const uint64_t w = flip_case(load8(from + n - 8), lo, hi);
    std::memcpy(to + n - 8, &w, 8);
  } else {
    // A byte at a time from the first on, as the copy may read what it wrote.
    for (std::size_t i = 0; i < n; ++i) {
      const uint8_t c = from[i];
      to[i] = uint8_t(c ^ (uint8_t(c - lo) <= uint8_t(hi - lo) ? 0x20 : 0));
    }
  }
  finish_text(in, s.length);
}

// The first byte equal to c (or, with OR_NUL, a NUL) in [p, end), or end; the bytes from
// `floor` (at most p) to end may all be read.
template <bool OR_NUL = false>
inline const uint8_t* find_byte(const uint8_t* floor, const uint8_t* p, const uint8_t* end,
                                uint8_t c) {
  const uint64_t pattern = c * ONES;
  // The bytes of w looked for, as bit 7 of each.
  auto found_in = [pattern](uint64_t w) {
    const uint64_t found = zero_bytes(w ^ pattern);
    return OR_NUL ? found | zero_bytes(w) : found;
  };
  for (; end - p >= 8; p += 8) {
    if (const uint64_t found = found_in(load8(p))) return p + (std::countr_zero(found) >> 3);
  }
  if (p == end) return end;
  if (end - floor >= 8) {
    // The last eight bytes, those before p left out.
    const uint8_t* const last = end - 8;
    const uint64_t found = found_in(load8(last)) & (~0ull << (8 * (p - last)));
    return found ? last + (std::countr_zero(found) >> 3) : end;
  }
  for (; p != end; ++p) {
    if (*p == c || (OR_NUL && *p == 0)) return p;
  }
  return end;
}

// The key waiting, read and optionally put back into the BIOS buffer.
double read_key(Interpreter& in, float x) {
  in.m.keyboard().poll_for_key();
  if (!key_ready(in)) return 0;
  const uint16_t code = get_key_nocursor(in);
  if (x != 0.0f) {
    Memory& mem = in.m.memory();
    uint16_t head = mem.read16(BIOS_DATA_SEG, bda::KBD_HEAD);
    if (head == mem.read16(BIOS_DATA_SEG, bda::KBD_START)) {
      head = mem.read16(BIOS_DATA_SEG, bda::KBD_END);
    }
    mem.write16(BIOS_DATA_SEG, bda::KBD_HEAD, uint16_t(head - 2));
  }
  if (code == 3) exit_program(in);
  return code;
}

double clock_value(Interpreter& in, float x) {
  const double whole = std::trunc(double(x));
  const int64_t n = std::fabs(whole) < 9.2e18 ? int64_t(whole) : -1;
  if (n == 0) return in.m.bios_clock().read_ticks() / 18.2;
  const DosDate date = dos_date();
  switch (n) {
    case 1:
      return date.year;
    case 2:
      return date.month;
    case 3:
      return date.day;
    default:
      return 0;  // no such clock value
  }
}

double free_memory(Interpreter& in) {
  RangeAllocator& heap = in.m.dos_memory().heap();
  for (uint32_t size = 47000; size >= 1000; size -= 1000) {
    if (uint32_t block = heap.allocate(size)) {
      heap.release(block);
      return size;
    }
  }
  return 0;
}

double file_size(Interpreter& in, StringRef name) {
  std::string path;
  for (uint16_t i = 0; i < name.length && name.text[i] != 0; ++i) path += char(name.text[i]);
  const int handle = in.m.dos_files().open(path, 0);
  if (handle < 0) return -1;
  const long size = in.m.dos_files().seek(handle, 0, 2);
  in.m.dos_files().close(handle);
  return size < 0 ? -1 : double(size);
}

void shuffle(Interpreter& in, StringRef s) {
  uint8_t* to = begin_text(in, s.length);
  if (!to) return;
  for (uint16_t i = 0; i < s.length; ++i) to[i] = s.text[i];
  const uint16_t at = in.expr.string_next;
  finish_text(in, s.length);
  if (in.expr.depth == 0 || peek_operand(in, 0).text != at) return;
  // The shuffled copy is the pushed result; each draw is a full call of rnd.
  drop_operand(in);
  uint8_t* text = in.ds() + at;
  for (uint16_t i = 0; i < s.length; ++i) {
    push_number(in, s.length);
    const float x = pop_number(in);
    push_number(in, random_value(in, x));
    int32_t j = trunc16(pop_number(in));
    if (j < 0 || j >= s.length) j = 0;
    std::swap(text[i], text[j]);
  }
  push_text(in, at, s.length);
}

// The k-th word (from 1) of s, words being runs of characters other than blanks; an empty
// text at s's start when there is none.
StringRef nth_word(StringRef s, int16_t k) {
  if (k <= 0) return {s.text, 0};
  const uint8_t* p = s.text;
  const uint8_t* const end = s.text + s.length;
  for (;;) {
    while (p != end && *p == ' ') ++p;
    if (p == end) return {s.text, 0};
    const uint8_t* const stop = find_byte(s.text, p, end, ' ');
    if (--k == 0) return {p, uint16_t(stop - p)};
    p = stop;
  }
}

// Where p stands in s from position `from` (from 1), or 0. A NUL in s ends the search;
// an empty pattern is never found.
double find_text(StringRef s, StringRef p, int32_t from) {
  if (p.length == 0) return 0;
  const int32_t first = (from < 1 ? 1 : from) - 1;
  if (int32_t(s.length) - first < int32_t(p.length)) return 0;
  // The places tried: from `first` to the last one where p fits, up to a NUL. A NUL
  // found first ends the search, whatever p is.
  const uint8_t* at = s.text + first;
  const uint8_t* const end = s.text + (s.length - p.length) + 1;
  for (;; ++at) {
    at = find_byte<true>(s.text, at, end, p.text[0]);
    if (at == end || *at == 0) return 0;
    std::size_t k = 1;
    while (k < p.length && at[k] == p.text[k]) ++k;
    if (k == p.length) return double(at - s.text + 1);
  }
}

// Runs function `fn` on its arguments, which are on the OperandStack: the functions that
// have no handler of their own.
void dispatch_builtin(Interpreter& in, int fn, int arguments) {
  switch (fn) {
    case Vfn:
    case Vst:
    case Pnt:
      return;  // the argument stays as it is
    case Chr:
      push_char(in, uint8_t(trunc16(pop_number(in))));
      return;
    case Sfl:
      shuffle(in, pop_string(in));
      return;
    case Spc: {
      int32_t n = trunc16(pop_number(in));
      if (n < 0) n = 0;
      if (uint32_t(in.expr.string_next) + uint32_t(n) >= in.expr.string_end) {
        fault(in, Error::SSpace);
        return;
      }
      std::memset(in.ds() + in.expr.string_next, ' ', std::size_t(n));
      finish_text(in, uint16_t(n));
      return;
    }
    case Aux: {
      pop_number(in);
      uint8_t c = 0;
      if (in.m.port_in(0x3FD) & 1) c = in.m.port_in(0x3F8);
      push_char(in, c);
      return;
    }
    case Seg:
    case Off: {
      if (top_is_variable(in) && top_variable(in).kind() == VAR_BLOCK) {
        const uint16_t block = top_variable(in).text();
        drop_operand(in);
        push_number(in, fn == Seg ? block : 16);
        return;
      }
      const StringRef s = pop_string(in);
      push_number(in, fn == Seg ? double(DATA_SEG) : double(uint16_t(s.text - in.ds())));
      return;
    }
    case Fiz:
      push_number(in, file_size(in, pop_string(in)));
      return;
    case Dec: {
      const int16_t d = trunc16(pop_number(in));
      const float x = pop_number(in);
      char text[NUMBER_TEXT_MAX];
      const int n = format_decimals_to(text, x, d & 15, d == -1);
      uint8_t* to = begin_text(in, uint32_t(n));
      if (!to) return;
      std::memcpy(to, text, std::size_t(n));
      finish_text(in, uint16_t(n));
      return;
    }
    case Bwa: {
      const uint8_t u = first_char(pop_string(in));
      const uint8_t s = first_char(pop_string(in));
      push_char(in, uint8_t(s & u));
      return;
    }
    case Swp: {
      const StringRef p = pop_string(in);
      const StringRef s = arguments == 2 ? pop_string(in) : last_answer(in);
      // A pair needs two characters; a shorter one changes nothing.
      const bool pair = p.length >= 2;
      const uint8_t from = pair ? p.text[0] : 0, into = pair ? p.text[1] : 0;
      push_changed(in, s, [=](uint8_t c) { return pair && c == from ? into : c; });
      return;
    }
    default:
      break;
  }

  // The functions of one number.
  const float x = pop_number(in);
  const double v = x;
  double result = 0;
  switch (fn) {
    case Abs:
      result = x < 0 ? -v : v;
      break;
    case Key:
      result = read_key(in, x);
      break;
    case Rnd:
      result = random_value(in, x);
      break;
    case Flo:
      result = v;
      break;
    case Int:
    case Fix:
      result = trunc16(v);
      break;
    case Mem:
      result = free_memory(in);
      break;
    case Sin:
      result = std::sin(v * RADIANS_PER_DEGREE);
      break;
    case Cos:
      result = std::cos(v * RADIANS_PER_DEGREE);
      break;
    case Atn:
      result = std::atan(v) * DEGREES_PER_RADIAN;
      break;
    case Log:
      result = std::log10(v);
      break;
    case Lne:
      result = std::log(v);
      break;
    case Exp:
      result = std::exp(v);
      break;
    case Sqr:
      result = std::sqrt(v);
      break;
    case Sgn:
      result = x > 0 ? 1 : x < 0 ? -1 : 0;
      break;
    case Pek: {
      const uint16_t segment = uint16_t(trunc16(in.attempts()));
      result = in.m.memory().read8(segment, uint16_t(trunc16(v)));
      break;
    }
    case Inp:
      result = in.m.port_in(uint16_t(trunc16(v)));
      break;
    case Tim:
      result = double(in.answers.answer_ticks * 10 / 182);
      break;
    case Clk:
      result = clock_value(in, x);
      break;
    case Xcr:
      result = in.screen.cursor_col;
      break;
    case Ycr:
      result = in.screen.cursor_row;
      break;
    case Xpx:
      result = in.graphics.pen_x;
      break;
    case Ypx:
      result = in.graphics.pen_y;
      break;
    case Mod:
      result = in.screen.video_mode;
      break;
    default:
      break;
  }
  push_number(in, result);
}

// The functions of one text, on the text popped.
void asc_of(Interpreter& in, StringRef s) {
  push_number_inline(in, first_char(s));
}

void len_of(Interpreter& in, StringRef s) {
  push_number_inline(in, s.length);
}

void str_of(Interpreter& in, StringRef s) {
  push_string(in, s);
}

void cap_of(Interpreter& in, StringRef s) {
  push_case_changed(in, s, 'a', 'z');
}

void lwr_of(Interpreter& in, StringRef s) {
  push_case_changed(in, s, 'A', 'Z');
}

// The text without its blanks.
void rsp_of(Interpreter& in, StringRef s) {
  uint8_t* to = begin_text(in, s.length);
  if (!to) return;
  std::size_t n = 0;
  if (forward_copy_is_a_move(to, s.text, s.length)) {
    // Each character is written and kept unless it is a blank: a blank written is written
    // over by the next character kept or by the NUL. Four are read before any is written:
    // the copy lies apart from the text or below it, where a character lands at or below
    // the place it was read from, so none of the four is written over before it is read.
    const uint8_t* const from = s.text;
    const std::size_t length = s.length;
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {
      const uint8_t c0 = from[i], c1 = from[i + 1], c2 = from[i + 2], c3 = from[i + 3];
      to[n] = c0;
      n += c0 != ' ';
      to[n] = c1;
      n += c1 != ' ';
      to[n] = c2;
      n += c2 != ' ';
      to[n] = c3;
      n += c3 != ' ';
    }
    for (; i < length; ++i) {
      const uint8_t c = from[i];
      to[n] = c;
      n += c != ' ';
    }
  } else {
    for (std::size_t i = 0; i < s.length; ++i) {
      if (s.text[i] != ' ') to[n++] = s.text[i];
    }
  }
  finish_text(in, uint16_t(n));
}

// The text without its trailing blanks.
void tsp_of(Interpreter& in, StringRef s) {
  uint8_t* to = begin_text(in, s.length);
  if (!to) return;
  while (s.length > 0 && s.text[s.length - 1] == ' ') --s.length;
  forward_copy(to, s.text, s.length);
  finish_text(in, s.length);
}

// Their handlers: the text popped first.
template <void (*Of)(Interpreter&, StringRef)>
void builtin_of_text(Interpreter& in, int, int) {
  Of(in, pop_string_inline(in));
}

void builtin_wrd(Interpreter& in, int, int) {
  const int16_t k = trunc16(pop_number_inline(in));
  const StringRef s = pop_string_inline(in);
  push_string_inline(in, nth_word(s, k));
}

void builtin_ins(Interpreter& in, int, int arguments) {
  if (arguments == 3) {
    const int32_t k = trunc16(pop_number_inline(in));
    const StringRef p = pop_string_inline(in);
    const StringRef s = pop_string_inline(in);
    push_number_inline(in, find_text(s, p, k));
  } else {
    StringRef p = pop_string_inline(in);
    if (p.length > 1) p.length = 1;
    push_number_inline(in, find_text(last_answer(in), p, 1));
  }
}

// The handler of each function: its own, or dispatch_builtin.
using Handler = void (*)(Interpreter&, int, int);
constexpr std::array<Handler, BUILTIN_NAMES.size()> make_handlers() {
  std::array<Handler, BUILTIN_NAMES.size()> handlers{};
  for (Handler& h : handlers) h = dispatch_builtin;
  handlers[Asc] = builtin_of_text<asc_of>;
  handlers[Len] = builtin_of_text<len_of>;
  handlers[Str] = builtin_of_text<str_of>;
  handlers[Cap] = builtin_of_text<cap_of>;
  handlers[Lwr] = builtin_of_text<lwr_of>;
  handlers[Rsp] = builtin_of_text<rsp_of>;
  handlers[Tsp] = builtin_of_text<tsp_of>;
  handlers[Wrd] = builtin_wrd;
  handlers[Ins] = builtin_ins;
  return handlers;
}
constexpr auto HANDLERS = make_handlers();

}  // namespace

int scan_function_name(const uint8_t* text) {
  if (text[3] != ' ' && text[3] != '(') return -1;
  // Letters only: every name is three of them.
  const unsigned a = unsigned(to_lower(text[0]) - 'a'), b = unsigned(to_lower(text[1]) - 'a'),
                 c = unsigned(to_lower(text[2]) - 'a');
  if (a >= LETTERS || b >= LETTERS || c >= LETTERS) return -1;
  return NAME_TABLE[(a * LETTERS + b) * LETTERS + c];
}

TextFunction text_function(int fn) {
  switch (fn) {
    case Asc:
      return asc_of;
    case Len:
      return len_of;
    case Str:
      return str_of;
    case Cap:
      return cap_of;
    case Lwr:
      return lwr_of;
    case Rsp:
      return rsp_of;
    case Tsp:
      return tsp_of;
    default:
      return nullptr;
  }
}

void run_builtin(Interpreter& in, int fn, int arguments) {
  HANDLERS[std::size_t(fn)](in, fn, arguments);
}

double random_value(Interpreter& in, float x) {
  uint32_t& seed = in.expr.seed;
  seed = seed * RANDOM_MULTIPLIER + 12345u;
  if (seed == 0 || x == -1.0f) seed = RANDOM_MULTIPLIER;
  const uint32_t r = (seed >> 16) & 0x7FFF;
  float u = float(double(r) / 32767.0);
  u -= std::trunc(u);
  if (x > 0) return trunc16(double(x) * double(u));
  return u;
}

bool call_builtin(Interpreter& in) {
  const uint8_t* line = in.line();
  int fn = scan_function_name(line + in.cursor);
  if (fn < 0) return false;
  if (fn == Fix) fn = Int;
  in.cursor = uint16_t(in.cursor + 3);
  skip_blanks(in);
  if (line[in.cursor] != '(') {
    fault(in, Error::Parenthesis);
    return false;
  }
  ++in.cursor;
  const uint16_t depth = in.expr.depth;
  // Reads one more argument; "expression error" when there is none.
  auto argument = [&]() {
    if (eval_expression(in)) return true;
    fault(in, Error::Expression);
    in.expr.depth = depth;
    return false;
  };
  if (!argument()) return true;
  int arguments = 1;
  if (fn == Dec || fn == Wrd || fn == Bwa) {
    if (line[in.cursor] == ',') ++in.cursor;
    if (!argument()) return true;
    arguments = 2;
  } else if ((fn == Swp || fn == Ins) && line[in.cursor] == ',') {
    ++in.cursor;
    if (!argument()) return true;
    arguments = 2;
    if (fn == Ins) {
      if (line[in.cursor] == ',') ++in.cursor;
      if (!argument()) return true;
      arguments = 3;
    }
  }
  if (line[in.cursor] != ')') {
    fault(in, Error::Parenthesis);
    in.expr.depth = depth;
    return true;
  }
  ++in.cursor;
  HANDLERS[std::size_t(fn)](in, fn, arguments);
  return true;
}

}  // namespace qz
