// The qz command: the composition root. It parses the options, builds the machine and the
// front end, runs the lesson and writes the end-of-run outputs once the front end is done.
#pragma once

namespace qz {

// Returns the process exit status: 0 for every run that started, however it ended; 1 for a
// lesson that could not start; 2 for an option error.
int qz_main(int argc, char** argv);

}  // namespace qz
