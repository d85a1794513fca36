// The display adapter as programs reach it: the planar memory behind A000h through the
// sequencer and graphics-controller registers, and the palette ports.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "machine/machine.h"

namespace qz {
namespace {

using Planes = std::array<uint8_t, 4>;

void sequencer(Machine& m, uint8_t index, uint8_t value) {
  m.port_out(0x3C4, index);
  m.port_out(0x3C5, value);
}

void graphics(Machine& m, uint8_t index, uint8_t value) {
  m.port_out(0x3CE, index);
  m.port_out(0x3CF, value);
}

Planes planes_at(const Machine& m, uint16_t offset) {
  Planes p;
  for (int i = 0; i < 4; ++i) p[std::size_t(i)] = m.video().vga().plane(i)[offset];
  return p;
}

// Puts bytes into the four planes at an offset through the map mask.
void fill_planes(Machine& m, uint16_t offset, Planes bytes) {
  for (int i = 0; i < 4; ++i) {
    sequencer(m, vga::SEQ_MAP_MASK, uint8_t(1 << i));
    m.memory().write8(GRAPHICS_SEG, offset, bytes[std::size_t(i)]);
  }
  sequencer(m, vga::SEQ_MAP_MASK, 0x0F);
}

TEST(Vga, WriteLogic) {
  // Each case: the planes at offset 0 (and at 1), the registers set, a read of `read_at`
  // (which loads the latches), a write of `value` at `write_at`; the planes written.
  struct Case {
    const char* name;
    Planes before;
    std::initializer_list<std::pair<int, uint8_t>> sequencer, graphics;
    uint16_t read_at, write_at;
    uint8_t value;
    Planes after;
  };
  const Case cases[] = {
      {"map mask selects planes", {0, 0, 0, 0}, {{2, 0x05}}, {}, 0, 0, 0xAA, {0xAA, 0, 0xAA, 0}},
      {"set/reset fills the enabled planes",
       {0, 0, 0, 0},
       {},
       {{0, 0x0A}, {1, 0x0F}},
       0,
       0,
       0x12,
       {0, 0xFF, 0, 0xFF}},
      {"set/reset enabled for some planes",
       {0, 0, 0, 0},
       {},
       {{0, 0x01}, {1, 0x03}},
       0,
       0,
       0x5A,
       {0xFF, 0x00, 0x5A, 0x5A}},
      {"data rotate", {0, 0, 0, 0}, {}, {{3, 0x04}}, 0, 0, 0x0F, {0xF0, 0xF0, 0xF0, 0xF0}},
      {"function AND with the latches",
       {0xF0, 0x0F, 0, 0xFF},
       {},
       {{3, 0x08}},
       0,
       0,
       0x3C,
       {0x30, 0x0C, 0, 0x3C}},
      {"function OR with the latches",
       {0xF0, 0x0F, 0, 0xFF},
       {},
       {{3, 0x10}},
       0,
       0,
       0x3C,
       {0xFC, 0x3F, 0x3C, 0xFF}},
      {"function XOR with the latches",
       {0xF0, 0x0F, 0, 0xFF},
       {},
       {{3, 0x18}},
       0,
       0,
       0x3C,
       {0xCC, 0x33, 0x3C, 0xC3}},
      {"bit mask keeps the latched bits",
       {0xFF, 0x00, 0xFF, 0x00},
       {},
       {{8, 0x0F}},
       0,
       0,
       0x00,
       {0xF0, 0x00, 0xF0, 0x00}},
      {"write mode 1 copies the latches",
       {0x11, 0x22, 0x33, 0x44},
       {},
       {{5, 0x01}},
       0,
       1,
       0x99,
       {0x11, 0x22, 0x33, 0x44}},
      {"write mode 2 spreads the colour bits",
       {0, 0, 0, 0},
       {},
       {{5, 0x02}, {8, 0x81}},
       0,
       0,
       0x05,
       {0x81, 0, 0x81, 0}},
      {"write mode 3 masks set/reset by the value",
       {0, 0, 0, 0},
       {},
       {{5, 0x03}, {0, 0x06}},
       0,
       0,
       0x3C,
       {0, 0x3C, 0x3C, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.video().set_mode(18);
    fill_planes(m, 0, c.before);
    for (auto [index, value] : c.sequencer) sequencer(m, uint8_t(index), value);
    for (auto [index, value] : c.graphics) graphics(m, uint8_t(index), value);
    m.memory().read8(GRAPHICS_SEG, c.read_at);
    m.memory().write8(GRAPHICS_SEG, c.write_at, c.value);
    EXPECT_EQ(planes_at(m, c.write_at), c.after);
  }
}

TEST(Vga, ReadMapSelectAndColourCompare) {
  Machine m;
  m.video().set_mode(13);
  fill_planes(m, 7, {0xF0, 0xCC, 0xAA, 0x00});
  auto read = [&m] { return m.memory().read8(GRAPHICS_SEG, 7); };
  EXPECT_EQ(read(), 0xF0);  // read map 0 after the mode set
  graphics(m, vga::GC_READ_MAP, 2);
  EXPECT_EQ(read(), 0xAA);
  graphics(m, vga::GC_READ_MAP, 0xFD);  // only the low two bits count
  EXPECT_EQ(read(), 0xCC);
  // Read mode 1: the pixels whose colour is 3 (bits 7..0 hold colours 7 3 5 1 6 2 4 0).
  graphics(m, vga::GC_MODE, 0x08);
  graphics(m, vga::GC_COLOUR_COMPARE, 0x03);
  EXPECT_EQ(read(), 0x40);
  graphics(m, vga::GC_COLOUR_DONT_CARE, 0x03);  // planes 2 and 3 do not count
  EXPECT_EQ(read(), 0xC0);
  EXPECT_EQ(m.video().vga().latch(2), 0xAA);  // the read loaded the latches all the same
}

TEST(Vga, XorThroughTheLatchesTwiceRestoresAllPlanes) {
  Machine m;
  m.video().set_mode(16);
  fill_planes(m, 100, {0x12, 0x34, 0x56, 0x78});
  graphics(m, vga::GC_DATA_ROTATE, 0x18);
  for (int round = 0; round < 2; ++round) {
    m.memory().read8(GRAPHICS_SEG, 100);
    m.memory().write8(GRAPHICS_SEG, 100, 0xFF);
    if (round == 0) {
      EXPECT_EQ(planes_at(m, 100), (Planes{0xED, 0xCB, 0xA9, 0x87}));
    }
  }
  EXPECT_EQ(planes_at(m, 100), (Planes{0x12, 0x34, 0x56, 0x78}));
}

TEST(Vga, TheWindowBelongsToThePlanarModesOnly) {
  Machine m;
  for (uint8_t mode : {3, 4, 19}) {
    SCOPED_TRACE(int(mode));
    m.video().set_mode(mode);
    sequencer(m, vga::SEQ_MAP_MASK, 0x01);
    m.memory().write8(GRAPHICS_SEG, 5, 0x77);
    EXPECT_EQ(m.memory().read8(GRAPHICS_SEG, 5), 0x77);  // plain memory
    EXPECT_EQ(m.video().vga().plane(0)[5], 0);
  }
  m.video().set_mode(14);
  EXPECT_EQ(m.memory().read8(GRAPHICS_SEG, 5), 0);  // the mode set cleared the planes
  m.memory().write8(GRAPHICS_SEG, 5, 0x77);
  EXPECT_EQ(planes_at(m, 5), (Planes{0x77, 0x77, 0x77, 0x77}));
}

TEST(Vga, CopiesThroughTheWindowReadOnePlaneAndWriteTheMasked) {
  Machine m;
  m.video().set_mode(18);
  fill_planes(m, 0, {1, 2, 3, 4});
  fill_planes(m, 1, {5, 6, 7, 8});
  graphics(m, vga::GC_READ_MAP, 1);
  m.memory().copy(0x2000, 0, GRAPHICS_SEG, 0, 2);
  EXPECT_EQ(m.memory().read8(0x2000, 0), 2);
  EXPECT_EQ(m.memory().read8(0x2000, 1), 6);
  sequencer(m, vga::SEQ_MAP_MASK, 0x08);
  m.memory().copy(GRAPHICS_SEG, 0x200, 0x2000, 0, 2);
  EXPECT_EQ(planes_at(m, 0x201), (Planes{0, 0, 0, 6}));
}

TEST(Vga, PortRegisterFiles) {
  Machine m;
  m.video().set_mode(18);
  // Index registers keep what was written; the register chosen is the index masked.
  m.port_out(0x3C4, 0xFA);
  EXPECT_EQ(m.port_in(0x3C4), 0xFA);
  m.port_out(0x3C5, 0x03);
  EXPECT_EQ(m.video().vga().sequencer(vga::SEQ_MAP_MASK), 0x03);
  m.port_out(0x3CE, 0xFF);
  m.port_out(0x3CF, 0x42);
  EXPECT_EQ(m.port_in(0x3CF), 0x42);
  m.port_out(0x7CE, 0x08);  // ports alias every 400h
  m.port_out(0x3CF, 0x0F);
  EXPECT_EQ(m.video().vga().graphics(vga::GC_BIT_MASK), 0x0F);

  // Colour registers: three components at a time, 6 bits each, the index moving on.
  m.port_out(0x3C8, 5);
  for (uint8_t v : {63, 0, 0, 0xFF, 32, 1}) m.port_out(0x3C9, v);
  EXPECT_EQ(m.video().vga().dac(5), (DacColour{63, 0, 0}));
  EXPECT_EQ(m.video().vga().dac(6), (DacColour{63, 32, 1}));
  m.port_out(0x3C7, 6);
  EXPECT_EQ(m.port_in(0x3C9), 63);
  EXPECT_EQ(m.port_in(0x3C9), 32);
  EXPECT_EQ(m.port_in(0x3C9), 1);
  EXPECT_EQ(m.port_in(0x3C9), m.video().vga().dac(7).red);

  // The attribute controller: reading the input status readies it for an index.
  m.port_out(0x3C0, 0x33);
  m.port_in(0x3DA);
  m.port_out(0x3C0, 0x21);
  m.port_out(0x3C0, 0xFC);
  EXPECT_EQ(m.video().vga().palette_register(1), 0x3C);  // palette registers hold 6 bits
  EXPECT_EQ(m.port_in(0x3C1), 0x3C);
  m.port_out(0x3C0, 0x31);  // an index again: register 11h, the overscan
  m.port_out(0x3C0, 0x09);
  EXPECT_EQ(m.video().vga().overscan(), 0x09);

  // The status port alternates, so that waits for the retrace end.
  EXPECT_NE(m.port_in(0x3DA) & 0x08, m.port_in(0x3DA) & 0x08);

  // A mode set brings every register back.
  m.video().set_mode(18);
  EXPECT_EQ(m.video().vga().sequencer(vga::SEQ_MAP_MASK), 0x0F);
  EXPECT_EQ(m.video().vga().graphics(vga::GC_BIT_MASK), 0xFF);
  EXPECT_EQ(m.video().vga().palette_register(1), 0x01);
  EXPECT_EQ(m.video().vga().dac(5), (DacColour{42, 0, 42}));
}

TEST(Vga, VideoChangesAreCounted) {
  Machine m;
  m.video().set_mode(13);
  uint64_t v = m.video().version();
  m.memory().write8(0x2000, 0, 1);  // ordinary memory
  EXPECT_EQ(m.video().version(), v);
  m.memory().write8(GRAPHICS_SEG, 0, 1);
  EXPECT_GT(m.video().version(), v);
  v = m.video().version();
  m.memory().write8(TEXT_SEG, 0, 1);
  EXPECT_GT(m.video().version(), v);
  v = m.video().version();
  m.port_out(0x3C8, 1);
  EXPECT_GT(m.video().version(), v);
}

}  // namespace
}  // namespace qz
