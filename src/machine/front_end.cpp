/*
 * Sends console text to standard output, flushed at once, and each notice to standard error on its
 * own line.
 */
#include "machine/front_end.h"

#include <cstdio>

namespace qz {

void FrontEnd::console_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void FrontEnd::notice(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace qz
