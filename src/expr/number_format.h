// Numbers as text and text as numbers: "%.8g" with a signed three-digit exponent, the
// fixed and exponential forms of dec, and the decimal reading of texts and literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

// Room that every formatting below needs at most, NUL included.
inline constexpr std::size_t NUMBER_TEXT_MAX = 64;

std::string format_number(float value);
// "%.8g" into `out` (at least NUMBER_TEXT_MAX bytes), NUL-terminated; returns the length.
int format_number_to(char* out, float value);
// The same through the C library's "%.8g", which the ways of format_number_to that do
// without it must equal (and which it takes itself for minus zero, infinities, NaNs and
// values below about 1e-20).
int format_number_by_library(char* out, float value);
// "%.nf" with n decimals (0 to 15), or "%e" when `exponential`, into `out` (at least
// NUMBER_TEXT_MAX bytes); returns the length.
int format_decimals_to(char* out, float value, int decimals, bool exponential);

// The length of the longest prefix of text[0..n) that reads as a decimal number: an
// optional sign (when `sign` is allowed), digits, an optional "." and digits, an optional
// exponent ("e" or "E", an optional sign, digits). 0 when there is none.
std::size_t number_prefix(const uint8_t* text, std::size_t n, bool sign);
// The value of text[0..n), which must be a whole prefix as found by number_prefix.
double number_value(const uint8_t* text, std::size_t n);

}  // namespace qz
