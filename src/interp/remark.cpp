// R: a remark; nothing is done.
#include "interp/handlers.h"

namespace qz {

void remark_statement(Interpreter&) {}

}  // namespace qz
