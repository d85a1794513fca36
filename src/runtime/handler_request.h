// What a statement handler leaves for the dispatcher to carry out as soon as it returns: the
// parts of A: and P: that are the work of U:, J: and the LabelTable, which live above the
// statement folders. The dispatcher clears the request before it acts on it.
#pragma once

#include <cstdint>

namespace qz {

struct HandlerRequest {
  enum Kind : uint8_t {
    None,
    // U: on the name of the service routine, with the line cursor at its start (A: on
    // Escape, a function key or an answer "@").
    UseServiceRoutine,
    // J: on the `length` bytes at `from` in the AnswerBuffer, the label an answer
    // "goto label" names (A:).
    JumpToAnswer,
    // The current file's section of the LabelTable is emptied (P: w).
    ForgetLabels,
  };
  Kind kind = None;
  uint16_t from = 0, length = 0;  // JumpToAnswer: the label's text in the AnswerBuffer
};

}  // namespace qz
