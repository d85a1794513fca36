#include "host/terminal_keys.h"

#include <array>
#include <optional>

#include "host/keymap.h"
#include "machine/cp437.h"

namespace qz {
namespace {

constexpr uint16_t word(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

constexpr uint16_t ESCAPE = 0x011B;
constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t BACKSPACE = 0x0E08;
constexpr uint16_t TAB = 0x0F09;
constexpr uint16_t SHIFT_TAB = 0x0F00;

// Longest escape sequence accepted; anything longer is noise and dropped.
constexpr std::size_t MAX_SEQUENCE = 32;

KeyDecode key(uint16_t w, std::size_t used) {
  return {KeyStatus::Key, w, used};
}
KeyDecode skip(std::size_t used) {
  return {KeyStatus::Skip, 0, used};
}
KeyDecode need_more() {
  return {KeyStatus::NeedMore, 0, 0};
}

// A single byte below 0x80 as the PC key that makes it.
uint16_t ascii_word(uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F:
      return BACKSPACE;  // terminals send either for Backspace
    case 0x09:
      return TAB;
    case 0x0D:
      return ENTER;
    case 0x00:  // Ctrl-2 / Ctrl-@
    case 0x1C:  // Ctrl-backslash
    case 0x1D:  // Ctrl-]
    case 0x1E:  // Ctrl-^ (Ctrl-6)
    case 0x1F:  // Ctrl-_ (Ctrl-minus)
      return *ctrl_key_word(uint8_t(b | 0x40));
    default:
      return key_word_for_char(b);
  }
}

// Modifier bits of an xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl).
KeyMods mods_from(int param) {
  int bits = param > 1 ? param - 1 : 0;
  return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

// The key of a final letter shared by CSI and SS3 sequences (arrows, Home, End, F1-F4).
std::optional<uint16_t> letter_key(uint8_t final, KeyMods m) {
  switch (final) {
    case 'A':
      return named_key_word(NamedKey::Up, m);
    case 'B':
      return named_key_word(NamedKey::Down, m);
    case 'C':
      return named_key_word(NamedKey::Right, m);
    case 'D':
      return named_key_word(NamedKey::Left, m);
    case 'H':
      return named_key_word(NamedKey::Home, m);
    case 'F':
      return named_key_word(NamedKey::End, m);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return named_key_word(function_key(final - 'P' + 1), m);
    default:
      return std::nullopt;
  }
}

// The key of a "CSI n ~" sequence.
std::optional<uint16_t> tilde_key(int n, KeyMods m) {
  switch (n) {
    case 1:
    case 7:
      return named_key_word(NamedKey::Home, m);
    case 2:
      return named_key_word(NamedKey::Ins, m);
    case 3:
      return named_key_word(NamedKey::Del, m);
    case 4:
    case 8:
      return named_key_word(NamedKey::End, m);
    case 5:
      return named_key_word(NamedKey::PgUp, m);
    case 6:
      return named_key_word(NamedKey::PgDn, m);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return named_key_word(function_key(n - 10), m);
  if (n >= 17 && n <= 21) return named_key_word(function_key(n - 11), m);
  // Shifted function keys as the Linux console and rxvt send them (F11 and up); the PC
  // keyboard these programs knew had no F11 or F12, so 23 and 24 are Shift-F1 and F2.
  static constexpr std::array<int, 10> SHIFTED = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < SHIFTED.size(); ++i) {
    if (SHIFTED[i] == n) {
      KeyMods shifted = m;
      shifted.shift = true;
      return named_key_word(function_key(int(i) + 1), shifted);
    }
  }
  return std::nullopt;
}

// Parses the numeric parameters of a sequence ("15;2"); missing ones are 0.
std::array<int, 2> parse_params(std::span<const uint8_t> p) {
  std::array<int, 2> out{0, 0};
  std::size_t index = 0;
  for (uint8_t b : p) {
    if (b == ';') {
      if (++index >= out.size()) break;
    } else if (b >= '0' && b <= '9') {
      if (out[index] < 10000) out[index] = out[index] * 10 + (b - '0');
    }
  }
  return out;
}

// After ESC [.
KeyDecode decode_csi(std::span<const uint8_t> bytes, bool timed_out) {
  // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() == 3) return timed_out ? key(ESCAPE, 1) : need_more();
    uint8_t c = bytes[3];
    if (c >= 'A' && c <= 'E') return key(named_key_word(function_key(c - 'A' + 1)), 4);
    return skip(4);
  }
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
  std::size_t params_end = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
  if (i >= bytes.size()) {
    if (timed_out) return key(ESCAPE, 1);
    if (bytes.size() > MAX_SEQUENCE) return skip(bytes.size());
    return need_more();
  }
  uint8_t final = bytes[i];
  if (final < 0x40 || final > 0x7E) return skip(i);  // broken off by another byte
  std::size_t used = i + 1;
  auto params = bytes.subspan(2, params_end - 2);
  // Private parameters (<, =, >, ?) belong to reports, not keys.
  if (!params.empty() && params[0] >= 0x3C) return skip(used);
  if (params_end != i) return skip(used);
  auto [p1, p2] = parse_params(params);
  KeyMods m = mods_from(p2);
  if (final == '~') {
    if (auto w = tilde_key(p1, m)) return key(*w, used);
    return skip(used);
  }
  if (final == 'Z') return key(SHIFT_TAB, used);
  if (auto w = letter_key(final, m)) return key(*w, used);
  return skip(used);
}

// After ESC O: SS3 keys (application cursor keys, F1-F4, the application keypad).
KeyDecode decode_ss3(std::span<const uint8_t> bytes, bool timed_out) {
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i < MAX_SEQUENCE) ++i;
  if (i >= bytes.size()) return timed_out ? key(ESCAPE, 1) : need_more();
  uint8_t final = bytes[i];
  std::size_t used = i + 1;
  KeyMods m = mods_from(parse_params(bytes.subspan(2, i - 2))[0]);
  if (auto w = letter_key(final, m)) return key(*w, used);
  if (final == 'M') return key(ENTER, used);
  if (final >= 'p' && final <= 'y') return key(key_word_for_char(uint8_t('0' + final - 'p')), used);
  switch (final) {
    case 'j':
      return key(key_word_for_char('*'), used);
    case 'k':
      return key(key_word_for_char('+'), used);
    case 'm':
      return key(key_word_for_char('-'), used);
    case 'n':
      return key(key_word_for_char('.'), used);
    case 'o':
      return key(key_word_for_char('/'), used);
    default:
      return skip(used);
  }
}

KeyDecode decode_escape(std::span<const uint8_t> bytes, bool timed_out) {
  if (bytes.size() == 1) return timed_out ? key(ESCAPE, 1) : need_more();
  uint8_t c = bytes[1];
  if (c == '[') return decode_csi(bytes, timed_out);
  if (c == 'O') return decode_ss3(bytes, timed_out);
  // ESC before a letter or digit is how terminals send Alt with that key.
  if (auto w = alt_key_word(c)) return key(*w, 2);
  return key(ESCAPE, 1);
}

KeyDecode decode_utf8(std::span<const uint8_t> bytes, bool timed_out) {
  uint8_t lead = bytes[0];
  std::size_t length;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return skip(1);  // a stray continuation byte or an impossible lead byte
  }
  std::size_t i = 1;
  for (; i < length && i < bytes.size(); ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return skip(i);
    c = (c << 6) | (bytes[i] & 0x3F);
  }
  if (i < length) return timed_out ? skip(i) : need_more();
  int code = unicode_to_cp437(c);
  if (code < 0) return skip(length);
  return key(code < 0x80 ? ascii_word(uint8_t(code)) : word(0, uint8_t(code)), length);
}

}  // namespace

KeyDecode decode_key(std::span<const uint8_t> bytes, bool timed_out) {
  if (bytes.empty()) return need_more();
  uint8_t b = bytes[0];
  if (b == 0x1B) return decode_escape(bytes, timed_out);
  if (b < 0x80) return key(ascii_word(b), 1);
  return decode_utf8(bytes, timed_out);
}

void KeyDecoder::drain(std::vector<uint16_t>& out, bool timed_out) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    KeyDecode d = decode_key(std::span(held_).subspan(pos), timed_out);
    if (d.status == KeyStatus::NeedMore) break;
    if (d.status == KeyStatus::Key) out.push_back(d.word);
    pos += d.used;
  }
  held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(pos));
}

}  // namespace qz
