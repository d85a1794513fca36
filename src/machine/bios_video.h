// The machine's display: the display adapter, the video mode and display page the BIOS keeps,
// the characters drawn in graphics modes, the BIOS video services (10h) and the count of
// changes that tells front ends when to redraw.
//
// Video memory changes in three ways, and each is counted: the services count their own
// changes, the CPU's writes through the memory accessors are counted by Memory, and drawing
// that writes the dots directly (many at once, through a VideoSurface) announces itself,
// with a VideoDrawing or by calling changed().
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "machine/bios_data.h"
#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/video_layout.h"
#include "machine/video_modes.h"
#include "machine/video_surface.h"

namespace qz {

struct CursorInfo {
  uint8_t row = 0, col = 0;
  uint8_t start_line = 6, end_line = 7;
};

// What a character written in a graphics mode is: text, or a mark drawn as a character.
enum class CharKind : uint8_t { Text, Mark };

class BiosVideo {
 public:
  // Starts in mode 3 (80 x 25 colour text).
  explicit BiosVideo(Memory& memory);
  BiosVideo(const BiosVideo&) = delete;
  BiosVideo& operator=(const BiosVideo&) = delete;

  // --- the services ---------------------------------------------------------------------
  // Sets a mode (bit 7 set: without clearing video memory). The display memory, registers,
  // palette and colour registers take the mode's defaults. A number the adapter does not have
  // gives a blank screen that keeps only the characters written to it.
  void set_mode(uint8_t mode);
  void set_cursor_shape(uint8_t start_line, uint8_t end_line);
  void set_cursor(uint8_t page, uint8_t row, uint8_t col);
  CursorInfo get_cursor(uint8_t page) const;
  void set_page(uint8_t page);
  // Scroll the window of the shown page up (06h) or down (07h); lines 0 clears it.
  void scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  // Write a character and attribute at the page's cursor, `count` times (09h). Graphics
  // modes draw the glyph (8, 14 or 16 lines by the mode) in the attribute's colour on colour
  // 0, or XOR it onto the screen when bit 7 of the attribute is set (mode 19 takes the whole
  // byte as the colour). Modes 4 to 6 take the codes 128-255 from the table interrupt vector
  // 1Fh points to, or from the machine's own font while that vector is 0.
  // A graphics mode of one page (4 to 6, 17 to 19) draws on it whatever page is given, at
  // the cursor of the page given.
  // A Mark (the software cursor) is drawn as the character is but is not a character of the
  // screen's text.
  void write_char(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count,
                  CharKind kind = CharKind::Text);
  // Text modes: writes `chars`, all in attribute `attr`, into successive cells of the page
  // from (row, col) on, as write_char would write them one by one with the cursor moved a
  // cell on each time (cells past the screen's last are not written), but without moving
  // the cursor. Other modes ignore it.
  void write_text(uint8_t page, uint8_t row, uint8_t col, std::span<const uint8_t> chars,
                  uint8_t attr);
  // Teletype output (0Eh) on the shown page: control codes 7, 8, 10 and 13 act, others are
  // drawn (in `colour` in graphics modes), and the screen scrolls up at its bottom.
  void teletype(uint8_t ch, uint8_t colour = 7);
  // Write a dot (0Ch) and read one (0Dh), in graphics modes; points outside the screen are
  // not drawn and read as 0. Bit 7 of the colour XORs the dot onto the screen, except in
  // mode 19, whose byte is all colour; each mode keeps the low bits of the colour it has.
  void write_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour);
  // The same dot with the XOR asked for apart from the colour, as drawing that has its own
  // XOR flag asks for it: in mode 19 the whole byte is the colour either way.
  void draw_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour, bool xor_dot);
  uint8_t read_dot(uint8_t page, uint16_t x, uint16_t y);
  // Background and border colour (0Bh, BH 0): the border in text modes; in graphics modes
  // also palette register 0 (in modes 4 and 5 bit 4 brightens colours 1 to 3; mode 19 has
  // only the border). The palette of modes 4 and 5 (0Bh, BH 1).
  void set_background(uint8_t colour);
  void select_cga_palette(uint8_t palette);
  // Palette registers 0-15 (10h, 00h), overscan (10h, 01h) and colour registers (10h, 10h).
  void set_palette_register(uint8_t reg, uint8_t value);
  void set_overscan(uint8_t colour);
  void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

  // --- the state ------------------------------------------------------------------------
  // The mode as set (a number the adapter does not have included) and its geometry.
  uint8_t mode() const { return mode_number_; }
  const VideoMode& mode_info() const { return *mode_; }
  bool is_text() const { return mode_->is_text(); }
  int columns() const { return mode_->columns; }
  int rows() const { return mode_->rows; }
  int char_height() const { return mode_->char_height; }
  uint8_t page() const { return page_; }
  int pages() const { return mode_->pages; }
  // The characters the character service drew in graphics modes, every page, 80 x 30 cells
  // each: a screen kept aside and brought back takes them along with its pixels.
  using GraphicsChars = std::array<uint8_t, 8 * 30 * 80>;
  const GraphicsChars& graphics_chars() const { return graphics_chars_; }
  void restore_graphics_chars(const GraphicsChars& chars) {
    graphics_chars_ = chars;
    changed();
  }
  // The character and attribute shown in a cell of a page. Graphics modes: the character
  // the character service last drew there (attribute 7) while the cell's dots still show
  // its glyph (its dots, and no others, in one colour); 0 once they no longer do (drawn
  // over, XORed away), and for the software cursor, which is no text.
  std::pair<uint8_t, uint8_t> cell(uint8_t page, int row, int col) const;

  // --- the dots -------------------------------------------------------------------------
  // Where the current mode's dots lie (none in the text and blank modes).
  const PixelLayout& layout() const { return layout_; }
  // The dots of a page of the current mode, or of a page of another layout (page numbers
  // wrap around the layout's pages), for reading and for drawing many dots at once; who
  // writes through a surface announces it (changed(), or a VideoDrawing).
  VideoSurface surface(uint8_t page) const { return surface(layout_, page); }
  VideoSurface surface(const PixelLayout& layout, uint8_t page) const;
  // The dots the display shows: the page at the adapter's start address in the planar modes.
  VideoSurface shown_surface() const;

  // --- the adapter and the changes ------------------------------------------------------
  // The display adapter: its planes, registers, palette and colour registers.
  const Vga& vga() const { return vga_; }
  Vga& vga() { return vga_; }
  // A write to one of the adapter's ports (false: not one of its ports).
  bool port_out(uint16_t port, uint8_t value);
  // A read of one of its ports (false: not one of its ports). Reads change the adapter.
  bool port_in(uint16_t port, uint8_t& value) const { return vga_.port_in(port, value); }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  // Video memory or the display changed in a way the machine does not see by itself: a
  // drawing wrote dots through a surface.
  void changed() { ++version_; }
  // Grows with every change to the display (services, video memory, adapter ports, announced
  // drawing), so front ends redraw only on change.
  uint64_t version() const { return version_ + memory_.video_writes(); }

 private:
  void text_fill(uint8_t page, int top, int left, int bottom, int right, uint8_t attr);
  void scroll_pixels(bool up, int lines, uint8_t colour, int top, int left, int bottom, int right);
  uint16_t text_offset(uint8_t page, int row, int col) const;
  // The lines of the glyph the character service draws for `ch` in the current mode (one
  // byte a line, the leftmost dot in bit 7; as many lines as the mode's character cell).
  void glyph_lines(uint8_t ch, uint8_t* lines) const;
  // Whether the dots of the cell show the glyph of `ch`: its dots all of one colour, and
  // none of the others of that colour.
  bool glyph_shown(uint8_t page, int row, int col, uint8_t ch) const;
  uint8_t& graphics_char(uint8_t page, int row, int col) {
    return graphics_chars_[std::size_t(((page & 7) * 30 + row) * 80 + col)];
  }
  uint8_t graphics_char(uint8_t page, int row, int col) const {
    return graphics_chars_[std::size_t(((page & 7) * 30 + row) * 80 + col)];
  }

  Memory& memory_;
  uint64_t version_ = 0;
  const VideoMode* mode_ = &find_video_mode(3);
  PixelLayout layout_ = pixel_layout(*mode_);
  uint8_t mode_number_ = 3;
  uint8_t page_ = 0;
  // Reads of video memory and of some of its ports change the adapter (latches, the
  // attribute flip-flop, the colour-register index), also through the const read paths.
  mutable Vga vga_;
  // Characters drawn in graphics modes, for each page, for the screen dump and the terminal.
  GraphicsChars graphics_chars_{};
};

// Drawing that writes dots straight into video memory: the surface of page 0 (of the current
// mode, or of a given layout), and the change announced to the display when the drawing ends,
// so that a front end redraws what was written, whatever path wrote it.
class VideoDrawing {
 public:
  explicit VideoDrawing(BiosVideo& video) : video_(video), surface_(video.surface(0)) {}
  VideoDrawing(BiosVideo& video, const PixelLayout& layout)
      : video_(video), surface_(video.surface(layout, 0)) {}
  ~VideoDrawing() { video_.changed(); }
  VideoDrawing(const VideoDrawing&) = delete;
  VideoDrawing& operator=(const VideoDrawing&) = delete;

  VideoSurface& surface() { return surface_; }
  const PixelLayout& layout() const { return surface_.layout(); }

 private:
  BiosVideo& video_;
  VideoSurface surface_;
};

}  // namespace qz
