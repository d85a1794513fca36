// Turns the bytes a terminal sends for key presses into BIOS key words: plain characters,
// control characters, UTF-8, and the escape sequences of cursor and function keys (xterm,
// VT220, rxvt and Linux console flavours).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz {

enum class KeyStatus {
  Key,       // `used` bytes make the key `word`
  Skip,      // `used` bytes make nothing the PC keyboard has (unknown sequence, bad UTF-8)
  NeedMore,  // the bytes are the start of something longer: wait for more, or time out
};

struct KeyDecode {
  KeyStatus status = KeyStatus::NeedMore;
  uint16_t word = 0;
  std::size_t used = 0;
};

// Decodes the first key in `bytes`. With `timed_out`, no more bytes are coming soon, so an
// incomplete sequence is taken for what it starts with (a lone ESC is the Escape key).
KeyDecode decode_key(std::span<const uint8_t> bytes, bool timed_out);

// Time after a lone ESC before it counts as the Escape key rather than the start of an
// escape sequence.
inline constexpr uint64_t ESCAPE_TIMEOUT_MICROS = 50'000;

// Holds bytes between reads so that sequences split across reads decode as one key.
class KeyDecoder {
 public:
  void feed(std::span<const uint8_t> bytes) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
  }
  // Appends the word of every complete key to `out` and keeps an incomplete tail, unless
  // `timed_out`, when everything held is decoded.
  void drain(std::vector<uint16_t>& out, bool timed_out);
  // True when bytes of an incomplete sequence are held.
  bool holding() const { return !held_.empty(); }

 private:
  std::vector<uint8_t> held_;
};

}  // namespace qz
