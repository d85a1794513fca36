/*
 * Gives no terminal host: each call sets `error` and returns nullptr.
 */
#include "host/terminal_host.h"

namespace qz {

std::unique_ptr<Host> make_terminal_host(Machine&, std::string& error) {
  error = "the terminal front end is not available in this build";
  return nullptr;
}

}  // namespace qz
