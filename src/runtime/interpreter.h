// All the state of one run of the interpreter, over one emulated machine. Statement
// handlers are plain functions of this object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "program/line_cache.h"
#include "program/line_fetch.h"
#include "runtime/decoded_forms.h"
#include "runtime/expr_state.h"
#include "runtime/file_state.h"
#include "runtime/flow_state.h"
#include "runtime/graphics_font.h"
#include "runtime/graphics_state.h"
#include "runtime/handler_request.h"
#include "runtime/run_control.h"
#include "runtime/screen_state.h"

namespace qz {

// Which kind of search the dispatcher carries out line by line.
enum class SearchKind : uint8_t { None, Label, Offset };

// A time limit of A: this long (in ticks) counts as none.
inline constexpr uint32_t NO_TIME_LIMIT = 1'000'000;

// The options of P: (answer handling, errors, printer echo, record file).
struct AnswerOptions {
  bool silent_errors = false;  // i
  bool printer_echo = false;   // p
  bool lower_case = false;     // l: answer letters become lower case
  bool upper_case = false;     // u: answer letters become upper case
  bool strip_blanks = false;   // s: blanks are removed from the answer
  bool escape = false;         // e: Escape or a leading "@" calls sysx
  bool function_keys = false;  // f: function keys call sysx
  bool goto_answers = false;   // g: an answer "goto label" jumps
  int max_answer_length = 80;
  uint32_t time_limit_ticks = NO_TIME_LIMIT;
  std::array<char, 32> record_file{"k.rec"};  // K:'s file, at most 31 characters
};

// What A: and M: leave behind for later statements and the evaluator.
struct AnswerState {
  uint32_t start_ticks = 0;    // tick count when the last A: began
  uint64_t deadline_us = 0;    // when its time limit runs out, on the machine's clock
  uint32_t answer_ticks = 0;   // how long the last answer took (the built-in tim)
  int16_t match_position = 0;  // %m: where the last match began, from 1
  int16_t match_length = 0;    // %l: the length of the matched text
  int16_t match_number = 0;    // %n: the alternative that matched, 0 for none
};

// Where the fixed pools sit in the data segment (allocated once at start-up).
struct Pools {
  uint16_t number_pool = 0;  // 311 four-byte values; value 0 is %a
  uint16_t string_pool = 0;
  uint16_t string_pool_size = 0;  // 4096 or 6000 (plus 16 allocated)
  uint16_t label_table = 0;
  uint16_t variable_table = 0;
  uint16_t operand_stack = 0;
};

// The modifier letters h, j, p, s, v and x of the current line; the dispatcher resets them
// all at once before it reads a line's modifiers.
struct Modifiers {
  bool h = false, j = false, p = false, s = false, v = false, x = false;
};

// The line state (program text, offsets, line cursor) is the base that line fetch works on.
struct Interpreter : LineState {
  explicit Interpreter(Machine& machine)
      : m(machine), lines(machine.memory()), ds_(machine.dos_memory().ds()) {}

  Machine& m;
  RunControl run;

  // --- program text -------------------------------------------------------------------
  uint16_t main_segment = 0;
  uint32_t max_program_length = 32767;
  bool memory_form = false;
  // line ends and decoded forms of the program texts, learned as lines are fetched and
  // checked against the memory's watched version
  LineCache<DecodedLine> lines;
  bool decoded_lines = true;  // lines of the common shapes run from their decoded form
  // Moves on at each run of decoded lines back to back, and within one after a jump that
  // searched its label: a decoded line checked under the current value needs no new check.
  uint64_t decoded_chain = 0;

  // --- line state ---------------------------------------------------------------------
  uint16_t high_water = 0;
  std::array<uint8_t, 9> label_name{};  // the label of the current line, lower case
  uint16_t anonymous_label_line = 0;

  // --- searches and waiting states ----------------------------------------------------
  SearchKind search = SearchKind::None;
  std::array<uint8_t, 9> search_target{};
  uint16_t search_offset = 0;
  uint16_t search_resume = 0;
  bool outward_search = false;
  bool use_in_progress = false;
  bool waiting_for_p = false;
  bool waiting_for_m = false;

  // --- flags --------------------------------------------------------------------------
  bool continuation = false;
  bool condition = false;
  bool error = false;
  bool match = false;
  Modifiers mods;      // the modifier letters of the current line
  char direction = 0;  // F:'s direction letter, 'i' or 'o' once an i or o modifier set it
  bool no_patch = false;
  std::optional<uint16_t> reported_line;
  HandlerRequest request;  // what the handler that ran asks the dispatcher to do next

  FlowState flow;  // labels, uses, modules
  AnswerOptions options;
  AnswerState answers;
  Pools pools;
  ScreenState screen;
  ExprState expr;          // variable store cursors, operand stack, random seed
  GraphicsState graphics;  // the pen and sprites of G:
  FileState files;         // the data file and memory buffer of F:
  GraphicsFont font;       // the graphics font of N s:, drawn while font_offset is not 0
  // Data-segment offsets of the 256-byte key translation table (made by the first N x:) and
  // of the 1024-byte glyph table of the codes 128 to 255 (made by the first N:); 0 until then.
  uint16_t key_table = 0;
  uint16_t user_glyph_table = 0;
  ScreenStash stash;  // the screen kept by G x s:

  // --- the data segment's fixed buffers -----------------------------------------------
  // The data segment, which stays where it is for the machine's life.
  uint8_t* ds() const { return ds_; }
  uint8_t* line() const { return ds_ + ds::LINE_BUFFER; }
  uint8_t* answer() { return ds_ + ds::ANSWER_BUFFER; }
  uint8_t at_cursor() { return line()[cursor]; }

  // The reserved variable %a, value 0 of the NumberPool.
  float attempts() const;

 private:
  uint8_t* ds_;
};

// Fetches the next line of the current program text into the LineBuffer.
inline void fetch_line(Interpreter& in) {
  fetch_line(in.m.memory(), in, in.lines.table(in.text_segment, in.text_length));
}

// What is learned from the LabelTable (the last lookup, a decoded jump's target) holds while
// this stays as it was: it moves on when the interpreter changes the table other than by a
// new entry at its end (flow.epoch), and when anything writes into the table or a program
// text (the memory's watched version; startup watches the table). Both only grow, so their
// sum stays the same only while neither moves.
inline uint64_t label_epoch(const Interpreter& in) {
  return in.flow.epoch + in.m.memory().watched_version();
}

// Every statement run moves the virtual clock a step and counts against the budget; a
// stop asked for from outside ends the run here.
inline void count_statement(Interpreter& in) {
  in.m.clock().step_statement();
  RunControl& r = in.run;
  if (r.statement_budget != 0 && --r.statement_budget == 0) in.m.dos_exit();
  if (r.stop_flag && *r.stop_flag) in.m.dos_exit();
  if (r.statement_hook && ++r.statements_since_hook >= r.statement_hook_every) {
    r.statements_since_hook = 0;
    const bool stop = r.statement_hook(r.statement_hook_context, in.m);
    if (r.statement_hook_next)
      r.statement_hook_every = r.statement_hook_next(r.statement_hook_context);
    if (stop) in.m.dos_exit();
  }
}

// Delay units of clock time (the calibrated delay loops lessons were timed by).
inline constexpr uint64_t DELAY_UNIT_MICROS = 18'000;
inline constexpr uint64_t SOUND_UNIT_MICROS = 55'000;

}  // namespace qz
