// Keys pressed in the window as BIOS key words, through the key table every front end
// shares (keymap.h). Named keys, and Ctrl and Alt with a key, come from the key-down event;
// characters come from the text the window system makes of the keys (any layout, any input
// method), in code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/sdl_library.h"

#ifdef QZ_HAVE_SDL2

namespace qz {

// What a key-down event means to the window itself rather than to the lesson.
enum class WindowCommand {
  None,
  ToggleFullScreen,  // Alt+Enter, F11
  Screenshot,        // F12
};
WindowCommand window_command(SDL_Keycode key, uint16_t mods);

// The word of a key-down event: a named key (with Shift, Ctrl or Alt), Ctrl with a letter
// or one of 2 6 - [ \ ], or the left Alt with a letter or digit. Nothing for keys that
// type a character (their text event delivers it) and for keys the PC keyboard does not
// have. Right Alt counts as Alt only with named keys, since many layouts type characters
// with it (AltGr).
std::optional<uint16_t> window_key_word(SDL_Keycode key, uint16_t mods);

// The words of typed text (UTF-8): each character as its code page 437 code, with the scan
// code of its key on a US keyboard for ASCII; characters the PC cannot show are left out.
void append_text_key_words(std::string_view utf8, std::vector<uint16_t>& out);

}  // namespace qz

#endif
