// Keys from standard input in line mode: a table of byte streams, fed whole or a byte at a
// time, and the keys they type.
#include "host/line_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qz {
namespace {

constexpr uint16_t ENTER = 0x1C0D;

// The keys of `input` fed in pieces of `piece` bytes, taking keys after each piece, then
// what is left at the end of input.
std::vector<uint16_t> keys_of(LineInput::Kind kind, std::string_view input, std::size_t piece,
                              std::size_t* skipped = nullptr) {
  LineInput in(kind);
  std::vector<uint16_t> out;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const auto part = input.substr(at, piece);
    in.feed(std::span(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
    while (auto key = in.next_key()) out.push_back(*key);
  }
  while (auto key = in.next_key(true)) out.push_back(*key);
  EXPECT_FALSE(in.holding());
  if (skipped) *skipped = in.skipped();
  return out;
}

struct Case {
  const char* name;
  LineInput::Kind kind;
  std::string_view bytes;
  std::vector<uint16_t> keys;
  std::size_t skipped = 0;
};

TEST(LineInputTest, BytesTypeKeys) {
  using enum LineInput::Kind;
  const Case cases[] = {
      {"a line is its characters and Enter", Text, "42\n", {0x0534, 0x0332, ENTER}},
      {"CR LF is one Enter, a lone CR one", Text, "a\r\n\rb", {0x1E61, ENTER, ENTER, 0x3062}},
      {"LF LF is two", Text, "\n\n", {ENTER, ENTER}},
      {"UTF-8 types code page 437", Text, "é╔", {0x0082, 0x00C9}},
      {"control characters type themselves", Text, "\x1b\t\b", {0x011B, 0x0F09, 0x0E08}},
      {"an escape sequence from a pipe is its characters",
       Text,
       "\x1b[A",
       {0x011B, 0x1A5B, 0x1E41}},
      {"a byte that is not UTF-8 is skipped", Text, "4\xff\x32", {0x0534, 0x0332}, 1},
      {"a character code page 437 lacks is skipped", Text, "a€b", {0x1E61, 0x3062}, 1},
      {"a character broken off by the end is skipped", Text, "a\xe2\x95", {0x1E61}, 2},
      {"terminal: cursor and function keys", Terminal, "\x1b[A\x1bOP", {0x4800, 0x3B00}},
      {"terminal: LF is Enter too", Terminal, "ok\n", {0x186F, 0x256B, ENTER}},
      {"terminal: DEL is Backspace", Terminal, "\x7f", {0x0E08}},
      {"terminal: a lone ESC at the end is Escape", Terminal, "x\x1b", {0x2D78, 0x011B}},
      {"terminal: a line end ends a sequence", Terminal, "\x1b\r", {0x011B, ENTER}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t(64), std::size_t(1)}) {
      SCOPED_TRACE(std::string(c.name) + (piece == 1 ? " (a byte at a time)" : ""));
      std::size_t skipped = 0;
      EXPECT_EQ(keys_of(c.kind, c.bytes, piece, &skipped), c.keys);
      EXPECT_EQ(skipped, c.skipped);
    }
  }
}

TEST(LineInputTest, IncompleteKeysWaitForTheirBytes) {
  LineInput text(LineInput::Kind::Text);
  const uint8_t half[] = {0xC3};
  text.feed(half);
  EXPECT_EQ(text.next_key(), std::nullopt);
  EXPECT_TRUE(text.holding());
  const uint8_t rest[] = {0xA9};
  text.feed(rest);
  EXPECT_EQ(text.next_key(), 0x0082);  // é

  LineInput terminal(LineInput::Kind::Terminal);
  const uint8_t esc[] = {0x1B};
  terminal.feed(esc);
  EXPECT_EQ(terminal.next_key(), std::nullopt);  // maybe the start of a sequence
  EXPECT_TRUE(terminal.holding());
  EXPECT_EQ(terminal.next_key(true), 0x011B);  // no more came: Escape
}

}  // namespace
}  // namespace qz
