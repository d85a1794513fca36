// Sprites: the picture routines of each family of modes, and the sprite sub-commands of
// G: with their TurtleRecords.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "expr/variable_store.h"
#include "graphics/sprites.h"
#include "graphics/video_primitives.h"
#include "graphics_support.h"
#include "machine/dos_memory.h"

namespace qz {
namespace {

// A rig with a SpriteStore in the string variable s$, selected, its picture bytes given.
struct SpriteRig : test::GraphicsRig {
  // Sizes s$ at 2300 and makes it the sprite store with G: s; the StoreErrors test shows that a
  // 100-byte string is rejected.
  explicit SpriteRig(int16_t mode) : GraphicsRig(mode) {
    statement(dimension_statement, "s$(2300)");
    g("s s$");
    EXPECT_FALSE(in.error);
  }
  uint16_t seg() const { return in.graphics.sprite_store_segment; }
  uint16_t off() const { return in.graphics.sprite_store_offset; }
  // Writes the picture bytes from the start of the store, at the segment and offset that G: s
  // recorded.
  void picture(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      machine->memory().write8(seg(), uint16_t(off() + i), bytes[i]);
    }
  }
  // Each value is i % 251 + 1, so none is zero and byte 256 reads 6; a zero on screen therefore
  // means a byte the sprite did not reach.
  void picture_counting() {
    std::vector<uint8_t> bytes(2048);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 251 + 1);
    picture(bytes);
  }
  // Calls put_sprite directly with the rig's mode and TEXT_SEG, skipping G: and its checks on the
  // sprite number.
  void put(int16_t sprite, int16_t x, int16_t y, int16_t xor_mode) {
    put_sprite(machine->video(), off(), sprite, x, y, TEXT_SEG, in.screen.video_mode, xor_mode,
               seg());
  }
  std::vector<uint8_t> memory(uint32_t from, uint32_t size) const {
    const uint8_t* p = machine->memory().data() + from;
    return std::vector<uint8_t>(p, p + size);
  }
};

TEST(SpritePicture, TwiceRestoresTheScreenInEveryMode) {
  // A fixed seed makes the random picture, screen and places the same on every run.
  std::mt19937 random(5);
  for (int16_t mode : {4, 5, 6, 13, 14, 16, 17, 18, 19}) {
    SpriteRig rig(mode);
    std::vector<uint8_t> bytes(2048);
    for (auto& b : bytes) b = uint8_t(random());
    rig.picture(bytes);
    std::vector<uint8_t> screen = rig.video();
    for (auto& byte : screen) byte = uint8_t(random());
    // The two-colour mode keeps the same bits in every plane (a byte written there reaches
    // all four); only plane 0 is shown.
    if (mode == 17) {
      for (int p = 1; p < 4; ++p) {
        // The planes begin at offset 20000h of the snapshot, 10000h bytes each; plane 0's bytes
        // are copied into planes 1 to 3.
        std::copy_n(screen.begin() + 0x20000, 0x10000, screen.begin() + 0x20000 + p * 0x10000);
      }
    }
    rig.set_video(screen);
    const auto before = rig.video();
    for (int16_t sprite = 1; sprite <= 18; ++sprite) {
      const int16_t x = int16_t(random() % 320), y = int16_t(random() % 200);
      rig.put(sprite, x, y, XOR_DRAWING);
      // The first XOR put must change something, or the second put proving the screen came back
      // would show nothing.
      EXPECT_NE(rig.video(), before) << mode << " " << sprite;
      rig.put(sprite, x, y, XOR_DRAWING);
      const auto after = rig.video();
      // Finds the first byte that differs, only so the failure message can name it.
      const auto diff = std::mismatch(after.begin(), after.end(), before.begin());
      ASSERT_EQ(diff.first, after.end()) << mode << " " << sprite << " at " << x << "," << y
                                         << ": byte " << std::hex << (diff.first - after.begin());
    }
  }
}

TEST(SpritePicture, ColourGraphicsWrapsFromTheBottomToTheTop) {
  SpriteRig rig(4);
  rig.picture_counting();
  rig.put(1, 0, 190, 0);
  const Memory& mem = rig.machine->memory();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mem.read8(TEXT_SEG, uint16_t(7600 + i)), i % 251 + 1);         // line 190
    EXPECT_EQ(mem.read8(TEXT_SEG, uint16_t(0x2000 + 7600 + i)), 8 + i + 1);  // line 191
    EXPECT_EQ(mem.read8(TEXT_SEG, uint16_t(i)), 80 + i + 1);                 // pair 5: line 0
    EXPECT_EQ(mem.read8(TEXT_SEG, uint16_t(0x2000 + i)), 88 + i + 1);        // line 1
  }
  // Offset 8000 is the first byte past the last even line, 100 * 80, so the wrap must not write
  // there.
  EXPECT_EQ(mem.read8(TEXT_SEG, 8000), 0);
}

