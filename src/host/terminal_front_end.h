// The terminal front end: the emulated text screen drawn in the terminal, keys read from
// it, the terminal restored on every way out.
#pragma once

#include <memory>
#include <string>

#include "machine/front_end.h"

namespace qz {

// A front end on the controlling terminal, or nullptr with a message in `error`.
std::unique_ptr<FrontEnd> make_terminal_front_end(Machine& m, std::string& error);

}  // namespace qz
