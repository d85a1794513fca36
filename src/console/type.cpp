// T: types its text and a carriage return, and lets ":" lines continue it.
#include "console/screen.h"
#include "interp/handlers.h"
#include "interp/interpreter.h"

namespace qz {

void type_text(Interpreter& in) {
  const uint8_t* line = in.line();
  while (line[in.cursor] != 0) put_char(in, line[in.cursor++]);
  put_char(in, 13);
  in.continuation = true;
}

}  // namespace qz
