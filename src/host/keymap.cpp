/*
 * Builds at compile time the tables that turn characters and key names into BIOS key words, scan
 * code high and character low. Characters take the scan code of their key from an ASCII table laid
 * out from the four US keyboard rows. Named keys index a table of plain, Shift, Ctrl and Alt words
 * by NamedKey. key_word_for_name maps script names onto both tables.
 */
#include "host/keymap.h"

#include <array>
#include <charconv>
#include <string>

namespace qz {
namespace {

// Scan codes of the printable ASCII characters on a US keyboard, shifted or not.
constexpr std::array<uint8_t, 128> make_ascii_scan_codes() {
  std::array<uint8_t, 128> t{};
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  // Scan code of the first key in each row; each later character in a row is one more, so 'q' is
  // 0x10 and 'w' 0x11.
  const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      t[uint8_t(rows[r][i])] = uint8_t(first[r] + i);
      t[uint8_t(shifted[r][i])] = uint8_t(first[r] + i);
    }
  }
  // Keys outside the four rows and control characters: both CR and LF take the Enter key's scan
  // code, and DEL (127) takes Backspace's.
  t['\\'] = t['|'] = 0x2B;
  t[' '] = 0x39;
  t[27] = 0x01;
  t[8] = 0x0E;
  t[9] = 0x0F;
  t[13] = 0x1C;
  t[10] = 0x1C;
  t[127] = 0x0E;
  return t;
}
constexpr auto ASCII_SCAN = make_ascii_scan_codes();

constexpr uint16_t word(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

// The words of one named key: plain, and with Shift, Ctrl and Alt (0: as plain).
struct NamedKeyWords {
  uint16_t plain, shift, ctrl, alt;
};

constexpr std::array<NamedKeyWords, 24> make_named_key_words() {
  std::array<NamedKeyWords, 24> t{};
  // Each NamedKey value is its own index, so the array holds all 24 enumerators; a zero entry
  // makes named_key_word fall back to the plain word.
  auto set = [&t](NamedKey k, NamedKeyWords w) { t[std::size_t(k)] = w; };
  set(NamedKey::Enter, {0x1C0D, 0, 0x1C0A, 0});
  set(NamedKey::Esc, {0x011B, 0, 0, 0});
  set(NamedKey::Tab, {0x0F09, 0x0F00, 0, 0});
  set(NamedKey::Backspace, {0x0E08, 0, 0x0E7F, 0});
  for (int n = 1; n <= 10; ++n) {
    // Function key n sits at offset n-1 from each base scan code: Ctrl-F3 is 0x5E + 2 = 0x60, with
    // character 0.
    const uint8_t i = uint8_t(n - 1);
    set(function_key(n), {word(uint8_t(scan::F1 + i), 0), word(uint8_t(scan::SHIFT_F1 + i), 0),
                          word(uint8_t(scan::CTRL_F1 + i), 0), word(uint8_t(scan::ALT_F1 + i), 0)});
  }
  set(NamedKey::Home, {word(scan::HOME, 0), 0, 0x7700, 0});
  set(NamedKey::Up, {word(scan::UP, 0), 0, 0, 0});
  set(NamedKey::PgUp, {word(scan::PG_UP, 0), 0, 0x8400, 0});
  set(NamedKey::Left, {word(scan::LEFT, 0), 0, 0x7300, 0});
  set(NamedKey::Right, {word(scan::RIGHT, 0), 0, 0x7400, 0});
  set(NamedKey::End, {word(scan::END, 0), 0, 0x7500, 0});
  set(NamedKey::Down, {word(scan::DOWN, 0), 0, 0, 0});
  set(NamedKey::PgDn, {word(scan::PG_DN, 0), 0, 0x7600, 0});
  set(NamedKey::Ins, {word(scan::INS, 0), 0, 0, 0});
  set(NamedKey::Del, {word(scan::DEL, 0), 0, 0, 0});
  return t;
}
constexpr auto NAMED_KEY_WORDS = make_named_key_words();

}  // namespace

uint16_t key_word_for_char(uint8_t code) {
  // Codes 8, 9 and 13 have keys of their own (Backspace, Tab, Enter), so they skip the Ctrl-letter
  // rule and use the table. Code 3 takes the scan code of 'c', giving 0x2E03.
  if (code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13) {
    // Ctrl-letters carry the scan code of their letter.
    return word(ASCII_SCAN['a' + code - 1], code);
  }
  // Codes below 128 that have no entry in the table get scan code 0.
  if (code < 128) return word(ASCII_SCAN[code], code);
  return word(0, code);
}

