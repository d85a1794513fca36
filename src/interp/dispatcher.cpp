#include "interp/dispatcher.h"

#include <array>
#include <cstring>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "interp/decoded_line.h"
#include "interp/handlers.h"
#include "interp/labels.h"
#include "interp/line_steps.h"
#include "program/program_file.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// What a modifier character does.
enum class Mod : uint8_t { End, H, J, P, S, V, X, I, O, R, C, E, Y, N, Digit };

constexpr std::array<Mod, 256> make_modifier_table() {
  std::array<Mod, 256> t{};
  for (auto& m : t) m = Mod::End;
  const std::pair<char, Mod> letters[] = {
      {'h', Mod::H}, {'j', Mod::J}, {'p', Mod::P}, {'s', Mod::S}, {'v', Mod::V},
      {'x', Mod::X}, {'i', Mod::I}, {'o', Mod::O}, {'r', Mod::R}, {'c', Mod::C},
      {'e', Mod::E}, {'y', Mod::Y}, {'n', Mod::N}};
  for (auto [c, m] : letters) {
    t[uint8_t(c)] = m;
    t[uint8_t(c - 32)] = m;
  }
  for (char d = '0'; d <= '9'; ++d) t[uint8_t(d)] = Mod::Digit;
  return t;
}
constexpr auto MODIFIERS = make_modifier_table();

constexpr std::array<Handler, 26> HANDLERS = {
    accept_answer,        // a
    nullptr,              // b
    compute_statement,    // c
    dimension_statement,  // d
    end_statement,        // e
    file_statement,       // f
    graphics_statement,   // g
    nullptr,              // h
    nullptr,              // i
    jump_statement,       // j
    record_statement,     // k
    link_statement,       // l
    match_answer,         // m
    charset_statement,    // n
    nullptr,              // o
    set_options,          // p
    nullptr,              // q
    remark_statement,     // r
    sound_statement,      // s
    type_text,            // t
    use_statement,        // u
    system_statement,     // v
    wait_statement,       // w
    execute_statement,    // x
    nullptr,              // y
    nullptr,              // z
};

// Decodes the modifiers at the cursor; false when a testing modifier skips the line.
bool decode_modifiers(Interpreter& in) {
  const uint8_t* line = in.line();
  for (;;) {
    uint8_t c = line[in.cursor++];
    switch (MODIFIERS[c]) {
      // clang-format off
      case Mod::End: --in.cursor; return true;
      case Mod::H: in.mods.h = true; break;
      case Mod::J: in.mods.j = true; break;
      case Mod::P: in.mods.p = true; break;
      case Mod::S: in.mods.s = true; break;
      case Mod::V: in.mods.v = true; break;
      case Mod::X: in.mods.x = true; break;
      case Mod::I: in.direction = 'i'; break;
      case Mod::O: in.direction = 'o'; break;
      case Mod::R: break;
      case Mod::C: if (!in.condition) return false; break;
      case Mod::E: if (!in.error) return false; break;
      case Mod::Y: if (!in.match) return false; break;
      case Mod::N: if (in.match) return false; break;
      // clang-format on
      case Mod::Digit: {
        // %a truncated toward zero; a value outside the int range never matches a digit.
        float a = in.attempts();
        if (!(a > -1.0f && a < 10.0f) || int(a) != c - '0') return false;
        break;
      }
    }
  }
}

// Whether the expression just read ends with a parenthesised group followed by blanks: the
// evaluator skips blanks after other operands, never after ")", so "T(x) :" has a blank
// where its colon belongs.
bool blank_after_group(const Interpreter& in) {
  uint16_t end = in.cursor;
  while (end > 0 && in.line()[end - 1] == ' ') --end;
  return end != in.cursor && end == in.expr.group_end;
}

// Runs a statement's handler on a text of our own in the LineBuffer, without writing
// label tokens (the text is not program text).
void run_on_text(Interpreter& in, const uint8_t* text, std::size_t length, Handler handler) {
  uint8_t* line = in.line();
  std::memmove(line, text, length);
  line[length] = 0;
  in.cursor = 0;
  skip_blanks(in);
  const bool no_patch = in.no_patch;
  in.no_patch = true;
  handler(in);
  in.no_patch = no_patch;
}

}  // namespace

