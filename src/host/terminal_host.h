// The terminal front end: the emulated text screen drawn in the terminal, keys read from
// it, the terminal restored on every way out.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace qz {

// A front end on the controlling terminal, or nullptr with a message in `error`.
std::unique_ptr<Host> make_terminal_host(Machine& m, std::string& error);

}  // namespace qz
