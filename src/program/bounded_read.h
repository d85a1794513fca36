// Reading the whole of a file the user named (a program source, a key script) with a bound:
// the file may be a device or a pipe that never ends (/dev/zero), so its size is never taken
// from the file system, and at most one byte past the bound is read.
#pragma once

#include <cstddef>
#include <string>

namespace qz {

enum class BoundedRead {
  Read,      // the whole file is in `text`
  TooLarge,  // it holds more than the bound
  Failed,    // it cannot be opened or read: the errno is in `error`
};

BoundedRead read_bounded(const std::string& path, std::size_t limit, std::string& text, int& error);

}  // namespace qz
