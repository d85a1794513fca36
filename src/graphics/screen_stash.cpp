// The screen stash: the video memory of the current mode and the text window fields kept
// in two DOS blocks, one for the memory at B800h and one for the planes at A000h.
#include <algorithm>

#include "graphics/pictures.h"
#include "machine/dos_memory.h"
#include "machine/vga.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {
namespace {

constexpr uint16_t TEXT_BLOCK_PARAGRAPHS = 0x400;
constexpr uint16_t PLANE_BLOCK_PARAGRAPHS = 0x1C00;
constexpr uint16_t PLANE_PARAGRAPHS = 0x700;  // from one plane to the next in the block

// Bytes of each of the four planes kept: a page of the planar mode, as much of it as a
// plane's place in the block holds (and the whole place for a mode number without planes).
uint16_t plane_bytes(int16_t mode) {
  const PixelLayout layout = pixel_layout_of(mode);
  const uint32_t place = uint32_t(PLANE_PARAGRAPHS) * 16;
  return uint16_t(layout.planes == 4 ? std::min(layout.page_size, place) : place);
}

// Bytes of A000h kept in the modes that keep it as a whole: the lines of the screen.
uint16_t screen_bytes(int16_t mode) {
  const PixelLayout layout = pixel_layout_of(mode);
  return uint16_t(layout.line_offset(layout.height));
}

void keep_fields(Interpreter& in) {
  const ScreenState& s = in.screen;
  ScreenStash& st = in.stash;
  st.attribute = s.attribute;
  st.cursor_col = s.cursor_col;
  st.cursor_row = s.cursor_row;
  st.win_left = s.win_left;
  st.win_right = s.win_right;
  st.win_top = s.win_top;
  st.win_bottom = s.win_bottom;
  st.saved = s.saved;
  st.fields_stashed = true;
}

void restore_fields(Interpreter& in) {
  ScreenState& s = in.screen;
  const ScreenStash& st = in.stash;
  s.attribute = st.attribute;
  s.cursor_col = st.cursor_col;
  s.cursor_row = st.cursor_row;
  s.win_left = st.win_left;
  s.win_right = st.win_right;
  s.win_top = st.win_top;
  s.win_bottom = st.win_bottom;
  s.saved = st.saved;
}

void stash_memory(Interpreter& in) {
  Machine& m = in.m;
  Memory& mem = m.memory();
  ScreenStash& st = in.stash;
  const int16_t mode = in.screen.video_mode;
  if (mode < 13) {
    mem.copy(st.text_block, 0, TEXT_SEG, 0, text_page_bytes(mode));
    st.text_chars = m.video().graphics_chars();
    st.text_stashed = true;
    return;
  }
  st.plane_chars = m.video().graphics_chars();
  if (mode == 19 || mode == 17) {
    mem.copy(st.plane_block, 0, GRAPHICS_SEG, 0, screen_bytes(mode));
  } else {
    m.port_out(vga::GRAPHICS_INDEX, vga::GC_READ_MAP);
    for (uint8_t plane = 0; plane < 4; ++plane) {
      m.port_out(vga::GRAPHICS_DATA, plane);
      mem.copy(uint16_t(st.plane_block + plane * PLANE_PARAGRAPHS), 0, GRAPHICS_SEG, 0,
               plane_bytes(mode));
    }
    m.port_out(vga::GRAPHICS_DATA, 0);
  }
  st.planes_stashed = true;
}

// A block that no stash has filled holds nothing to show: the screen is left as it is.
void restore_memory(Interpreter& in) {
  Machine& m = in.m;
  Memory& mem = m.memory();
  const ScreenStash& st = in.stash;
  const int16_t mode = in.screen.video_mode;
  if (mode < 13) {
    if (!st.text_stashed) return;
    mem.copy(TEXT_SEG, 0, st.text_block, 0, text_page_bytes(mode));
    if (!m.video().is_text()) m.video().restore_graphics_chars(st.text_chars);
    return;
  }
  if (!st.planes_stashed) return;
  m.video().restore_graphics_chars(st.plane_chars);
  if (mode == 19 || mode == 17) {
    mem.copy(GRAPHICS_SEG, 0, st.plane_block, 0, screen_bytes(mode));
    return;
  }
  m.port_out(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    m.port_out(vga::SEQUENCER_DATA, uint8_t(1 << plane));
    mem.copy(GRAPHICS_SEG, 0, uint16_t(st.plane_block + plane * PLANE_PARAGRAPHS), 0,
             plane_bytes(mode));
  }
  m.port_out(vga::SEQUENCER_DATA, 0x0F);
}

}  // namespace

void stash_screen(Interpreter& in) {
  ScreenStash& st = in.stash;
  // The block for B800h comes first, also in the modes that use only the other one.
  if (st.text_block == 0) {
    st.text_block = in.m.dos_memory().alloc_block(TEXT_BLOCK_PARAGRAPHS);
    if (st.text_block == 0) {
      report_error(in, Error::MSpace);
      return;
    }
  }
  if (in.screen.video_mode >= 13 && st.plane_block == 0) {
    st.plane_block = in.m.dos_memory().alloc_block(PLANE_BLOCK_PARAGRAPHS);
    if (st.plane_block == 0) {
      report_error(in, Error::MSpace);
      return;
    }
  }
  if (in.mods.s) {
    keep_fields(in);
    stash_memory(in);
    return;
  }
  // Nothing stashed yet: nothing to bring back.
  if (!st.fields_stashed) return;
  restore_fields(in);
  restore_memory(in);
  put_char(in, 0);  // the hardware cursor goes to the restored position
}

}  // namespace qz
