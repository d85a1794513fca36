/*
 * Turns SDL key events and typed text into BIOS key words through the shared key table functions.
 * Key-down events become either a window command or a word for named keys, F1 to F10, the keypad's
 * navigation keys with Num Lock off, and Ctrl or left Alt with a key whose code is ASCII. Other
 * printable keys give nothing here, so their text event supplies them. Text is read through the
 * terminal's key decoder.
 */
#include "host/window_keys.h"

#ifdef QZ_HAVE_SDL2

#include <span>

#include "host/keymap.h"
#include "host/terminal_keys.h"

namespace qz {
namespace {

// F11 and F12 fall outside the function-key range and are left to window_command. With Num Lock
// on, the keypad digits return nothing so their text event types them.
std::optional<NamedKey> named_key(SDL_Keycode key, bool num_lock) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::Enter;
    case SDLK_ESCAPE:
      return NamedKey::Esc;
    case SDLK_TAB:
      return NamedKey::Tab;
    case SDLK_BACKSPACE:
      return NamedKey::Backspace;
    case SDLK_HOME:
      return NamedKey::Home;
    case SDLK_UP:
      return NamedKey::Up;
    case SDLK_PAGEUP:
      return NamedKey::PgUp;
    case SDLK_LEFT:
      return NamedKey::Left;
    case SDLK_RIGHT:
      return NamedKey::Right;
    case SDLK_END:
      return NamedKey::End;
    case SDLK_DOWN:
      return NamedKey::Down;
    case SDLK_PAGEDOWN:
      return NamedKey::PgDn;
    case SDLK_INSERT:
      return NamedKey::Ins;
    case SDLK_DELETE:
      return NamedKey::Del;
    default:
      break;
  }
  // SDLK_F3 gives function_key(3).
  if (key >= SDLK_F1 && key <= SDLK_F10) return function_key(int(key - SDLK_F1) + 1);
  if (num_lock) return std::nullopt;  // the keypad types digits, as text
  switch (key) {
    case SDLK_KP_7:
      return NamedKey::Home;
    case SDLK_KP_8:
      return NamedKey::Up;
    case SDLK_KP_9:
      return NamedKey::PgUp;
    case SDLK_KP_4:
      return NamedKey::Left;
    case SDLK_KP_6:
      return NamedKey::Right;
    case SDLK_KP_1:
      return NamedKey::End;
    case SDLK_KP_2:
      return NamedKey::Down;
    case SDLK_KP_3:
      return NamedKey::PgDn;
    case SDLK_KP_0:
      return NamedKey::Ins;
    case SDLK_KP_PERIOD:
      return NamedKey::Del;
    default:
      return std::nullopt;
  }
}

// The ASCII character of a key's own code (letters, digits and punctuation keys have their
// character as key code), or 0.
uint8_t key_char(SDL_Keycode key) {
  // Keys beyond printable ASCII give 0, so no Ctrl or Alt word is made for them.
  return key >= 0x20 && key < 0x7F ? uint8_t(key) : 0;
}

}  // namespace

WindowCommand window_command(SDL_Keycode key, uint16_t mods) {
  // Either Alt counts here, unlike in window_key_word.
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mods & KMOD_ALT)) {
    return WindowCommand::ToggleFullScreen;
  }
  if (key == SDLK_F11) return WindowCommand::ToggleFullScreen;
  if (key == SDLK_F12) return WindowCommand::Screenshot;
  return WindowCommand::None;
}

std::optional<uint16_t> window_key_word(SDL_Keycode key, uint16_t mods) {
  // KMOD_MODE (AltGr held) cancels Alt, so AltGr with a key is not read as Alt.
  const KeyMods held{.shift = (mods & KMOD_SHIFT) != 0,
                     .ctrl = (mods & KMOD_CTRL) != 0,
                     .alt = (mods & KMOD_ALT) != 0 && !(mods & KMOD_MODE)};
  if (auto named = named_key(key, (mods & KMOD_NUM) != 0)) return named_key_word(*named, held);
  const uint8_t c = key_char(key);
  if (c == 0) return std::nullopt;
  // Left Alt is checked before Ctrl, so it wins when both are held.
  if ((mods & KMOD_LALT) && !(mods & KMOD_MODE)) return alt_key_word(c);
  if (held.ctrl) return ctrl_key_word(c);
  return std::nullopt;
}

void append_text_key_words(std::string_view utf8, std::vector<uint16_t>& out) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  while (!bytes.empty()) {
    // Text holds no escape sequences, so the terminal's decoder reads it character by
    // character.
    const KeyDecode d = decode_key(bytes, true);
    if (d.status == KeyStatus::Key) out.push_back(d.word);
    // A step of 0 would repeat the same bytes forever, so at least one byte is skipped on each
    // pass.
    bytes = bytes.subspan(d.used > 0 ? d.used : 1);
  }
}

}  // namespace qz

#endif