uint16_t named_key_word(NamedKey key, KeyMods mods) {
  const NamedKeyWords& w = NAMED_KEY_WORDS[std::size_t(key)];
  if (mods.alt && w.alt) return w.alt;
  if (mods.ctrl && w.ctrl) return w.ctrl;
  if (mods.shift && w.shift) return w.shift;
  return w.plain;
}

std::optional<uint16_t> ctrl_key_word(uint8_t ascii) {
  // Lower case is folded first, so Ctrl-c and Ctrl-C both give 0x2E03.
  if (ascii >= 'a' && ascii <= 'z') ascii = uint8_t(ascii - 'a' + 'A');
  if (ascii >= 'A' && ascii <= 'Z') {
    const uint8_t code = uint8_t(ascii - 'A' + 1);
    return word(ASCII_SCAN['a' + code - 1], code);
  }
  switch (ascii) {
    case '2':
    case '@':
      return word(0x03, 0x00);
    case '[':
      return word(0x1A, 0x1B);
    case '\\':
      return word(0x2B, 0x1C);
    case ']':
      return word(0x1B, 0x1D);
    case '6':
    case '^':
      return word(0x07, 0x1E);
    case '-':
    case '_':
      return word(0x0C, 0x1F);
    default:
      return std::nullopt;
  }
}

std::optional<uint16_t> alt_key_word(uint8_t ascii) {
  if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z')) {
    // ASCII_SCAN holds the same scan code for both cases, so Alt-a and Alt-A give the same word.
    return word(ASCII_SCAN[ascii], 0);
  }
  // Digits 1 to 9 map in order onto 0x78-0x80: Alt-5 is 0x78 + 4 = 0x7C.
  if (ascii >= '1' && ascii <= '9') return word(uint8_t(0x78 + (ascii - '1')), 0);
  if (ascii == '0') return word(0x81, 0);
  if (ascii == '-') return word(0x82, 0);
  if (ascii == '=') return word(0x83, 0);
  return std::nullopt;
}

std::optional<uint16_t> key_word_for_name(std::string_view name) {
  struct Named {
    std::string_view name;
    NamedKey key;
  };
  static constexpr Named NAMED[] = {
      {"Enter", NamedKey::Enter},    {"Esc", NamedKey::Esc},   {"Tab", NamedKey::Tab},
      {"Bksp", NamedKey::Backspace}, {"Home", NamedKey::Home}, {"Up", NamedKey::Up},
      {"PgUp", NamedKey::PgUp},      {"Left", NamedKey::Left}, {"Right", NamedKey::Right},
      {"End", NamedKey::End},        {"Down", NamedKey::Down}, {"PgDn", NamedKey::PgDn},
      {"Ins", NamedKey::Ins},        {"Del", NamedKey::Del},
  };
  for (const auto& n : NAMED) {
    if (n.name == name) return named_key_word(n.key);
  }
  if (name == "Space") return key_word_for_char(' ');
  auto number = [](std::string_view digits, int lo, int hi) -> std::optional<int> {
    int v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size() || v < lo || v > hi) {
      return std::nullopt;
    }
    return v;
  };
  // Only F followed by exactly 1 to 10 matches; F0, F11 or F1x fail the number check and fall
  // through to the later forms.
  if (name.size() >= 2 && name[0] == 'F') {
    if (auto n = number(name.substr(1), 1, 10)) return named_key_word(function_key(*n));
  }
  if (name.starts_with("S-F")) {
    if (auto n = number(name.substr(3), 1, 10)) {
      return named_key_word(function_key(*n), {.shift = true});
    }
  }
  if (name.size() == 6 && name.starts_with("Ctrl-") && name[5] >= 'A' && name[5] <= 'Z') {
    return ctrl_key_word(uint8_t(name[5]));
  }
  if (name.starts_with("code ")) {
    // {code N} gives character N with scan code 0, the form key_script_token writes for a
    // character carried on another key's scan code.
    if (auto n = number(name.substr(5), 0, 255)) return word(0, uint8_t(*n));
  }
  return std::nullopt;
}

}  // namespace qz