TEST(SpritePicture, ColourGraphicsBlocksOfCombinedSprites) {
  SpriteRig rig(4);
  rig.picture_counting();
  // Sprite 17 puts 256-byte blocks side by side, each 8 bytes wide and 32 lines high, four across,
  // with the fifth starting below the first.
  rig.put(17, 0, 0, 0);
  const Memory& mem = rig.machine->memory();
  // Block k's first byte: block 2 eight bytes right, block 5 thirty-two lines down.
  EXPECT_EQ(mem.read8(TEXT_SEG, 8), 256 % 251 + 1);
  EXPECT_EQ(mem.read8(TEXT_SEG, 24), 768 % 251 + 1);
  EXPECT_EQ(mem.read8(TEXT_SEG, 0x500), 1024 % 251 + 1);
  EXPECT_EQ(mem.read8(TEXT_SEG, 0x500 + 24), 1792 % 251 + 1);
  // Offset 32 lies past the fourth block of the row, so nothing is drawn there.
  EXPECT_EQ(mem.read8(TEXT_SEG, 32), 0);
}

struct StartCase {
  int16_t mode;
  int16_t x, y;
  uint32_t first;  // linear address of the picture's first byte
};

TEST(SpritePicture, StartBytes) {
  const StartCase cases[] = {
      {4, 5, 0, 0xB8001},           // pixels 4 to 7
      {5, 5, 3, 0xB8001 + 80},      // the even line above y
      {6, 5, 0, 0xB8001},           // mode 6 shares the formula
      {13, 13, 10, 0xA0000 + 401},  // pixels 8 to 15
      {17, 9, 37, 0xA0000 + 2561},  // line 32
      {19, 7, 3, 0xA0000 + 967},
  };
  for (const StartCase& c : cases) {
    SpriteRig rig(c.mode);
    // The same bytes in every plane of a planar picture.
    std::vector<uint8_t> bytes(2048);
    // The values 1 to 8 repeat, so the first byte placed reads 1 and the byte before it stays 0.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 8 + 1);
    rig.picture(bytes);
    rig.put(1, c.x, c.y, 0);
    // Read through the memory accessors: plane 0 in the planar modes.
    const auto at = [&](uint32_t linear) {
      // Splits a linear address into segment and offset: 0xB8001 becomes B000h:8001h and 0xA0000 +
      // 401 becomes A000h:0191h.
      return rig.peek(uint16_t(linear >> 4 & 0xF000), uint16_t(linear & 0xFFFF));
    };
    EXPECT_EQ(at(c.first - 1), 0) << c.mode;
    EXPECT_EQ(at(c.first), 1) << c.mode;
    EXPECT_EQ(at(c.first + 1), 2) << c.mode;
  }
}

// Mode 19 copies and does not XOR: two puts over a byte holding FFh leave the picture's 1, not
// FFh.
TEST(SpritePicture, CopyWithoutXorInTheOtherModes) {
  SpriteRig rig(19);
  rig.picture_counting();
  rig.machine->memory().write8(GRAPHICS_SEG, 0, 0xFF);
  rig.put(1, 0, 0, 0);
  rig.put(1, 0, 0, 0);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 0), 1);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 31), 32);
  // Rows are 32 bytes wide, so picture byte 32, value 33, starts the next line at offset 320, and
  // offset 32 stays 0.
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 320), 33);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 32), 0);
}

TEST(SpritePicture, PlanarLeavesAllPlanesAndReplace) {
  SpriteRig rig(16);
  rig.picture_counting();
  rig.put(1, 8, 8, XOR_DRAWING);
  rig.machine->port_out(0x3C4, 2);
  EXPECT_EQ(rig.machine->port_in(0x3C5), 0x0F);
  // Index 3 at port 3CEh is the VGA data rotate and function select; 0 means writes replace the
  // latches rather than combine with them.
  rig.machine->port_out(0x3CE, 3);
  EXPECT_EQ(rig.machine->port_in(0x3CF), 0);
}

TEST(Sprites, ShowNeedsAStoreAndANumber) {
  test::GraphicsRig bare(4);
  // Without a store, G: s does nothing and is not an error.
  bare.g("s 3");
  EXPECT_EQ(bare.in.graphics.sprite_number, 0);
  EXPECT_FALSE(bare.in.error);

  SpriteRig rig(4);
  rig.picture_counting();
  rig.g("s 18");
  EXPECT_EQ(rig.in.graphics.sprite_number, 0);
  EXPECT_EQ(rig.lit(320, 200), 0);
  rig.g("s -1");
  EXPECT_EQ(rig.in.graphics.sprite_number, 0);
  rig.g("s 3");
  EXPECT_EQ(rig.in.graphics.sprite_number, 3);
  // Block 3 at the pen (160, 100): byte 40 of line 100.
  EXPECT_EQ(rig.peek(TEXT_SEG, 50 * 80 + 40), 512 % 251 + 1);
  EXPECT_EQ(rig.in.graphics.pen_x, 160);
}

