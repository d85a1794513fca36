// Single dots and dot blocks through the BIOS write-dot and read-dot services.
#include "graphics/video_primitives.h"
#include "machine/machine.h"

namespace qz {
namespace {

// The points of a 3x3 block around (0, 0) in the order they are written: the first one
// alone is a dot of size 1, the first four a 2x2 block.
struct Offset {
  int8_t dx, dy;
};
constexpr Offset BLOCK_POINTS[9] = {{0, 0},   {1, 0},  {1, 1},  {0, 1}, {0, -1},
                                    {-1, -1}, {-1, 0}, {-1, 1}, {1, -1}};

}  // namespace

void write_dot(Machine& m, int16_t x, int16_t y, int16_t colour, int16_t size, int16_t xor_mode) {
  const uint8_t s = uint8_t(size);
  if (s == 0) return;
  const int count = s == 1 ? 1 : s == 2 ? 4 : 9;
  // Bit 7 of the BIOS colour asks for XOR.
  const uint8_t bios_colour = uint8_t(colour | xor_mode);
  for (int i = 0; i < count; ++i) {
    m.video_write_dot(0, uint16_t(x + BLOCK_POINTS[i].dx), uint16_t(y + BLOCK_POINTS[i].dy),
                      bios_colour);
  }
}

uint8_t read_dot(Machine& m, int16_t x, int16_t y) {
  return m.video_read_dot(0, uint16_t(x), uint16_t(y));
}

}  // namespace qz
