// The answer matcher of M:.
#pragma once

#include <cstdint>
#include <string_view>

namespace qz {

struct MatchResult {
  bool matched = false;     // the match flag (after inversion)
  bool wait_for_m = false;  // with the j modifier: start waiting for the next M:
  bool set_values = false;  // %m, %l and %n below are to be stored
  int16_t position = 0;     // %m
  int16_t length = 0;       // %l
  int16_t number = 0;       // %n
};

// Matches `answer` against a pattern (the text of M: without its trailing blanks).
// `forgiving` is the s modifier: one wrong character, or two exchanged ones, are forgiven.
// `wait_for_m` is set as the j modifier would need it.
MatchResult match_pattern(std::string_view answer, std::string_view pattern, bool forgiving);

}  // namespace qz
