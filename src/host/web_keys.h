// Keys pressed in a web page as BIOS key words, through the key table every front end
// shares (keymap.h). The page hands over each key-down event as the browser describes it:
// `key`, the key's meaning under the user's layout ("a", "A", "é", "Enter", "F1",
// "ArrowUp"), `code`, the physical key ("KeyA", "Digit1"), and the modifiers held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz {

struct WebKeyEvent {
  std::string_view key;
  std::string_view code;
  bool shift = false, ctrl = false, alt = false;
  bool alt_graph = false;  // AltGr: the layout's third level, which types characters
  bool meta = false;       // the Windows or Command key: the system's and the browser's
};

// The word of a key-down event: a named key (Enter, Esc, Tab, Backspace, F1-F10, the
// cursor keys, Insert, Delete) with Shift, Ctrl or Alt; Ctrl with a letter or one of
// 2 6 - [ \ ]; Alt with a letter, a digit, minus or equals (taken from the physical key,
// as the PC keyboard knows no layouts); otherwise the character the key types, in code
// page 437, with the scan code of its key on a US keyboard for ASCII (AltGr types the
// layout's character). Nothing for keys the PC keyboard has no code for (F11, F12, Ctrl
// with a digit, modifiers alone, dead keys, characters code page 437 lacks) and for any key
// with Meta: the page leaves those to the browser.
std::optional<uint16_t> web_key_word(const WebKeyEvent& event);

}  // namespace qz
