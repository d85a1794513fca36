// R: a remark; nothing is done.
#include "runtime/handlers.h"

namespace qz {

void remark_statement(Interpreter&) {}

}  // namespace qz
