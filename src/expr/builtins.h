// The built-in functions: three-letter names followed by a parenthesised argument list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qz {

struct Interpreter;
struct StringRef;

// The one list of built-in functions, in the order in which their names are compared:
// X(name, Enumerator). "int" and "fix" are one function.
#define QZ_BUILTINS(X) \
  X(abs, Abs)          \
  X(key, Key)          \
  X(rnd, Rnd)          \
  X(chr, Chr)          \
  X(asc, Asc)          \
  X(len, Len)          \
  X(str, Str)          \
  X(flo, Flo)          \
  X(int, Int)          \
  X(fix, Fix)          \
  X(cap, Cap)          \
  X(rsp, Rsp)          \
  X(mem, Mem)          \
  X(sin, Sin)          \
  X(pek, Pek)          \
  X(aux, Aux)          \
  X(cos, Cos)          \
  X(atn, Atn)          \
  X(log, Log)          \
  X(lne, Lne)          \
  X(exp, Exp)          \
  X(sqr, Sqr)          \
  X(sgn, Sgn)          \
  X(inp, Inp)          \
  X(tim, Tim)          \
  X(clk, Clk)          \
  X(xcr, Xcr)          \
  X(ycr, Ycr)          \
  X(xpx, Xpx)          \
  X(ypx, Ypx)          \
  X(mod, Mod)          \
  X(spc, Spc)          \
  X(sfl, Sfl)          \
  X(vfn, Vfn)          \
  X(vst, Vst)          \
  X(seg, Seg)          \
  X(off, Off)          \
  X(fiz, Fiz)          \
  X(tsp, Tsp)          \
  X(pnt, Pnt)          \
  X(lwr, Lwr)          \
  X(dec, Dec)          \
  X(wrd, Wrd)          \
  X(bwa, Bwa)          \
  X(swp, Swp)          \
  X(ins, Ins)

// The names in that order.
#define QZ_BUILTIN_NAME(name, fn) #name,
inline constexpr auto BUILTIN_NAMES =
    std::to_array<std::string_view>({QZ_BUILTINS(QZ_BUILTIN_NAME)});
#undef QZ_BUILTIN_NAME

// The number of the function of this name (its place in BUILTIN_NAMES), or -1.
constexpr int builtin_number(std::string_view name) {
  for (std::size_t i = 0; i < BUILTIN_NAMES.size(); ++i)
    if (BUILTIN_NAMES[i] == name) return int(i);
  return -1;
}

// The number of the function whose name stands at `text` (three characters and then a
// blank or "("), or -1.
int scan_function_name(const uint8_t* text);
// At the line cursor: a function call. False when no function name stands there (nothing
// consumed) or when the name is not followed by "(" (reported). True when the function
// ran; it then pushed its one result, unless it reported an error.
bool call_builtin(Interpreter& in);
// Runs function `fn` (fix as int) on its `arguments` arguments, which are on the
// OperandStack, as a call of it does once they have been read.
void run_builtin(Interpreter& in, int fn, int arguments);
// The functions of one text that only make their result (asc, len, str, cap, lwr, rsp,
// tsp), run on a text already popped: what run_builtin does once the argument is popped.
// Null for the other functions.
using TextFunction = void (*)(Interpreter& in, StringRef s);
TextFunction text_function(int fn);
// The next value of the random generator: a fraction in [0, 1) as a single, or, for
// x > 0, the truncated x times that fraction.
double random_value(Interpreter& in, float x);

}  // namespace qz
