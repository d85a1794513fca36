// The state of F:: the one data file open for random access and the one memory buffer of
// the run.
#pragma once

#include <cstdint>

namespace qz {

struct FileState {
  // The DOS handle of the data file; meaningful while `data_file_open` is set.
  int data_file = 0;
  bool data_file_open = false;
  // The DOS block of the memory buffer (0 while there is none) and the size asked for.
  uint16_t buffer_segment = 0;
  float buffer_size = 0;
};

}  // namespace qz
