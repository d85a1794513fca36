// The trace of a run (--trace): every statement line run, as "MODULE:LINE: text", with the
// jumps, uses, returns and links between them marked.
//
//   lesson.QZX:4: JN:wrong
//   -> J to *wrong (lesson.QZX:9)
//   lesson.QZX:9: *wrong T:Not quite.
//   lesson.QZX:10: U:helper
//   => U to *helper (helper.QZX:1)
//   helper.QZX:1: T:in the module
//   helper.QZX:2: E:
//   <= E back (lesson.QZX:11)
//   lesson.QZX:11: L:next
//   >> L to next.QZX (next.QZX:1)
//   ...
//   -- end of run
//
// MODULE is the program file's name as it was loaded, LINE the 1-based number of the line in
// that file's text and text the line as the file holds it (without its line end, code page
// 437 written as UTF-8; names the run has replaced by tokens in memory are shown as written).
// A statement that X: built is shown as "[X] statement" under the X: line's place. A mark
// line follows a statement after which the run went on somewhere other than the next line:
// "->" a jump (J:, or a "goto" answer of A:), "=>" a use (U:, or sysx called by A:), "<=" a
// return (E:, or the end of a module's text), ">>" a link (L:); in brackets the place where
// the run went on (for a jump to a label, the label's line).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_control.h"

namespace qz {

class TraceWriter final : public StatementTrace {
 public:
  // Writes to `out`, which stays the caller's.
  explicit TraceWriter(std::FILE* out) : out_(out) {}

  void program_loaded(const Interpreter& in, std::string_view name) override;
  void statement(const Interpreter& in, uint8_t letter) override;
  // The run is over: the last line of the trace.
  void finish();

 private:
  // A program text as it was loaded, with the offset of each of its lines (built once, so
  // that the line of a statement is found without counting).
  struct Text {
    std::string name;
    uint16_t segment = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> line_starts;
    std::size_t last_line = 0;  // the line found last: the next lookup starts there
    std::size_t line_of(uint32_t offset);
  };
  // A statement that ran: where, and what the run looked like then.
  struct Ran {
    std::shared_ptr<Text> text;
    uint16_t offset = 0;
    uint16_t next_offset = 0;  // where the run goes on when nothing jumps
    uint16_t use_depth = 0;
    uint8_t letter = 0;
    bool built = false;   // a statement X: built
    std::string operand;  // what follows the colon, as written
  };

  std::shared_ptr<Text> text_of(const Interpreter& in);
  // The mark line between `before` and the statement now at (text, offset, depth), if the
  // run did not simply go on.
  void mark_transfer(const Ran& before, const Ran& now);
  std::string place(Text& text, std::size_t line) const;
  // The line a jump to a label landed on: the statement's own line when it carries the
  // label, else a label line alone just before it.
  std::size_t label_line(Text& text, std::size_t line) const;
  void write_line_text(Text& text, std::size_t line);

  std::FILE* out_;
  std::vector<std::shared_ptr<Text>> texts_;  // the loaded texts, by segment
  std::optional<Ran> last_;
  std::string buffer_;
};

}  // namespace qz
