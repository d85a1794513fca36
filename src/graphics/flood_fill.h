// Flood fill: the 4-connected region of one colour around a point, within the screen.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// Fills the region of the colour of dot (x, y) that the dot reaches through dots of that
// colour sharing an edge, with single dots of `colour` (never XOR, whatever the pen says;
// bit 7 of the colour is passed to the BIOS as it is). Each dot of the region is written
// once; a colour that the display stores as the region's own colour changes nothing, and a
// start point off the screen fills nothing. `fill_target` of the GraphicsState is set to
// the region's colour.
void flood_fill(Interpreter& in, int16_t x, int16_t y, int16_t colour);

}  // namespace qz
