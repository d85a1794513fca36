// G: with the x modifier: picture files of the screen memory at B800h, and the screen
// stash in memory.
#pragma once

namespace qz {

struct Interpreter;

// With a file name, saves (s modifier) or loads the picture file of that name; without
// one, stashes or restores the screen.
void transfer_picture(Interpreter& in);
// Stashes (s modifier) the screen memory of the current mode and the text window fields,
// or brings them back.
void stash_screen(Interpreter& in);

}  // namespace qz
