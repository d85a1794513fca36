// The answer matcher of M:, case by case.
#include "console/match.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace qz {
namespace {

struct Case {
  const char* pattern;
  const char* answer;
  bool forgiving;
  bool matched;
  int position, length, number;  // %m %l %n (only looked at when set_values)
};

class MatchTable : public ::testing::TestWithParam<Case> {};

TEST_P(MatchTable, Matches) {
  const Case& c = GetParam();
  MatchResult r = match_pattern(c.answer, c.pattern, c.forgiving);
  EXPECT_EQ(r.matched, c.matched) << "M:" << c.pattern << " against '" << c.answer << "'";
  if (r.set_values) {
    EXPECT_EQ(r.position, c.position) << "%m, M:" << c.pattern << " against '" << c.answer << "'";
    EXPECT_EQ(r.length, c.length) << "%l, M:" << c.pattern << " against '" << c.answer << "'";
    EXPECT_EQ(r.number, c.number) << "%n, M:" << c.pattern << " against '" << c.answer << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, MatchTable,
    ::testing::Values(
        // Alternatives: the first that matches decides.
        Case{"yes!yeah!ok", "ok", false, true, 1, 2, 3},
        Case{"yes!yeah!ok", "yeah", false, true, 1, 4, 2},
        Case{"yes!yeah!ok", "nope", false, false, 0, 0, 0},
        Case{"yes", "oh yes please", false, true, 4, 3, 1},
        Case{"yes", "Yes", false, false, 0, 0, 0},
        // % stands for a blank or the end, and for the answer's start.
        Case{"%no%", "no", false, true, 1, 3, 1}, Case{"%no%", "I say no", false, true, 6, 4, 1},
        Case{"%no%", "no way", false, true, 1, 3, 1},
        Case{"%no%", "nothing", false, false, 0, 0, 0},
        Case{"%no%", "piano", false, false, 0, 0, 0},
        // & needs the next term after the one before; @ anywhere.
        Case{"red&blue", "red and blue", false, true, 1, 12, 1},
        Case{"red&blue", "blue and red", false, false, 0, 0, 0},
        Case{"red@blue", "blue and red", false, true, 1, 12, 1},
        Case{"red@blue", "red and blue", false, true, 1, 12, 1},
        Case{"abc&", "abcd", false, true, 1, 3, 1}, Case{"abc&", "abc", false, false, 0, 0, 0},
        // An empty alternative is accepted at the first position, using nothing.
        Case{"yes!", "x", false, true, 1, 0, 2}, Case{"yes!", "", false, false, 0, 0, 0},
        // * is any one character, but not the end of the answer.
        Case{"c*t", "cat", false, true, 1, 3, 1}, Case{"c*t", "cut", false, true, 1, 3, 1},
        Case{"c*t", "ct", false, false, 0, 0, 0}, Case{"c*t", "ct", true, true, 1, 3, 1},
        // Forgiving matches: one wrong character, or two exchanged.
        Case{"house", "hause", true, true, 1, 5, 1}, Case{"house", "huose", true, true, 1, 5, 1},
        Case{"house", "haase", true, false, 0, 0, 0}, Case{"house", "hause", false, false, 0, 0, 0},
        Case{"house", "hous", true, true, 1, 5, 1}, Case{"house", "hou", true, false, 0, 0, 0},
        // The empty pattern matches only the empty answer and sets no values.
        Case{"", "", false, true, 0, 0, 0}, Case{"", "a", false, false, 0, 0, 0},
        // Inversion keeps where the text was found.
        Case{"^yes", "oh yes", false, false, 4, 3, 1}, Case{"^yes", "no", false, true, 0, 0, 0},
        // Case and blanks count; a term may run past the answer's end as NULs.
        Case{"a b", "a b", false, true, 1, 3, 1}, Case{"ab", "a b", false, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // The pattern's letters and digits name the case, after its number.
      std::string name = "case";
      name.append(std::to_string(info.index));
      for (const char* c = info.param.pattern; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
      }
      return name;
    });

TEST(Match, EmptyPatternChangesNothingElse) {
  MatchResult r = match_pattern("x", "", false);
  EXPECT_FALSE(r.matched);
  EXPECT_FALSE(r.set_values);
  EXPECT_FALSE(r.wait_for_m);
}

TEST(Match, WaitingForNextMatchFollowsTheResult) {
  EXPECT_TRUE(match_pattern("no", "yes", false).wait_for_m);
  EXPECT_FALSE(match_pattern("yes", "yes", false).wait_for_m);
  EXPECT_TRUE(match_pattern("yes", "^yes", false).wait_for_m);
  EXPECT_FALSE(match_pattern("no", "^yes", false).wait_for_m);
}

TEST(Match, LaterTermsAreNotRetriedAtOtherPositions) {
  // "a" is taken at its first place; "b" must then follow within reach of it.
  EXPECT_TRUE(match_pattern("a b a", "a&b", false).matched);
  // The first "x" is used, then "y" only after it: found.
  EXPECT_TRUE(match_pattern("xzy", "x&y", false).matched);
  // "y" before the only "x": not found, and nothing is tried again.
  EXPECT_FALSE(match_pattern("yx", "x&y", false).matched);
}

}  // namespace
}  // namespace qz
