// G: with the x modifier: picture files of the screen memory at B800h, and the screen
// stash in memory.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// The bytes of segment B800h that hold the screen of a video mode: the cells of a text
// mode's page there (2000 or 4000), and the whole of the colour-graphics memory (16384) for
// every other mode number.
uint16_t text_page_bytes(int16_t mode);

// With a file name, saves (s modifier) or loads the picture file of that name; without
// one, stashes or restores the screen.
void transfer_picture(Interpreter& in);
// Stashes (s modifier) the screen memory of the current mode and the text window fields,
// or brings them back.
void stash_screen(Interpreter& in);

}  // namespace qz
