#include "expr/number_format.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/low_bytes.h"

namespace qz {
namespace {

// Widens the exponent of a formatted number to a sign and three digits ("1e+08" becomes
// "1e+008"), as the number texts of the language are written.
int widen_exponent(char* text, int length) {
  char* e = static_cast<char*>(std::memchr(text, 'e', std::size_t(length)));
  if (!e) return length;
  char* digits = e + 1;
  if (*digits == '+' || *digits == '-') ++digits;
  int count = int(text + length - digits);
  if (count >= 3) return length;
  int pad = 3 - count;
  std::memmove(digits + pad, digits, std::size_t(count) + 1);  // the NUL too
  std::memset(digits, '0', std::size_t(pad));
  return length + pad;
}

constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The eight decimal digits of n (below 1e8, leading zeros included) as the bytes of a
// word, the most significant first in memory: n is split into two halves of four digits,
// each half into two pairs and each pair into two digits, all halves, pairs and digits side
// by side in the word's lanes. A lane's quotient by 100 is (x * 10486) >> 20 for x below
// 10000, by 10 (x * 103) >> 10 for x below 100; no lane's product reaches the next lane.
inline uint64_t eight_digits(uint32_t n) {
  const uint64_t halves = uint64_t(n / 10000) | (uint64_t(n % 10000) << 32);
  const uint64_t high_pairs = ((halves * 10486) >> 20) & ((0x7Full << 32) | 0x7F);
  const uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F'000F'000F'000Full;
  return tens + ((pairs - 10 * tens) << 8);
}

// "%.8g" of a whole number below 1e8 in magnitude (minus zero excepted): its eight digits
// at once, those before the first that is not zero left out, then the NUL; nothing beyond
// the NUL is written.
int write_whole(char* out, int32_t value) {
  char* p = out;
  uint32_t n = uint32_t(value);
  if (value < 0) {
    *p++ = '-';
    n = 0u - n;
  }
  const uint64_t digits = eight_digits(n);
  const int skipped = n == 0 ? 7 : std::countr_zero(digits) >> 3;
  const int count = 8 - skipped;
  // The digits as characters in the low bytes, zeros (the NUL) above them.
  uint64_t text = (digits + 0x3030'3030'3030'3030ull) >> (8 * skipped);
  const int stored = count + 1;  // the digits and the NUL
  if (stored >= 8) {
    std::memcpy(p, &text, 8);
    if (stored > 8) p[8] = 0;
  } else {
    store_low_bytes(reinterpret_cast<uint8_t*>(p), text, std::size_t(stored));
  }
  return int(value < 0) + count;
}

#ifdef __SIZEOF_INT128__
using Wide = unsigned __int128;

constexpr uint32_t TEN_TO_THE_7 = 10'000'000, TEN_TO_THE_8 = 100'000'000;

constexpr Wide wide_power_of_ten(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The greatest decimal scale a float's digits are worked out at exactly: 24 bits of
// significand times 10^27 stay below 2^114.
constexpr int MAX_SCALE = 27;

// The 8 leading digits of |value| rounded to nearest, ties to even (as the C library rounds
// its exact decimal expansion), with the decimal exponent of the first digit after rounding.
// `value` is finite and not 0. False when its size lies beyond what is worked out exactly
// here (below about 1e-20).
bool eight_digits(float value, uint32_t& digits, int& exponent) {
  int binary_exponent;
  const float fraction = std::frexp(std::fabs(value), &binary_exponent);
  // |value| = significand * 2^shift exactly, the significand below 2^24.
  const Wide significand = Wide(std::ldexp(fraction, 24));
  const int shift = binary_exponent - 24;
  // A first guess of the decimal exponent, put right below.
  int decimal = int(std::floor(std::log10(double(std::fabs(value)))));
  for (int attempt = 0; attempt < 3; ++attempt) {
    // |value| * 10^scale has 8 digits before the point: it is whole + rest / (2 * half).
    const int scale = 7 - decimal;
    Wide whole, rest, half;
    if (scale >= 0) {
      if (scale > MAX_SCALE) return false;
      const Wide n = significand * wide_power_of_ten(scale);  // below 2^114
      if (shift >= 0) {
        if (shift >= 14) return false;  // cannot happen: such a value is 1e11 or more
        whole = n << shift;
        rest = 0;
        half = 1;
      } else {
        if (-shift >= 120) return false;
        whole = n >> -shift;
        rest = n - (whole << -shift);
        half = Wide(1) << (-shift - 1);
      }
    } else {
      // 1e8 or more: a whole number, below 2^128, divided by a power of ten.
      if (-scale > 38 || shift < 0) return false;
      const Wide divisor = wide_power_of_ten(-scale);
      const Wide n = significand << shift;
      whole = n / divisor;
      rest = (n % divisor) * 2;
      half = divisor;
    }
    if (whole >= TEN_TO_THE_8) {
      ++decimal;
      continue;
    }
    if (whole < TEN_TO_THE_7) {
      --decimal;
      continue;
    }
    uint32_t d = uint32_t(whole);
    if (rest > half || (rest == half && (d & 1) != 0)) ++d;
    if (d == TEN_TO_THE_8) {
      d = TEN_TO_THE_7;
      ++decimal;
    }
    digits = d;
    exponent = decimal;
    return true;
  }
  return false;
}

// "%.8g" (with the exponent widened to three digits) of a finite value other than zero, or
// -1 when it lies beyond the exact range of eight_digits.
int format_significant(char* out, float value) {
  if (!std::isfinite(value) || value == 0.0f) return -1;
  uint32_t d;
  int exponent;
  if (!eight_digits(value, d, exponent)) return -1;
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = char('0' + d % 10);
    d /= 10;
  }
  int significant = 8;  // the digits shown: trailing zeros go
  while (significant > 1 && digits[significant - 1] == '0') --significant;
  char* p = out;
  if (value < 0) *p++ = '-';
  if (exponent < -4 || exponent >= 8) {
    *p++ = digits[0];
    if (significant > 1) {
      *p++ = '.';
      for (int i = 1; i < significant; ++i) *p++ = digits[i];
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    *p++ = char('0' + e / 100);
    *p++ = char('0' + e / 10 % 10);
    *p++ = char('0' + e % 10);
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) *p++ = digits[i];
    if (significant > exponent + 1) {
      *p++ = '.';
      for (int i = exponent + 1; i < significant; ++i) *p++ = digits[i];
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    for (int i = 0; i < significant; ++i) *p++ = digits[i];
  }
  *p = 0;
  return int(p - out);
}
#else
int format_significant(char*, float) {
  return -1;
}
#endif

}  // namespace

int format_number_by_library(char* out, float value) {
  int n = std::snprintf(out, NUMBER_TEXT_MAX, "%.8g", double(value));
  return widen_exponent(out, n);
}

namespace {

// format_number_to for the numbers that are not whole below 1e8.
[[gnu::noinline]] int format_fraction(char* out, float value) {
  const int n = format_significant(out, value);
  return n >= 0 ? n : format_number_by_library(out, value);
}

}  // namespace

int format_number_to(char* out, float value) {
  // Whole numbers below 1e8 are written as they are: "%.8g" shows all their digits. Minus
  // zero ("-0"), infinities, NaNs and the tiniest values take the library's way.
  if (std::fabs(value) < 1e8f) {
    const int32_t whole = int32_t(value);
    if (float(whole) == value && (whole != 0 || !std::signbit(value))) {
      return write_whole(out, whole);
    }
  }
  return format_fraction(out, value);
}

std::string format_number(float value) {
  char text[NUMBER_TEXT_MAX];
  int n = format_number_to(text, value);
  return std::string(text, std::size_t(n));
}

int format_decimals_to(char* out, float value, int decimals, bool exponential) {
  int n;
  if (exponential) {
    n = std::snprintf(out, NUMBER_TEXT_MAX, "%e", double(value));
    return widen_exponent(out, n);
  }
  // The fixed form of a large single can be 39 digits before the point.
  n = std::snprintf(out, NUMBER_TEXT_MAX, "%.*f", decimals, double(value));
  return n < int(NUMBER_TEXT_MAX) ? n : int(NUMBER_TEXT_MAX) - 1;
}

std::size_t number_prefix(const uint8_t* text, std::size_t n, bool sign) {
  std::size_t i = 0;
  if (sign && i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  std::size_t mantissa_end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponent_digits = 0;
    while (j < n && is_digit(text[j])) ++j, ++exponent_digits;
    if (exponent_digits > 0) return j;
  }
  return mantissa_end;
}

double number_value(const uint8_t* text, std::size_t n) {
  // Common short forms are exact without the library: up to 15 significant digits and at
  // most 22 decimals give one correctly rounded division of two exact values.
  if (n <= 17) {
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false, plain = true;
    for (; i < n; ++i) {
      uint8_t c = text[i];
      if (is_digit(c)) {
        mantissa = mantissa * 10 + uint64_t(c - '0');
        ++digits;
        if (point) ++decimals;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && digits <= 15) {
      double v = double(mantissa);
      if (decimals > 0) v /= POWERS_OF_TEN[decimals];
      return negative ? -v : v;
    }
  }
  char buffer[260];
  std::size_t count = n < sizeof buffer - 1 ? n : sizeof buffer - 1;
  std::memcpy(buffer, text, count);
  buffer[count] = 0;
  return std::strtod(buffer, nullptr);
}

}  // namespace qz
