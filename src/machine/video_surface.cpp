#include "machine/video_surface.h"

#include <algorithm>
#include <cstring>

namespace qz {

VideoSurface::VideoSurface(Memory& memory, Vga& vga, const VideoMode& mode, uint8_t page)
    : vga_(vga),
      mode_(mode),
      bytes_(memory.data() + (uint32_t(mode.segment) << 4)),
      page_base_(mode.pages > 1 ? uint32_t(page % mode.pages) * mode.page_size : 0) {}

uint32_t VideoSurface::line_offset(int y) const {
  switch (mode_.family) {
    case VideoFamily::Cga4:
    case VideoFamily::Cga2:
      return uint32_t((y & 1) * 0x2000 + (y >> 1) * 80);
    case VideoFamily::Planar:
      return page_base_ + uint32_t(y) * mode_.bytes_per_line;
    default:
      return uint32_t(y) * mode_.bytes_per_line;
  }
}

int VideoSurface::bytes_per_column() const {
  switch (mode_.family) {
    case VideoFamily::Cga4:
      return 2;
    case VideoFamily::Linear256:
      return 8;
    default:
      return 1;
  }
}

uint8_t VideoSurface::planar_colour(uint8_t colour) const {
  // The two-colour mode shows plane 0; its dots go to every plane, as a byte written with
  // all planes enabled does.
  if (mode_.number == 17) return colour & 1 ? 0x0F : 0x00;
  return colour & 0x0F;
}

uint8_t VideoSurface::read_dot(int x, int y) const {
  if (!contains(x, y)) return 0;
  const uint32_t line = line_offset(y);
  switch (mode_.family) {
    case VideoFamily::Cga4:
      return (bytes_[line + uint32_t(x) / 4] >> (6 - 2 * (x & 3))) & 3;
    case VideoFamily::Cga2:
      return (bytes_[line + uint32_t(x) / 8] >> (7 - (x & 7))) & 1;
    case VideoFamily::Linear256:
      return bytes_[line + uint32_t(x)];
    case VideoFamily::Planar: {
      const uint32_t at = (line + uint32_t(x) / 8) & 0xFFFF;
      const int shift = 7 - (x & 7);
      if (mode_.number == 17) return (vga_.plane(0)[at] >> shift) & 1;
      uint8_t colour = 0;
      for (int p = 0; p < 4; ++p) colour |= uint8_t(((vga_.plane(p)[at] >> shift) & 1) << p);
      return colour;
    }
    default:
      return 0;
  }
}

void VideoSurface::write_dot(int x, int y, uint8_t colour, bool xor_dot) {
  if (!contains(x, y)) return;
  const uint32_t line = line_offset(y);
  auto put = [xor_dot](uint8_t& byte, uint8_t mask, uint8_t bits) {
    byte = xor_dot ? uint8_t(byte ^ bits) : uint8_t((byte & ~mask) | bits);
  };
  switch (mode_.family) {
    case VideoFamily::Cga4: {
      const int shift = 6 - 2 * (x & 3);
      put(bytes_[line + uint32_t(x) / 4], uint8_t(3 << shift), uint8_t((colour & 3) << shift));
      break;
    }
    case VideoFamily::Cga2: {
      const int shift = 7 - (x & 7);
      put(bytes_[line + uint32_t(x) / 8], uint8_t(1 << shift), uint8_t((colour & 1) << shift));
      break;
    }
    case VideoFamily::Linear256:
      put(bytes_[line + uint32_t(x)], 0xFF, colour);
      break;
    case VideoFamily::Planar: {
      const uint32_t at = (line + uint32_t(x) / 8) & 0xFFFF;
      const int shift = 7 - (x & 7);
      const uint8_t c = planar_colour(colour);
      for (int p = 0; p < 4; ++p) {
        put(vga_.plane(p)[at], uint8_t(1 << shift), uint8_t(((c >> p) & 1) << shift));
      }
      break;
    }
    default:
      break;
  }
}

void VideoSurface::copy_lines(int to_y, int from_y, int lines, int first_col, int cols) {
  if (mode_.family == VideoFamily::Text || mode_.family == VideoFamily::Blank) return;
  first_col = std::clamp(first_col, 0, int(mode_.columns));
  cols = std::clamp(cols, 0, mode_.columns - first_col);
  const std::size_t width = std::size_t(cols * bytes_per_column());
  const uint32_t left = uint32_t(first_col * bytes_per_column());
  auto move_line = [&](int to, int from) {
    if (to < 0 || from < 0 || to >= mode_.height || from >= mode_.height) return;
    const uint32_t dst = line_offset(to) + left, src = line_offset(from) + left;
    if (mode_.is_planar()) {
      for (int p = 0; p < 4; ++p) {
        auto plane = vga_.plane(p);
        std::memmove(plane.data() + (dst & 0xFFFF), plane.data() + (src & 0xFFFF), width);
      }
    } else {
      std::memmove(bytes_ + dst, bytes_ + src, width);
    }
  };
  if (to_y <= from_y) {
    for (int i = 0; i < lines; ++i) move_line(to_y + i, from_y + i);
  } else {
    for (int i = lines - 1; i >= 0; --i) move_line(to_y + i, from_y + i);
  }
}

void VideoSurface::fill_lines(int y, int lines, int first_col, int cols, uint8_t colour) {
  if (mode_.family == VideoFamily::Text || mode_.family == VideoFamily::Blank) return;
  first_col = std::clamp(first_col, 0, int(mode_.columns));
  cols = std::clamp(cols, 0, mode_.columns - first_col);
  const std::size_t width = std::size_t(cols * bytes_per_column());
  const uint32_t left = uint32_t(first_col * bytes_per_column());
  uint8_t fill = colour;
  if (mode_.family == VideoFamily::Cga4) fill = uint8_t((colour & 3) * 0x55);
  if (mode_.family == VideoFamily::Cga2) fill = colour & 1 ? 0xFF : 0x00;
  const uint8_t planes = planar_colour(colour);
  for (int i = 0; i < lines; ++i) {
    if (y + i < 0 || y + i >= mode_.height) continue;
    const uint32_t at = line_offset(y + i) + left;
    if (mode_.is_planar()) {
      for (int p = 0; p < 4; ++p) {
        std::memset(vga_.plane(p).data() + (at & 0xFFFF), (planes >> p) & 1 ? 0xFF : 0, width);
      }
    } else {
      std::memset(bytes_ + at, fill, width);
    }
  }
}

}  // namespace qz
