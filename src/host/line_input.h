// Keys from the bytes of standard input in line mode, typed one at a time as the program
// asks for them.
//
// Text (a pipe or a file): each UTF-8 character types itself, as in a key script (its code
// page 437 code with the scan code of its key), and a line end (LF, CR, or CR LF) is Enter.
// Terminal (a terminal read a character at a time): keys as the terminal front end reads
// them, with the escape sequences of cursor and function keys, and LF also read as Enter
// (what an editor's shell buffer sends at the end of a line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qz {

class LineInput {
 public:
  enum class Kind { Text, Terminal };
  explicit LineInput(Kind kind) : kind_(kind) {}

  void feed(std::span<const uint8_t> bytes);
  // Takes the next complete key from what was fed. With `finished` (no more bytes are coming
  // soon: a pause after a lone ESC, or the end of input), an incomplete tail is taken as it
  // stands: a lone ESC is the Escape key, a broken UTF-8 character is skipped.
  std::optional<uint16_t> next_key(bool finished = false);
  // True while bytes of an incomplete key are held.
  bool holding() const { return pos_ < held_.size(); }
  // Characters skipped so far because no key types them (bytes that are not UTF-8, or a
  // character that code page 437 lacks).
  std::size_t skipped() const { return skipped_; }

 private:
  std::optional<uint16_t> next_text_key(bool finished);
  std::optional<uint16_t> next_terminal_key(bool finished);

  Kind kind_;
  std::string held_;
  std::size_t pos_ = 0;
  bool after_cr_ = false;  // a LF right after a CR ends the same line
  std::size_t skipped_ = 0;
};

}  // namespace qz
