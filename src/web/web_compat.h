// Included before every source of the browser build (cmake/Web.cmake, -include). The C
// library of emscripten defines PAGE_SIZE as a macro in <limits.h>, which would replace the
// name of the BIOS data area's page size: the macro goes once the header is in, and the
// header's guard keeps it from coming back.
#pragma once

#include <limits.h>

#undef PAGE_SIZE
