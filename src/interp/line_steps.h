// The steps a line takes whichever way it runs: through the general path of the dispatcher
// or from its decoded form. Both call these, so the two cannot drift apart.
#pragma once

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