TEST(Sprites, OnePictureFromModeThirteenUp) {
  SpriteRig rig(19);
  // From mode 13 up, s with a number shows sprite 1, while j takes the number as given.
  rig.g("s 5");
  EXPECT_EQ(rig.in.graphics.sprite_number, 1);
  rig.g("j 5");
  EXPECT_EQ(rig.in.graphics.sprite_number, 5);
}

TEST(Sprites, JoinTakesUpTheParkedPen) {
  SpriteRig rig(4);
  rig.g("s 3 f 10 j 5 j 3");
  const GraphicsState& g = rig.in.graphics;
  EXPECT_EQ(g.sprite_number, 3);
  EXPECT_EQ(g.pen_x, 160);
  // The pen starts half a pixel in (frac 2000 of 4000 per pixel). Ten quarter-pixel steps up take
  // away 10000, giving -8000: exactly two pixels, so y 98 with frac 0.
  EXPECT_EQ(g.pen_y, 98);
  EXPECT_EQ(g.frac_y, 0);
}

TEST(Sprites, ParkWritesTheTurtleRecord) {
  SpriteRig rig(4);
  rig.g("r 45 s 2 g 1,2");
  // Records are kept in sprite order from TURTLE_RECORDS, so sprite 2 has the second one.
  const uint16_t at = uint16_t(rig.off() + TURTLE_RECORDS + TURTLE_RECORD_SIZE);
  const Memory& mem = rig.machine->memory();
  EXPECT_EQ(mem.read16(rig.seg(), at), 160);
  EXPECT_EQ(mem.read16(rig.seg(), uint16_t(at + 2)), 2000);
  EXPECT_EQ(mem.read16(rig.seg(), uint16_t(at + 4)), 100);
  EXPECT_EQ(mem.read16(rig.seg(), uint16_t(at + 6)), 2000);
  // The words hold pen x, its fraction, pen y, its fraction and the angle from r 45, all as they
  // were when g parked the sprite.
  EXPECT_EQ(mem.read16(rig.seg(), uint16_t(at + 8)), 45);
  EXPECT_EQ(rig.in.graphics.sprite_number, 0);
  EXPECT_EQ(rig.in.graphics.pen_x, 1);
}

TEST(Sprites, RecordsOfAStoreStayWhenAnotherIsSelected) {
  SpriteRig rig(4);
  rig.statement(dimension_statement, "t$(2300)");
  // Sprite 4 is parked at (10, 20) in s$. Selecting t$ and then s$ again must not lose that
  // record, so j 4 gets the pen back from it.
  rig.g("g 10,20 s 4 g 0,0 s t$ s s$ j 4");
  EXPECT_EQ(rig.in.graphics.pen_x, 10);
  EXPECT_EQ(rig.in.graphics.pen_y, 20);
}

TEST(Sprites, PlacingParksTheSpriteAndThePenDrawsAgain) {
  SpriteRig rig(19);
  rig.g("s 1 g 10,10 c 3 f 4");
  EXPECT_EQ(rig.in.graphics.sprite_number, 0);
  // Once g has parked the sprite, f 4 draws one pixel up in colour 3 again, from (10, 10) to (10,
  // 9).
  EXPECT_EQ(rig.dot(10, 10), 3);
  EXPECT_EQ(rig.dot(10, 9), 3);
}

TEST(Sprites, MoveInColourGraphicsLeavesTheOldPicture) {
  SpriteRig rig(4);
  rig.picture_counting();
  rig.g("s 1 d 100,100");
  EXPECT_EQ(rig.peek(TEXT_SEG, 50 * 80 + 40), 1);  // old place (160, 100)
  // In mode 4, x 100 is byte 25 of the same line. Both places hold the picture, and frac_x is back
  // at its half-pixel 2000.
  EXPECT_EQ(rig.peek(TEXT_SEG, 50 * 80 + 25), 1);  // new place
  EXPECT_EQ(rig.in.graphics.pen_x, 100);
  EXPECT_EQ(rig.in.graphics.frac_x, 2000);
}

TEST(Sprites, MoveWithXorRemovesTheOldPicture) {
  SpriteRig rig(19);
  rig.picture_counting();
  // x 1000 is clipped to 319. With o 1 the picture is XORed away at (160, 100) and drawn at (319,
  // 50).
  rig.g("o 1 s 1 d 1000,50");  // the target is clipped
  EXPECT_EQ(rig.in.graphics.pen_x, 319);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 100 * 320 + 160), 0);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 50 * 320 + 319), 1);
}

