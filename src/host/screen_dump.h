// The shown display page as UTF-8 text, one line per row, trailing blanks removed.
#pragma once

#include <string>

namespace qz {

class Machine;

std::string screen_dump_text(const Machine& m);

}  // namespace qz
