// The built-in functions: three-letter names followed by a parenthesised argument list.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qz {

struct Interpreter;

// The names in the order in which they are compared; "int" and "fix" are one function.
inline constexpr std::array<std::string_view, 46> BUILTIN_NAMES = {
    "abs", "key", "rnd", "chr", "asc", "len", "str", "flo", "int", "fix", "cap", "rsp",
    "mem", "sin", "pek", "aux", "cos", "atn", "log", "lne", "exp", "sqr", "sgn", "inp",
    "tim", "clk", "xcr", "ycr", "xpx", "ypx", "mod", "spc", "sfl", "vfn", "vst", "seg",
    "off", "fiz", "tsp", "pnt", "lwr", "dec", "wrd", "bwa", "swp", "ins",
};

// The number of the function whose name stands at `text` (three characters and then a
// blank or "("), or -1.
int scan_function_name(const uint8_t* text);
// At the line cursor: a function call. False when no function name stands there (nothing
// consumed) or when the name is not followed by "(" (reported). True when the function
// ran; it then pushed its one result, unless it reported an error.
bool call_builtin(Interpreter& in);
// The next value of the random generator: a fraction in [0, 1) as a single, or, for
// x > 0, the truncated x times that fraction.
double random_value(Interpreter& in, float x);

}  // namespace qz
