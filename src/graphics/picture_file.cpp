// Picture files: a 7-byte header, the bytes of segment B800h from offset 0 moved in pieces
// of 1024, the end-of-file byte 0x1A and 120 bytes of filler, so that the file is a whole
// number of 128-byte records. Loading reads the same pieces back and does not examine the
// header.
#include <array>

#include "graphics/pictures.h"
#include "machine/dos_files.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

constexpr std::array<uint8_t, 7> PICTURE_HEADER = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
constexpr uint16_t PIECE = 1024;
constexpr uint8_t END_OF_FILE = 0x1A;
constexpr std::size_t FILLER = 120;

void save_picture(Interpreter& in, std::string_view name) {
  Machine& m = in.m;
  const int handle = m.dos_files().create(name);
  if (handle < 0) {
    report_error(in, Error::Open);
    return;
  }
  m.dos_files().write(handle, PICTURE_HEADER.data(), PICTURE_HEADER.size());
  std::array<uint8_t, PIECE> piece{};
  const uint16_t size = text_page_bytes(in.screen.video_mode);
  for (uint16_t at = 0; at < size; at = uint16_t(at + PIECE)) {
    for (uint16_t i = 0; i < PIECE; ++i) piece[i] = m.memory().read8(TEXT_SEG, uint16_t(at + i));
    m.dos_files().write(handle, piece.data(), PIECE);
  }
  m.dos_files().write(handle, &END_OF_FILE, 1);
  m.dos_files().write(handle, piece.data(), FILLER);
  m.dos_files().close(handle);
}

// A short file changes only as many bytes of the screen as it holds.
void load_picture(Interpreter& in, std::string_view name) {
  Machine& m = in.m;
  const int handle = m.dos_files().open(name, 0);
  if (handle < 0) {
    report_error(in, Error::Open);
    return;
  }
  std::array<uint8_t, PIECE> piece{};
  m.dos_files().read(handle, piece.data(), PICTURE_HEADER.size());
  const uint16_t size = text_page_bytes(in.screen.video_mode);
  for (uint16_t at = 0; at < size; at = uint16_t(at + PIECE)) {
    const long got = m.dos_files().read(handle, piece.data(), PIECE);
    for (long i = 0; i < got; ++i) m.memory().write8(TEXT_SEG, uint16_t(at + i), piece[size_t(i)]);
    if (got < PIECE) break;
  }
  m.dos_files().close(handle);
}

}  // namespace

uint16_t text_page_bytes(int16_t mode) {
  const VideoMode& shown = find_video_mode(mode >= 0 && mode < 0x80 ? uint8_t(mode) : 0xFF);
  if (shown.is_text() && shown.segment == TEXT_SEG) return uint16_t(shown.columns * shown.rows * 2);
  return uint16_t(pixel_layout_of(4).page_size);
}

void transfer_picture(Interpreter& in) {
  skip_blanks(in);
  uint8_t* line = in.line();
  if (line[in.cursor] == 0) {
    stash_screen(in);
    return;
  }
  // The name runs to the first blank or control character, which ends the line there.
  uint16_t end = in.cursor;
  while (line[end] > ' ') ++end;
  line[end] = 0;
  const std::string_view name(reinterpret_cast<const char*>(line + in.cursor), end - in.cursor);
  in.cursor = end;
  if (in.mods.s) {
    save_picture(in, name);
  } else {
    load_picture(in, name);
  }
}

}  // namespace qz
