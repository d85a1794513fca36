// The video modes the emulated display adapter knows: for each BIOS mode number its
// resolution, memory layout, page size, character cell and default palette. Everything that
// lays out or draws video memory takes its geometry from here, never from the BIOS data
// area (which programs may overwrite).
#pragma once

#include <cstdint>

namespace qz {

// How a mode keeps its picture in video memory.
enum class VideoFamily : uint8_t {
  Text,       // character and attribute words at B800h (B000h in mode 7)
  Cga4,       // 2 bits per pixel at B800h, even lines from 0, odd lines from 2000h
  Cga2,       // 1 bit per pixel, the same interleave
  Planar,     // four bit planes behind the A000h window, through the adapter's registers
  Linear256,  // one byte per pixel at A000h
  Blank,      // a mode number the adapter does not have: no picture, characters only
};

// The palette a mode starts with.
enum class PaletteKind : uint8_t {
  Colour16,      // the sixteen standard colours
  Mono,          // monochrome text: normal, bright, black
  MonoGraphics,  // the monochrome graphics mode: planes 0 and 2, normal and bright
  CgaPalette1,   // black, light cyan, light magenta, white
  CgaMode5,      // black, light cyan, light red, white
  TwoColour,     // black and white
  Identity256,   // every value its own colour register
};

struct VideoMode {
  uint8_t number;
  VideoFamily family;
  uint16_t width, height;  // pixels; text modes: columns x 8 by rows x char_height
  uint8_t columns, rows, char_height;
  uint16_t segment;         // where the CPU sees the memory
  uint16_t bytes_per_line;  // graphics: bytes of one pixel line (of one plane)
  uint32_t page_size;       // bytes per display page (per plane in the planar modes)
  uint8_t pages;
  PaletteKind palette;
  uint8_t colour_plane_enable;  // planes that make up a pixel (planar modes)
  uint8_t cga_mode_control;     // what the BIOS keeps as the colour adapter's mode register

  bool is_text() const { return family == VideoFamily::Text; }
  bool is_planar() const { return family == VideoFamily::Planar; }
};

// The mode of a BIOS mode number (bit 7, the keep-memory flag, already removed). A number the
// adapter does not have gives a blank 80 x 25 mode without a picture.
const VideoMode& find_video_mode(uint8_t number);

}  // namespace qz
