// Helpers for the graphics tests: a rig in a video mode, G: lines run directly, and the
// dots of the screen read through the BIOS service.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "expr/statements.h"
#include "expr/variable_store.h"
#include "graphics/statements.h"
#include "runtime/screen.h"
#include "test_support.h"

namespace qz::test {

struct GraphicsRig : Rig {
  explicit GraphicsRig(int16_t mode) {
    in.options.silent_errors = true;  // errors show no prompt; the error flag tells
    change_video_mode(in, mode);
  }
  // Runs one G: statement whose text follows the colon.
  void g(std::string_view text, bool x = false, bool s = false) {
    uint8_t* line = in.line();
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = 0;
    in.cursor = 0;
    in.mods = {};
    in.mods.x = x;
    in.mods.s = s;
    in.error = false;
    reset_scratch(in);
    graphics_statement(in);
  }
  // Runs one statement of another letter (D:, C:) through its handler.
  void statement(void (*handler)(Interpreter&), std::string_view text) {
    uint8_t* line = in.line();
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = 0;
    in.cursor = 0;
    in.mods = {};
    reset_scratch(in);
    handler(in);
  }
  uint8_t dot(int x, int y) { return machine->video().read_dot(0, uint16_t(x), uint16_t(y)); }
  // Dots of the screen that are not 0.
  int lit(int width, int height) {
    int n = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) n += dot(x, y) != 0;
    }
    return n;
  }
  uint8_t peek(uint16_t seg, uint16_t off) const { return machine->memory().read8(seg, off); }
  // Everything the display shows from: the memory at A000h to BFFFFh and the four planes.
  std::vector<uint8_t> video() const {
    const uint8_t* memory = machine->memory().data() + 0xA0000;
    std::vector<uint8_t> bytes(memory, memory + 0x20000);
    for (int p = 0; p < 4; ++p) {
      const auto plane = machine->video().vga().plane(p);
      bytes.insert(bytes.end(), plane.begin(), plane.end());
    }
    return bytes;
  }
  void set_video(const std::vector<uint8_t>& bytes) {
    std::copy_n(bytes.begin(), 0x20000, machine->memory().data() + 0xA0000);
    for (int p = 0; p < 4; ++p) {
      std::copy_n(bytes.begin() + 0x20000 + p * 0x10000, 0x10000,
                  machine->video().vga().plane(p).data());
    }
  }
};

}  // namespace qz::test
