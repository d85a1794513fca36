/*
 * Holds the video modes as one constant table and finds a mode by its number with a linear scan;
 * any number missing from the table gets the blank mode, which has no dots. Page size times pages
 * stays within one 64 KiB plane: mode 13 has 0x2000 × 8 = 0x10000, and mode 19's 0xFA00 is 320 ×
 * 200 bytes. The colour plane enable of modes 15 (0x05: planes 0 and 2) and 17 (0x01: plane 0)
 * matches their monochrome and two-colour palettes.
 */
#include "machine/video_modes.h"

namespace qz {
namespace {

using F = VideoFamily;
using P = PaletteKind;

// number, family, width, height, columns, rows, char height, segment, bytes per line,
// page size, pages, palette, colour plane enable, colour adapter mode register.
constexpr VideoMode MODES[] = {
    {0, F::Text, 320, 400, 40, 25, 16, 0xB800, 80, 0x800, 8, P::Colour16, 0x0F, 0x2C},
    {1, F::Text, 320, 400, 40, 25, 16, 0xB800, 80, 0x800, 8, P::Colour16, 0x0F, 0x28},
    {2, F::Text, 640, 400, 80, 25, 16, 0xB800, 160, 0x1000, 8, P::Colour16, 0x0F, 0x2D},
    {3, F::Text, 640, 400, 80, 25, 16, 0xB800, 160, 0x1000, 8, P::Colour16, 0x0F, 0x29},
    {4, F::Cga4, 320, 200, 40, 25, 8, 0xB800, 80, 0x4000, 1, P::CgaPalette1, 0x0F, 0x2A},
    {5, F::Cga4, 320, 200, 40, 25, 8, 0xB800, 80, 0x4000, 1, P::CgaMode5, 0x0F, 0x2E},
    {6, F::Cga2, 640, 200, 80, 25, 8, 0xB800, 80, 0x4000, 1, P::TwoColour, 0x0F, 0x1E},
    {7, F::Text, 640, 400, 80, 25, 16, 0xB000, 160, 0x1000, 8, P::Mono, 0x0F, 0x29},
    {13, F::Planar, 320, 200, 40, 25, 8, 0xA000, 40, 0x2000, 8, P::Colour16, 0x0F, 0x29},
    {14, F::Planar, 640, 200, 80, 25, 8, 0xA000, 80, 0x4000, 4, P::Colour16, 0x0F, 0x29},
    {15, F::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 0x8000, 2, P::MonoGraphics, 0x05, 0x29},
    {16, F::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 0x8000, 2, P::Colour16, 0x0F, 0x29},
    {17, F::Planar, 640, 480, 80, 30, 16, 0xA000, 80, 0xA000, 1, P::TwoColour, 0x01, 0x29},
    {18, F::Planar, 640, 480, 80, 30, 16, 0xA000, 80, 0xA000, 1, P::Colour16, 0x0F, 0x29},
    {19, F::Linear256, 320, 200, 40, 25, 8, 0xA000, 320, 0xFA00, 1, P::Identity256, 0x0F, 0x29},
};

// Numbers 8 to 12 and anything above 19 land here, and pixel_layout gives its Blank family no
// dots.
constexpr VideoMode BLANK_MODE = {0xFF,   F::Blank, 640,    200, 80,          25,   8,
                                  0xA000, 80,       0x4000, 1,   P::Colour16, 0x0F, 0x29};

}  // namespace

// The result refers to static data, so Vga keeps it as a pointer in mode_ across calls.
const VideoMode& find_video_mode(uint8_t number) {
  for (const VideoMode& mode : MODES) {
    if (mode.number == number) return mode;
  }
  return BLANK_MODE;
}

}  // namespace qz
