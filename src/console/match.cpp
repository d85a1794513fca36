// M: compares the last answer with alternatives of terms, or tests a number (x).
#include "console/match.h"

#include <algorithm>
#include <cstring>

#include "console/statements.h"
#include "expr/evaluator.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

bool ends_term(char c) {
  return c == '!' || c == '&' || c == '@';
}

// The answer character at a position; positions past its end read as NUL.
uint8_t answer_at(std::string_view answer, std::size_t i) {
  return i < answer.size() ? uint8_t(answer[i]) : 0;
}

// Tries the term at answer position s. On success gives t, the position just past the
// last answer position the term used (s when it used none).
bool try_term(std::string_view answer, std::string_view term, std::size_t s, bool forgiving,
              std::size_t& t) {
  int errors = 0;
  uint8_t xor_sum = 0;
  std::size_t a = s;
  t = s;
  for (char pc : term) {
    const uint8_t p = uint8_t(pc), c = answer_at(answer, a);
    if (p == '*') {
      if (c == 0) ++errors;  // against the end of the answer: an error that adds no XOR
      t = ++a;
    } else if (p == '%') {
      if (c == ' ' || c == 0) {
        t = ++a;
      } else if (a != 0) {
        ++errors;
        xor_sum ^= uint8_t(p ^ c);
        t = ++a;
      }
      // At the answer's first position a non-blank matches without being used up.
    } else {
      if (c != p) {
        ++errors;
        xor_sum ^= uint8_t(p ^ c);
      }
      t = ++a;
    }
    if (errors > 2) return false;
  }
  if (errors == 0) return true;
  return forgiving && (errors == 1 || xor_sum == 0);
}

}  // namespace

MatchResult match_pattern(std::string_view answer, std::string_view pattern, bool forgiving) {
  MatchResult r;
  if (pattern.empty()) {
    r.matched = answer.empty();
    return r;
  }
  bool invert = false;
  if (pattern[0] == '^') {
    invert = true;
    pattern.remove_prefix(1);
  }
  std::size_t at = 0;  // position in the pattern
  for (int16_t number = 1;; ++number) {
    std::size_t start = 999, end = 0, search = 0;
    bool matched = false;
    for (;;) {
      std::size_t term_end = at;
      while (term_end < pattern.size() && !ends_term(pattern[term_end])) ++term_end;
      std::string_view term = pattern.substr(at, term_end - at);
      bool found = false;
      std::size_t t = 0;
      for (std::size_t s = search; s < answer.size(); ++s) {
        if (try_term(answer, term, s, forgiving, t)) {
          start = std::min(start, s + 1);
          end = std::max(end, t);
          found = true;
          break;
        }
      }
      if (!found) {
        // The alternative fails: go on after the next "!".
        at = pattern.find('!', term_end);
        break;
      }
      if (term_end >= pattern.size() || pattern[term_end] == '!') {
        matched = true;
        break;
      }
      search = pattern[term_end] == '&' ? t : 0;
      at = term_end + 1;
    }
    if (matched) {
      r.set_values = true;
      r.position = int16_t(start);
      r.length = int16_t(end - start + 1);
      r.number = number;
      r.matched = !invert;
      r.wait_for_m = invert;
      return r;
    }
    if (at == std::string_view::npos) break;
    ++at;
  }
  r.set_values = true;  // all three become 0
  r.matched = invert;
  r.wait_for_m = !invert;
  return r;
}

void match_answer(Interpreter& in) {
  if (in.mods.x) {
    auto value = eval_number(in);
    if (!value) {
      report_error(in, Error::Expression);
      return;
    }
    in.match = *value != 0.0f;
    if (!in.match && in.mods.j) in.waiting_for_m = true;
    return;
  }
  const char* line = reinterpret_cast<const char*>(in.line()) + in.cursor;
  std::string_view pattern(line, std::strlen(line));
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  const char* answer = reinterpret_cast<const char*>(in.answer());
  MatchResult r = match_pattern({answer, strnlen(answer, 256)}, pattern, in.mods.s);
  in.match = r.matched;
  if (r.set_values) {
    in.answers.match_position = r.position;
    in.answers.match_length = r.length;
    in.answers.match_number = r.number;
  }
  if (r.wait_for_m && in.mods.j) in.waiting_for_m = true;
}

}  // namespace qz
