// Counts the heap allocations of the unit test binary, which replaces the global operator
// new with a counting one, for tests that check that a path allocates nothing.
#pragma once

#include <cstdint>

namespace qz::test {

// Allocations through operator new (and new[]) since the binary started.
uint64_t allocation_count();

}  // namespace qz::test
