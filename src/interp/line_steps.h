// The steps a line takes whichever way it runs: through the general path of the dispatcher
// or from its decoded form. Both call these, so the two cannot drift apart.
#pragma once

#include "interp/labels.h"
#include "runtime/interpreter.h"

namespace qz {

// The high-water mark follows the furthest line passed: it becomes the line's offset + 1
// when the line lies beyond it (a line that starts exactly at the mark leaves it alone).
inline void note_line_passed(Interpreter& in) {
  if (in.current_offset > in.high_water) in.high_water = uint16_t(in.current_offset + 1);
}

// A line made of "*" alone (and what follows it) is the anonymous label line.
inline void mark_anonymous_label(Interpreter& in) {
  in.anonymous_label_line = in.current_offset;
  in.label_name[0] = 0;
}

// Whether a search under way passes over the line, asked on every line once its label is
// registered: an offset search passes over the lines before its offset, a label search the
// lines of other labels. The search ends at the line it looks for.
inline bool line_skipped(Interpreter& in) {
  switch (in.search) {
    case SearchKind::None:
      return false;
    case SearchKind::Offset:
      if (in.current_offset < in.search_offset) return true;
      break;
    case SearchKind::Label:
      if (!label_matches(in.label_name.data(), in.search_target.data())) return true;
      break;
  }
  in.search = SearchKind::None;
  in.outward_search = in.use_in_progress = false;
  return false;
}

// Whether a wait for P: or M: passes over a statement line (not a continuation) of the
// instruction `letter`; the continuation ends either way. The wait ends at its own letter.
inline bool statement_skipped(Interpreter& in, uint8_t letter) {
  in.continuation = false;
  if (in.waiting_for_p) {
    if (letter != 'p') return true;
    in.waiting_for_p = false;
  }
  if (in.waiting_for_m) {
    if (letter != 'm') return true;
    in.waiting_for_m = false;
  }
  return false;
}

// A statement line (not a continuation) begins: the continuation ends and the modifier
// flags of the line before are dropped.
inline void begin_statement_line(Interpreter& in) {
  in.continuation = false;
  in.mods = {};
}

// The line's condition has this value: whether the line goes on.
inline bool condition_holds(Interpreter& in, float value) {
  in.condition = value != 0.0f;
  return in.condition;
}

// A jump has been made (or has become a search): it is no longer a use or an outward search.
inline void jump_done(Interpreter& in) {
  in.use_in_progress = in.outward_search = false;
}

}  // namespace qz
