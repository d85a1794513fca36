// Every way of drawing tells the display that it changed: a front end that looks at the
// display whenever it is polled (between a statement's sub-commands and pieces, as a window
// or terminal does) and after each drawing finds its version grown wherever video memory or
// the adapter's planes changed. A drawing path that writes dots straight into memory and
// forgets to announce them fails here; a headless run would not show it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expr/variable_store.h"
#include "graphics/video_primitives.h"
#include "graphics_support.h"
#include "machine/dos_memory.h"
#include "machine/front_end.h"
#include "runtime/graphic_text.h"
#include "runtime/screen.h"

namespace qz {
namespace {

// Looks at the display at every poll, as a front end that redraws on a new version does.
class Observer : public FrontEnd {
 public:
  void poll(Machine& m) override { look(m); }
  WaitResult wait(Machine&, std::optional<uint64_t>, bool) override {
    return WaitResult::NoMoreKeys;
  }
  void look(const Machine& m) {
    std::vector<uint8_t> bytes = video_bytes(m);
    const uint64_t version = m.video().version();
    if (looked_ && bytes != bytes_) {
      changes_ += 1;
      if (version == version_) unannounced_ += 1;
    }
    bytes_ = std::move(bytes);
    version_ = version;
    looked_ = true;
  }
  int changes() const { return changes_; }
  int unannounced() const { return unannounced_; }

 private:
  // What the display shows from: the memory at A000h to BFFFFh and the four planes.
  static std::vector<uint8_t> video_bytes(const Machine& m) {
    const uint8_t* memory = m.memory().data() + 0xA0000;
    std::vector<uint8_t> bytes(memory, memory + 0x20000);
    for (int p = 0; p < 4; ++p) {
      const auto plane = m.video().vga().plane(p);
      bytes.insert(bytes.end(), plane.begin(), plane.end());
    }
    return bytes;
  }

