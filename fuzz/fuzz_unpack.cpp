// Fuzz target: what qzpack does to a file's bytes. Unscrambling and scrambling must be
// exact inverses for any input, and the CR LF conversion must only add CR bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "program/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  qz::unscramble_text(bytes);
  qz::scramble_text(bytes);
  if (!std::equal(bytes.begin(), bytes.end(), data)) std::abort();

  // After the conversion every LF follows a CR, and exactly the bare LFs gained one.
  std::vector<uint8_t> crlf = qz::to_crlf(bytes);
  std::size_t bare = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bare += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
  }
  if (crlf.size() != bytes.size() + bare) std::abort();
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\n' && (i == 0 || crlf[i - 1] != '\r')) std::abort();
  }
  return 0;
}
