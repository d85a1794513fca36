/*
 * Turns key script text into BIOS key words, each with an optional tick delay. parse_key_script
 * walks the text once: braces name a key or set a {wait N} that attaches only to the next key,
 * line ends become Enter, and other bytes are decoded as UTF-8 and mapped to code page 437. The
 * first fault stops the parse, with a message giving a 1-based position.
 */
#include "host/key_script.h"

#include <charconv>

#include "host/keymap.h"
#include "machine/cp437.h"

namespace qz {
namespace {

// Decodes one UTF-8 character at `pos`; nothing for a malformed sequence.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& pos) {
  unsigned char b = static_cast<unsigned char>(text[pos]);
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  // A lead byte with `extra` continuation bytes needs index pos + extra inside the text; adding
  // (extra == 0) lets a one-byte character in the last place pass. Size 3, pos 1, extra 2: 3 >= 3,
  // so the sequence is cut off.
  if (extra < 0 || pos + std::size_t(extra) >= text.size() + (extra == 0)) return std::nullopt;
  // 0x3F >> extra keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four.
  char32_t c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    unsigned char cont = static_cast<unsigned char>(text[pos + i]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (cont & 0x3F);
  }
  pos += std::size_t(extra) + 1;
  return c;
}

}  // namespace

std::optional<std::vector<ScriptKey>> parse_key_script(std::string_view text, std::string& error) {
  std::vector<ScriptKey> keys;
  std::optional<uint32_t> pending_wait;
  auto add = [&](uint16_t word) {
    keys.push_back({word, pending_wait});
    pending_wait.reset();
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '{') {
      // A doubled brace types the brace character itself.
      if (pos + 1 < text.size() && text[pos + 1] == '{') {
        add(key_word_for_char('{'));
        pos += 2;
        continue;
      }
      std::size_t close = text.find('}', pos);
      if (close == std::string_view::npos) {
        error = "key script: '{' without '}' at character " + std::to_string(pos + 1);
        return std::nullopt;
      }
      std::string_view name = text.substr(pos + 1, close - pos - 1);
      pos = close + 1;
      if (name.starts_with("wait ")) {
        std::string_view digits = name.substr(5);
        uint32_t n = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The digits must fill the rest of the name; an empty count, trailing text or a value too
        // large for uint32 is an error.
        if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty()) {
          error = "key script: bad {" + std::string(name) + "}";
          return std::nullopt;
        }
        pending_wait = n;
        continue;
      }
      auto word = key_word_for_name(name);
      if (!word) {
        error = "key script: unknown key {" + std::string(name) + "}";
        return std::nullopt;
      }
      add(*word);
      continue;
    }
    if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      ++pos;  // CR LF is one Enter
      continue;
    }
    if (c == '\n' || c == '\r') {
      add(key_word_for_name("Enter").value());
      ++pos;
      continue;
    }
    std::size_t at = pos;
    auto ch = next_utf8(text, pos);
    if (!ch) {
      error = "key script: malformed UTF-8 at byte " + std::to_string(at + 1);
      return std::nullopt;
    }
    // ASCII passes through as is; any other character needs a code page 437 code, and the range
    // check below rejects anything outside 0-255.
    int code = *ch < 0x80 ? int(*ch) : unicode_to_cp437(*ch);
    if (code < 0 || code > 255) {
      error =
          "key script: character at byte " + std::to_string(at + 1) + " has no code page 437 code";
      return std::nullopt;
    }
    add(key_word_for_char(uint8_t(code)));
  }
  // A {wait N} at the very end has no key to time and is ignored.
  return keys;
}

}  // namespace qz
