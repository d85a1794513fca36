#include "machine/front_end.h"

#include <cstdio>

namespace qz {

void FrontEnd::console_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace qz
