// The qz command: options, the front end, the run and its end-of-run outputs.
#pragma once

namespace qz {

// Returns the process exit status: 0 for every run, 2 for an option error.
int qz_main(int argc, char** argv);

}  // namespace qz
