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
  const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      t[uint8_t(rows[r][i])] = uint8_t(first[r] + i);
      t[uint8_t(shifted[r][i])] = uint8_t(first[r] + i);
    }
  }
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

uint16_t word(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

}  // namespace

uint16_t key_word_for_char(uint8_t code) {
  if (code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13) {
    // Ctrl-letters carry the scan code of their letter.
    return word(ASCII_SCAN['a' + code - 1], code);
  }
  if (code < 128) return word(ASCII_SCAN[code], code);
  return word(0, code);
}

std::optional<uint16_t> key_word_for_name(std::string_view name) {
  struct Named {
    std::string_view name;
    uint16_t word;
  };
  static constexpr Named NAMED[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},  {"Bksp", 0x0E08}, {"Space", 0x3920},
      {"Home", 0x4700},  {"Up", 0x4800},   {"PgUp", 0x4900}, {"Left", 0x4B00}, {"Right", 0x4D00},
      {"End", 0x4F00},   {"Down", 0x5000}, {"PgDn", 0x5100}, {"Ins", 0x5200},  {"Del", 0x5300},
  };
  for (const auto& n : NAMED) {
    if (n.name == name) return n.word;
  }
  auto number = [](std::string_view digits, int lo, int hi) -> std::optional<int> {
    int v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size() || v < lo || v > hi) {
      return std::nullopt;
    }
    return v;
  };
  if (name.size() >= 2 && name[0] == 'F') {
    if (auto n = number(name.substr(1), 1, 10)) return word(uint8_t(scan::F1 + *n - 1), 0);
  }
  if (name.starts_with("S-F")) {
    if (auto n = number(name.substr(3), 1, 10)) return word(uint8_t(scan::SHIFT_F1 + *n - 1), 0);
  }
  if (name.size() == 6 && name.starts_with("Ctrl-") && name[5] >= 'A' && name[5] <= 'Z') {
    uint8_t code = uint8_t(name[5] - 'A' + 1);
    return word(ASCII_SCAN['a' + code - 1], code);
  }
  if (name.starts_with("code ")) {
    if (auto n = number(name.substr(5), 0, 255)) return word(0, uint8_t(*n));
  }
  return std::nullopt;
}

}  // namespace qz