void carry_out_request(Interpreter& in) {
  const HandlerRequest request = in.request;
  in.request = {};
  switch (request.kind) {
    case HandlerRequest::None:
      return;
    case HandlerRequest::UseServiceRoutine: {
      static constexpr uint8_t SERVICE_ROUTINE[] = {'s', 'y', 's', 'x'};
      run_on_text(in, SERVICE_ROUTINE, sizeof SERVICE_ROUTINE, use_statement);
      return;
    }
    case HandlerRequest::JumpToAnswer:
      run_on_text(in, in.answer() + request.from, request.length, jump_statement);
      return;
    case HandlerRequest::ForgetLabels:
      forget_labels(in);
      return;
  }
}

Handler handler_for(uint8_t letter) {
  if (letter < 'a' || letter > 'z') return nullptr;
  return HANDLERS[letter - 'a'];
}

bool is_modifier(uint8_t c) {
  return MODIFIERS[c] != Mod::End;
}

void run_line(Interpreter& in) {
  for (;;) {
    skip_blanks(in);
    if (in.at_cursor() == '*') {
      define_label(in);
    } else {
      in.label_name[0] = 0;
    }
    note_line_passed(in);
    if (line_skipped(in)) return;

    skip_blanks(in);
    if (in.at_cursor() == 0) return;
    uint8_t letter = to_lower(in.line()[in.cursor++]);

    if (letter == ':') {
      if (!in.continuation) return;
      letter = 't';
      in.continuation = false;
      --in.cursor;
    } else {
      if (statement_skipped(in, letter)) return;
      begin_statement_line(in);
      if (!decode_modifiers(in)) return;
    }

    reset_scratch(in);
    if (in.at_cursor() == '(') {
      auto value = eval_number(in);
      if (!value) {
        report_error(in, Error::Expression);
        return;
      }
      if (!condition_holds(in, *value)) return;
      if (blank_after_group(in)) {
        report_error(in, Error::OpCode);
        return;
      }
    }
    if (in.at_cursor() != ':') {
      report_error(in, Error::OpCode);
      return;
    }
    ++in.cursor;
    if (letter != 't') skip_blanks(in);
    if (in.run.trace) in.run.trace->statement(in, letter);

    Handler handler = handler_for(letter);
    if (!handler) {
      report_error(in, Error::OpCode);
      return;
    }
    // X: puts the text it builds into the LineBuffer; that text runs as this line.
    if (letter == 'x') in.no_patch = true;
    handler(in);
    if (in.request.kind != HandlerRequest::None) carry_out_request(in);
    if (letter != 'x') return;
  }
}

void dispatch_loop(Interpreter& in) {
  // The program text was put in place by the caller: nothing learned before holds.
  in.lines.forget_all();
#ifdef __EMSCRIPTEN__
  // The browser build calls the chain through a pointer its optimiser cannot follow, so that
  // the chain stays a function of its own, which Asyncify leaves uninstrumented (nothing in
  // it waits; cmake/Web.cmake).
  bool (*volatile const run_chain)(Interpreter&) = run_decoded_lines;
  // The general path's steps stay functions of their own too: the loop that calls them
  // stays small, so the browser's compiler optimises it quickly.
  bool (*volatile const run_fetched)(Interpreter&) = run_fetched_line;
  void (*volatile const run_general)(Interpreter&) = run_line;
#else
  constexpr auto run_chain = run_decoded_lines;
  constexpr auto run_fetched = run_fetched_line;
  constexpr auto run_general = run_line;
#endif
  for (;;) {
    in.reported_line.reset();
    in.no_patch = false;
    // Lines of the commonest shapes run from their decoded forms, back to back.
    if (in.decoded_lines && run_chain(in)) continue;
    fetch_line(in);
    count_statement(in);
    if (in.end_of_program) {
      end_of_program(in);
      continue;
    }
    if (in.decoded_lines && run_fetched(in)) continue;
    run_general(in);
  }
}

}  // namespace qz