  std::vector<uint8_t> bytes_;
  uint64_t version_ = 0;
  bool looked_ = false;
  int changes_ = 0, unannounced_ = 0;
};

// Shows sprite 1 of a SpriteStore whose picture bytes are all set, at (x, y).
void show_sprite(test::GraphicsRig& rig, int x, int y) {
  rig.statement(dimension_statement, "s$(2300)");
  rig.g("s s$");
  const GraphicsState& g = rig.in.graphics;
  for (uint16_t i = 0; i < 2048; ++i) {
    rig.machine->memory().write8(g.sprite_store_segment, uint16_t(g.sprite_store_offset + i),
                                 uint8_t(0x5A ^ i));
  }
  rig.g("g " + std::to_string(x) + "," + std::to_string(y) + " s 1");
}

// A glyph of two rows of four pixels of every value, drawn at (8, 5) in the mode's layout.
void glyph(test::GraphicsRig& rig, bool xor_dots) {
  Machine& m = *rig.machine;
  const uint16_t at = uint16_t(m.dos_memory().heap().allocate(3));
  m.memory().write8(DATA_SEG, at, 4);
  m.memory().write8(DATA_SEG, uint16_t(at + 1), 0xE4);
  m.memory().write8(DATA_SEG, uint16_t(at + 2), 0x1B);
  draw_glyph(m.video(), at, DATA_SEG, {0, 1, 2, 3}, 1, 2, xor_dots ? GLYPH_XOR : GLYPH_DRAW,
             uint16_t(rig.in.screen.video_mode), 5, 8);
}

struct ChangeCase {
  const char* name;
  int16_t mode;
  std::function<void(test::GraphicsRig&)> draw;
};

const auto g_text = [](std::string text) {
  return [text](test::GraphicsRig& rig) { rig.g(text); };
};

const ChangeCase CHANGE_CASES[] = {
    // The pen's direct dots: every family, single dots and blocks, rows and columns.
    {"LineMode4", 4, g_text("c 3 g 10,10 d 200,150")},
    {"LineMode6", 6, g_text("c 1,2 g 600,10 d 10,190")},
    {"LineMode13", 13, g_text("c 12 g 10,10 d 300,10 d 300,190")},
    {"LineMode17", 17, g_text("c 1,3 g 10,400 d 630,20")},
    {"LineMode18", 18, g_text("c 9 g -50,10 d 100,10")},
    {"LineMode19", 19, g_text("c 200 g 0,0 d 319,199 d 0,199")},
    {"LineXorMode19", 19, g_text("o 1 c 7,2 g 5,5 d 200,5")},
    {"TurtleMode16", 16, g_text("c 9,3 h 45 f 100")},
    {"TurtlePiecesMode19", 19, g_text("c 4 x 300 y 300 h 10 f 500")},
    // Bars and fills, a row of dots at a time.
    {"BarMode4", 4, g_text("c 2 g 5,5 b 100,50")},
    {"BarMode18", 18, g_text("c 14 g 3,7 b 600,400")},
    {"BarXorMode19", 19, g_text("o 1 c 7 g 5,5 b 100,50")},
    {"FillMode6", 6, g_text("g 100,100 p 1")},
    {"FillMode13", 13, g_text("c 4 g 0,50 d 319,50 g 5,5 p 9")},
    {"FillMode19", 19, g_text("g 5,5 p 77")},
    // Graphic text, in its own layout of each mode.
    {"GlyphMode4", 4, [](test::GraphicsRig& rig) { glyph(rig, false); }},
    {"GlyphMode6", 6, [](test::GraphicsRig& rig) { glyph(rig, true); }},
    {"GlyphMode13", 13, [](test::GraphicsRig& rig) { glyph(rig, false); }},
    {"GlyphMode17", 17, [](test::GraphicsRig& rig) { glyph(rig, false); }},
    {"GlyphMode18", 18, [](test::GraphicsRig& rig) { glyph(rig, true); }},
    {"GlyphMode19", 19, [](test::GraphicsRig& rig) { glyph(rig, false); }},
    // Sprites: runs of bytes at once, through the adapter's latches, or byte by byte.
    {"SpriteMode4", 4, [](test::GraphicsRig& rig) { show_sprite(rig, 40, 30); }},
    {"SpriteMode13", 13, [](test::GraphicsRig& rig) { show_sprite(rig, 40, 30); }},
    {"SpriteMode17", 17, [](test::GraphicsRig& rig) { show_sprite(rig, 40, 30); }},
    {"SpriteMode19", 19, [](test::GraphicsRig& rig) { show_sprite(rig, 40, 30); }},
    // The BIOS services: characters, scrolling, single dots.
    {"CharactersMode13", 13,
     [](test::GraphicsRig& rig) {
       for (char c : std::string("Hello")) put_char(rig.in, uint8_t(c));
     }},
    {"ScrollMode19", 19,
     [](test::GraphicsRig& rig) {
       rig.g("c 5 g 0,190 b 320,10");
       rig.machine->video().scroll(true, 1, 0, 0, 0, 24, 39);
     }},
    {"DotsMode14", 14, g_text("c 3,3 g 100,100 d 100,100")},
    // The stash brings a screen back through the memory accessors.
    {"StashMode4", 4,
     [](test::GraphicsRig& rig) {
       rig.g("c 3 g 0,0 b 320,200");
       rig.g("", true, true);
       rig.g("e");
       rig.g("", true);
     }},
};

class VideoChangesTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VideoChangesTest, EveryChangeOfVideoMemoryIsAnnounced) {
  const ChangeCase& c = GetParam();
  test::GraphicsRig rig(c.mode);
  Observer observer;
  rig.machine->set_front_end(&observer);
  observer.look(*rig.machine);
  c.draw(rig);
  observer.look(*rig.machine);
  rig.machine->set_front_end(rig.host.get());
  EXPECT_GT(observer.changes(), 0) << "the drawing changed nothing";
  EXPECT_EQ(observer.unannounced(), 0);
}

INSTANTIATE_TEST_SUITE_P(Video, VideoChangesTest, ::testing::ValuesIn(CHANGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz
