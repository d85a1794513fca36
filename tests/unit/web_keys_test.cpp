// Keys pressed in the web page: key-down events as the browser describes them, as the BIOS
// key words of the key table every front end shares.
#include "host/web_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace qz {
namespace {

// Each browser key-down event goes through web_key_word, and the result is compared with the
// expected BIOS key word, or with no word when the page should leave the key alone. The cases
// cover plain and shifted keys, Ctrl, Alt, AltGr and Meta combinations, and the keypad with and
// without Num Lock. They also cover characters outside code page 437, keys the browser keeps for
// itself, modifiers and dead keys pressed alone, and empty or unidentified events.
TEST(WebKeys, KeyDownEventsAsTable) {
  struct Case {
    const char* name;
    // The event follows the browser's split between key, the character or key name produced under
    // the current layout, and code, the physical key. Cases where the two disagree, as with Ctrl
    // on key "z" at code "KeyY", pin down which one the mapping follows for that combination.
    WebKeyEvent event;
    // std::nullopt means web_key_word must return no word. The front end test shows what that
    // leads to: key_down returns false and nothing reaches the keyboard buffer.
    std::optional<uint16_t> word;
  };
  // The designated initializers must name WebKeyEvent's fields in declaration order, so shift
  // comes before ctrl, alt and alt_graph in every case. Fields left out keep their defaults.
  const Case cases[] = {
      {"a letter", {.key = "a", .code = "KeyA"}, 0x1E61},
      {"a capital letter", {.key = "A", .code = "KeyA", .shift = true}, 0x1E41},
      {"a digit", {.key = "7", .code = "Digit7"}, 0x0837},
      {"a shifted digit", {.key = "!", .code = "Digit1", .shift = true}, 0x0221},
      {"Space", {.key = " ", .code = "Space"}, 0x3920},
      {"a letter of another layout, in code page 437", {.key = "é", .code = "Digit2"}, 0x0082},
      {"a character code page 437 lacks", {.key = "€", .code = "KeyE"}, std::nullopt},
      {"Enter", {.key = "Enter", .code = "Enter"}, 0x1C0D},
      {"keypad Enter", {.key = "Enter", .code = "NumpadEnter"}, 0x1C0D},
      {"Ctrl-Enter", {.key = "Enter", .code = "Enter", .ctrl = true}, 0x1C0A},
      {"Escape", {.key = "Escape", .code = "Escape"}, 0x011B},
      {"Tab", {.key = "Tab", .code = "Tab"}, 0x0F09},
      {"Shift-Tab", {.key = "Tab", .code = "Tab", .shift = true}, 0x0F00},
      {"Backspace", {.key = "Backspace", .code = "Backspace"}, 0x0E08},
      {"F1", {.key = "F1", .code = "F1"}, 0x3B00},
      {"F10", {.key = "F10", .code = "F10"}, 0x4400},
      {"Shift-F1", {.key = "F1", .code = "F1", .shift = true}, 0x5400},
      {"Ctrl-F2", {.key = "F2", .code = "F2", .ctrl = true}, 0x5F00},
      {"Alt-F10", {.key = "F10", .code = "F10", .alt = true}, 0x7100},
      {"F11 is the browser's", {.key = "F11", .code = "F11"}, std::nullopt},
      {"F12 is the browser's", {.key = "F12", .code = "F12"}, std::nullopt},
      {"Up", {.key = "ArrowUp", .code = "ArrowUp"}, 0x4800},
      {"Down", {.key = "ArrowDown", .code = "ArrowDown"}, 0x5000},
      {"Left", {.key = "ArrowLeft", .code = "ArrowLeft"}, 0x4B00},
      {"Right", {.key = "ArrowRight", .code = "ArrowRight"}, 0x4D00},
      {"Home", {.key = "Home", .code = "Home"}, 0x4700},
      {"End", {.key = "End", .code = "End"}, 0x4F00},
      {"PgUp", {.key = "PageUp", .code = "PageUp"}, 0x4900},
      {"PgDn", {.key = "PageDown", .code = "PageDown"}, 0x5100},
      {"Insert", {.key = "Insert", .code = "Insert"}, 0x5200},
      {"Delete", {.key = "Delete", .code = "Delete"}, 0x5300},
      {"keypad 8 without Num Lock", {.key = "ArrowUp", .code = "Numpad8"}, 0x4800},
      {"keypad 8 with Num Lock", {.key = "8", .code = "Numpad8"}, 0x0938},
      {"Ctrl-Left", {.key = "ArrowLeft", .code = "ArrowLeft", .ctrl = true}, 0x7300},
      {"Ctrl-PgUp", {.key = "PageUp", .code = "PageUp", .ctrl = true}, 0x8400},
      {"Ctrl-C", {.key = "c", .code = "KeyC", .ctrl = true}, 0x2E03},
      {"Ctrl-Shift-A", {.key = "A", .code = "KeyA", .shift = true, .ctrl = true}, 0x1E01},
      {"Ctrl with the physical key of another layout",
       {.key = "z", .code = "KeyY", .ctrl = true},
       0x1519},
      {"Ctrl-2", {.key = "2", .code = "Digit2", .ctrl = true}, 0x0300},
      {"Ctrl-[", {.key = "[", .code = "BracketLeft", .ctrl = true}, 0x1A1B},
      {"Ctrl with a key the browser names no code for",
       {.key = "x", .code = "", .ctrl = true},
       0x2D18},
      {"Ctrl-1 is no key of the PC", {.key = "1", .code = "Digit1", .ctrl = true}, std::nullopt},
      {"Alt-A", {.key = "a", .code = "KeyA", .alt = true}, 0x1E00},
      {"Alt-1", {.key = "1", .code = "Digit1", .alt = true}, 0x7800},
      {"Alt with a key of no code", {.key = ",", .code = "Comma", .alt = true}, std::nullopt},
      {"AltGr types the layout's character",
       {.key = "@", .code = "KeyQ", .ctrl = true, .alt = true, .alt_graph = true},
       0x0340},
      {"Meta with a letter is the system's",
       {.key = "c", .code = "KeyC", .meta = true},
       std::nullopt},
      {"a modifier alone", {.key = "Shift", .code = "ShiftLeft", .shift = true}, std::nullopt},
      {"a dead key", {.key = "Dead", .code = "BracketLeft"}, std::nullopt},
      {"an unknown key", {.key = "Unidentified", .code = ""}, std::nullopt},
      {"no key", {.key = "", .code = ""}, std::nullopt},
  };
  // EXPECT_EQ is non-fatal, so one wrong case does not hide failures in the cases after it.
  for (const Case& c : cases) {
    // All cases share one assertion line, so the case name attached here is the only thing that
    // tells failures apart.
    SCOPED_TRACE(c.name);
    // Optional against optional: a nullopt case passes only if no word comes back, and any other
    // case needs the whole word to match, both bytes.
    EXPECT_EQ(web_key_word(c.event), c.word);
  }
}

}  // namespace
}  // namespace qz