TEST(Sprites, MoveWithoutXorCopiesAndLeavesTheOld) {
  SpriteRig rig(19);
  rig.picture_counting();
  rig.g("s 1 d 10,20");
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 100 * 320 + 160), 1);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 20 * 320 + 10), 1);
}

// Pixel 164 lies in byte 41 (four pixels per byte), so the picture moves from byte 40 to 41 and
// byte 40 is cleared.
TEST(Sprites, ForwardMovesThePictureWithThePen) {
  SpriteRig rig(4);
  rig.picture_counting();
  rig.g("s 1 r 90 x 4 f 4");
  EXPECT_EQ(rig.in.graphics.pen_x, 164);
  EXPECT_EQ(rig.peek(TEXT_SEG, 50 * 80 + 40), 0);
  EXPECT_EQ(rig.peek(TEXT_SEG, 50 * 80 + 41), 1);
}

TEST(Sprites, ForwardWithinTheSameByteDoesNotRedraw) {
  SpriteRig rig(4);
  rig.picture_counting();
  rig.g("s 1");
  const auto before = rig.memory(0xB8000, 0x4000);
  // Pixel 161 is still in byte 40, so the screen must not change at all.
  rig.g("r 90 f 4");  // one pixel: still in byte 40
  EXPECT_EQ(rig.in.graphics.pen_x, 161);
  EXPECT_EQ(rig.memory(0xB8000, 0x4000), before);
}

TEST(Sprites, ForwardWithoutXorCopiesAtTheNewPoint) {
  SpriteRig rig(19);
  rig.picture_counting();
  // 200 quarter-pixel steps up move the pen 50 pixels, from y 100 to 50.
  rig.g("s 1 f 200");
  EXPECT_EQ(rig.in.graphics.pen_y, 50);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 50 * 320 + 160), 1);
  EXPECT_EQ(rig.peek(GRAPHICS_SEG, 100 * 320 + 160), 1);  // the old one stays, as with d
}

TEST(Sprites, ForwardNegativeCountRunsTheWrappedCount) {
  SpriteRig rig(4);
  rig.g("s 1 r 90 f -1");  // 65535 steps of a quarter pixel right: 16383 pixels, wrapped
  // 2000 + 65535 x 1000 thousandths of a quarter pixel: 16384 pixels and a quarter.
  EXPECT_EQ(rig.in.graphics.pen_x, (160 + 16384) % 320);
  EXPECT_EQ(rig.in.graphics.frac_x, 1000);
}

TEST(Sprites, StoreErrors) {
  test::GraphicsRig rig(4);
  rig.statement(compute_statement, "n=1");
  rig.statement(dimension_statement, "short$(100)");
  // A number variable, a string too short for a store, and two texts that name no variable must
  // each fail and leave no store selected.
  for (const char* text : {"s n", "s short$", "s -", "s %b"}) {
    rig.g(text);
    EXPECT_TRUE(rig.in.error) << text;
    EXPECT_EQ(rig.in.graphics.sprite_store_offset, 0) << text;
  }
}

TEST(Sprites, StoreInAMemoryBlock) {
  test::GraphicsRig rig(4);
  // A block of 140 paragraphs (2240 bytes) holds a store; one of 100 paragraphs (1600 bytes) must
  // be rejected.
  for (auto [paragraphs, ok] : {std::pair{140u, true}, std::pair{100u, false}}) {
    rig.statement(compute_statement, "blk=0");
    rig.in.cursor = 0;
    const char* name = "blk";
    // Copies blk and its closing zero, four bytes, into the line, so lookup_variable finds the
    // variable.
    std::memcpy(rig.in.line(), name, 4);
    reset_scratch(rig.in);
    ASSERT_TRUE(lookup_variable(rig.in, false));
    VariableEntry e = top_variable(rig.in);
    // The entry is read with top_variable and then dropped, so the operand stack is left as it was
    // found.
    drop_operand(rig.in);
    const uint16_t block = rig.machine->dos_memory().alloc_block(paragraphs);
    // Turns blk into a memory block that points at the new DOS block, so G: s takes its store from
    // there.
    e.set_kind(VAR_BLOCK);
    e.set_text(block);
    rig.g("s blk");
    EXPECT_EQ(rig.in.error, !ok) << paragraphs;
    if (ok) {
      EXPECT_EQ(rig.in.graphics.sprite_store_segment, block);
      // The store begins 16 bytes into the block.
      EXPECT_EQ(rig.in.graphics.sprite_store_offset, 16);
    }
    // Turns blk back into a number, so the next round's C:blk=0 finds it as a number again.
    e.set_kind(VAR_NUMBER);
  }
}

}  // namespace
}  // namespace qz
