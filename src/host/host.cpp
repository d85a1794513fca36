/*
 * Default output paths every front end shares: console text goes straight to standard output, and
 * screen characters and end-of-run writing go to the run outputs when set.
 */
#include "host/host.h"

#include <cstdio>
#include <string>

#include "host/run_outputs.h"

namespace qz {

void Host::console_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Host::screen_char(uint8_t c) {
  if (outputs) outputs->screen_char(c);
}

void Host::finish(Machine& m) {
  std::string error;
  if (outputs && !outputs->finish(m, error)) std::fprintf(stderr, "qz: %s\n", error.c_str());
}

}  // namespace qz
