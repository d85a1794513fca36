#include "host/web_keys.h"

#include <span>

#include "host/keymap.h"
#include "host/terminal_keys.h"

namespace qz {
namespace {

std::optional<NamedKey> named_key(std::string_view key) {
  struct Named {
    std::string_view name;
    NamedKey key;
  };
  // The key values of the UI Events standard (and "Esc", "Del", "Up"... of older browsers).
  static constexpr Named NAMED[] = {
      {"Enter", NamedKey::Enter},
      {"Escape", NamedKey::Esc},
      {"Esc", NamedKey::Esc},
      {"Tab", NamedKey::Tab},
      {"Backspace", NamedKey::Backspace},
      {"Home", NamedKey::Home},
      {"ArrowUp", NamedKey::Up},
      {"Up", NamedKey::Up},
      {"PageUp", NamedKey::PgUp},
      {"ArrowLeft", NamedKey::Left},
      {"Left", NamedKey::Left},
      {"ArrowRight", NamedKey::Right},
      {"Right", NamedKey::Right},
      {"End", NamedKey::End},
      {"ArrowDown", NamedKey::Down},
      {"Down", NamedKey::Down},
      {"PageDown", NamedKey::PgDn},
      {"Insert", NamedKey::Ins},
      {"Delete", NamedKey::Del},
      {"Del", NamedKey::Del},
  };
  for (const Named& n : NAMED) {
    if (n.name == key) return n.key;
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return function_key(n);
  }
  return std::nullopt;
}

// The ASCII character of a physical key of the main block on a US keyboard (unshifted),
// or 0.
uint8_t physical_char(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return uint8_t(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return uint8_t(code[5]);
  }
  struct Punctuation {
    std::string_view code;
    char c;
  };
  static constexpr Punctuation PUNCTUATION[] = {
      {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
      {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
      {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
  };
  for (const Punctuation& p : PUNCTUATION) {
    if (p.code == code) return uint8_t(p.c);
  }
  return 0;
}

// The key value is one character (one UTF-8 sequence), not a name.
bool is_character(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = uint8_t(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return key.size() == length;
}

}  // namespace

std::optional<uint16_t> web_key_word(const WebKeyEvent& e) {
  if (e.meta) return std::nullopt;
  // AltGr types the layout's characters: its Ctrl and Alt (as some systems report them
  // with it) are no modifiers of the PC's.
  const bool ctrl = e.ctrl && !e.alt_graph;
  const bool alt = e.alt && !e.alt_graph;
  if (auto named = named_key(e.key)) {
    return named_key_word(*named, {.shift = e.shift, .ctrl = ctrl, .alt = alt});
  }
  if (!is_character(e.key)) return std::nullopt;
  if (alt || ctrl) {
    // The PC keyboard knows the key, not the layout's character: the physical key decides,
    // or the character itself when the browser names no key.
    uint8_t c = physical_char(e.code);
    if (c == 0 && uint8_t(e.key[0]) < 0x80) c = uint8_t(e.key[0]);
    if (c == 0) return std::nullopt;
    return alt ? alt_key_word(c) : ctrl_key_word(c);
  }
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(e.key.data()), e.key.size());
  const KeyDecode d = decode_key(bytes, true);
  if (d.status != KeyStatus::Key || d.used != bytes.size()) return std::nullopt;
  return d.word;
}

}  // namespace qz
