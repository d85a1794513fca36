// Single dots and dot blocks through the BIOS write-dot and read-dot services.
#include "graphics/video_primitives.h"
#include "machine/bios_video.h"

namespace qz {
void write_dot(BiosVideo& video, int16_t x, int16_t y, int16_t colour, int16_t size,
               int16_t xor_mode) {
  const Ink ink = pen_ink(video.layout(), colour, xor_mode);
  for (int i = 0; i < dot_points(size); ++i) {
    video.draw_dot(0, uint16_t(x + DOT_BLOCK[i].dx), uint16_t(y + DOT_BLOCK[i].dy), ink.colour,
                   ink.xor_dot);
  }
}

uint8_t read_dot(BiosVideo& video, int16_t x, int16_t y) {
  return video.read_dot(0, uint16_t(x), uint16_t(y));
}

}  // namespace qz
