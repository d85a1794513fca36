// Numbers as text without the C library: the whole-number and eight-digit ways of
// format_number_to against "%.8g" itself.
#include "expr/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

namespace qz {
namespace {

// Counts the values whose text differs from the library's, reporting the first few.
struct Comparison {
  int differences = 0;

  void check(float value) {
    char fast[NUMBER_TEXT_MAX], library[NUMBER_TEXT_MAX];
    const int n = format_number_to(fast, value);
    const int m = format_number_by_library(library, value);
    if (std::string_view(fast, std::size_t(n)) == std::string_view(library, std::size_t(m))) {
      return;
    }
    if (++differences <= 10) {
      ADD_FAILURE() << "value bits " << std::hex << std::bit_cast<uint32_t>(value) << ": "
                    << std::string_view(fast, std::size_t(n)) << " against the library's "
                    << std::string_view(library, std::size_t(m));
    }
  }
  void check_both_signs(float value) {
    check(value);
    check(-value);
  }
};

// Whole numbers below 1e8: every one up to 2^17, both sides of 2^24 (where floats start to
// skip odd numbers) and of every power of ten, and a random sample of the rest.
TEST(NumberFormat, WholeNumbersBelow1e8MatchTheLibrary) {
  Comparison c;
  for (int i = 0; i <= 1 << 17; ++i) c.check_both_signs(float(i));
  for (int i = -4096; i <= 4096; ++i) c.check_both_signs(float((1 << 24) + i));
  for (int p = 10; p <= 100000000; p *= 10) {
    for (int i = -300; i <= 300; ++i) c.check_both_signs(float(p + i));
  }
  std::mt19937 random(20240522);
  std::uniform_int_distribution<int> below(0, 99999999);
  for (int i = 0; i < 200000; ++i) c.check_both_signs(float(below(random)));
  EXPECT_EQ(c.differences, 0);
}

// The text is written into the StringPool in place: no byte past its NUL may change. Whole
// numbers of every count of digits, both signs.
TEST(NumberFormat, NothingIsWrittenPastTheNul) {
  for (int digits = 1; digits <= 8; ++digits) {
    const int32_t largest = int32_t(std::pow(10.0, digits)) - 1;
    for (int32_t n : {largest / 9, largest / 2 + 1, largest}) {
      for (float value : {float(n), -float(n), 0.0f}) {
        char text[NUMBER_TEXT_MAX];
        std::memset(text, 0x5A, sizeof text);
        const int length = format_number_to(text, value);
        SCOPED_TRACE(std::string_view(text, std::size_t(length)));
        EXPECT_EQ(text[length], 0);
        for (std::size_t i = std::size_t(length) + 1; i < sizeof text; ++i) {
          ASSERT_EQ(text[i], 0x5A) << "byte " << i;
        }
      }
    }
  }
}

TEST(NumberFormat, MinusZeroAndWhatIsNotANumber) {
  EXPECT_EQ(format_number(-0.0f), "-0");
  EXPECT_EQ(format_number(0.0f), "0");
  Comparison c;
  c.check_both_signs(INFINITY);
  c.check(NAN);
  c.check(1e8f);
  c.check(99999992.0f);  // the greatest whole float below 1e8
  EXPECT_EQ(c.differences, 0);
}

// Fractions and large numbers: random bit patterns over every finite float, values with few
// fraction bits (whose ninth digit is often an exact 5, rounded to even), short decimals,
// and the neighbours of powers of ten (where the exponent moves up on rounding).
TEST(NumberFormat, EightDigitsMatchTheLibrary) {
  Comparison c;
  std::mt19937 random(7);
  for (int i = 0; i < 300000; ++i) {
    const float value = std::bit_cast<float>(uint32_t(random()));
    if (!std::isnan(value)) c.check(value);
  }
  std::uniform_int_distribution<uint32_t> significand(1, (1u << 24) - 1);
  std::uniform_int_distribution<int> fraction_bits(1, 30);
  for (int i = 0; i < 200000; ++i) {
    c.check_both_signs(std::ldexp(float(significand(random)), -fraction_bits(random)));
  }
  for (int i = 1; i < 100000; ++i) {
    c.check_both_signs(float(i) / 1000.0f);
    c.check_both_signs(float(i) / 7.0f);
  }
  for (int p = -45; p <= 38; ++p) {
    float v = std::pow(10.0f, float(p));
    for (int k = 0; k < 20; ++k) v = std::nextafter(v, 0.0f);
    for (int k = 0; k < 40; ++k, v = std::nextafter(v, INFINITY)) c.check_both_signs(v);
  }
  for (float v : {1234567.25f, 1234567.75f, 0.5f, 0.1f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f,
                  1e-20f, 9.9999999e-21f, 99999999.5f, 0.000099999997f}) {
    c.check_both_signs(v);
  }
  EXPECT_EQ(c.differences, 0);
}

// Every whole float below 1e8, both signs (about 75 million texts of the library): run with
// the ctest label "exhaustive" (make test-exhaustive).
TEST(NumberFormatExhaustive, DISABLED_EveryWholeNumberBelow1e8MatchesTheLibrary) {
  Comparison c;
  // Above 2^24 whole floats step by 2, above 2^25 by 4, above 2^26 by 8.
  for (uint32_t n = 0; n < 100000000;) {
    c.check_both_signs(float(n));
    n += n < (1u << 24) ? 1 : n < (1u << 25) ? 2 : n < (1u << 26) ? 4 : 8;
  }
  EXPECT_EQ(c.differences, 0);
}

}  // namespace
}  // namespace qz
