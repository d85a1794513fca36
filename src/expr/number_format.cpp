#include "expr/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

int format_number_to(char* out, float value) {
  int n = std::snprintf(out, NUMBER_TEXT_MAX, "%.8g", double(value));
  return widen_exponent(out, n);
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
